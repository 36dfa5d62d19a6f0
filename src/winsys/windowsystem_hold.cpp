// What the hold promises the user (tests/held_input_rules_test.cpp checks it on random schedules):
//  1. Order: input takes effect in the order it was made. A click or key never starts its handler,
//     nor its handler its work (a group of transfers, a box), before one made earlier has; only
//     input for a box that is up goes past input for the windows the box blocks.
//  2. Nothing lost, nothing twice: every held event is delivered once.
//  3. Wait: input made during bus work waits at most until the group it came in has ended, plus
//     the handler's own steps after that group (until its next group, or its end), plus the first
//     group of each input made before it; input for a window a box blocks waits for the box.
//  4. Keys go to the window they were aimed at; to a box only when typed after it opened, or after
//     the click that opened it at once.
//  5. Input held before a click or key was delivered never runs inside that event's handler ahead
//     of its work (its first group, or its box).
// Each condition below serves one of these; the rest of this file is Qt's side of them.
//
// The one place where the program leans on Qt's private window-system interface
// (QWindowSystemInterfacePrivate, QWindowSystemEventHandler, QGuiApplicationPrivate): the user's
// input is held back at Qt's window-system queue while bus work that belongs together runs.
//
// The private classes have no stable layout: the held events are copies made with the layout of
// the Qt the program was compiled against, and Qt's private symbols carry only the version tag
// that every Qt 6 library has, so nothing stops the program from loading a different Qt. The hold
// is therefore used only when the Qt library the program runs on has the very version it was
// built with; on any other Qt the pumps fall back to Qt's public ExcludeUserInputEvents filter
// (which keeps clicks and keys back but lets window activations through). The window kit's use
// of the platform's window (QPlatformWindow, app/layoutkit.cpp) asks the same RunsOnBuildQt.
//
// A Qt upgrade must check, against the new qwindowsysteminterface_p.h and qwindowsysteminterface.cpp:
//  - the event types copied in CopyOfInput (their names, classes and that a plain copy is whole);
//  - that QWindowSystemInterface::sendWindowSystemEvents still hands every queued event to the
//    installed handler's sendEvent and deletes it afterwards (the held ones are copies);
//  - which events reach the handler synchronously, from inside the delivery of another (newer Qt
//    sends the shortcut override of a key press that way): they must pass, not be held, and must
//    not be a key press or release, a click or a wheel turn (those, handed over from the queue
//    during another delivery, are the user's new input: see madeByTheUser);
//  - QGuiApplicationPrivate::isWindowBlocked (held input for a window a modal box blocks waits);
//  - that Qt still drops a key for a window a modal box blocks, and that a new box's activation
//    still comes through this handler (the keys typed straight after the click that opened the
//    box wait for it and go to the box);
//  - that the tests of held input (tests/held_input_test.cpp) still pass.
#include "winsys/windowsystem_hold.h"

#include <QAbstractEventDispatcher>
#include <QAbstractNativeEventFilter>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QPointer>
#include <QThread>
#include <algorithm>
#include <cstring>
#include <deque>
#include <memory>
#include <private/qguiapplication_p.h>
#include <qpa/qplatformwindow.h>
#include <qpa/qwindowsysteminterface.h>
#include <qpa/qwindowsysteminterface_p.h>
#include <xcb/xproto.h>

#include "link/clock.h"
#include "link/windowsystem_input.h"

namespace {
using Wsi = QWindowSystemInterfacePrivate;

const char* g_runningQtVersion = nullptr; // null: qVersion()
using wshold::RunsOnBuildQt;


template <class T>
Wsi::WindowSystemEvent* CopyAs(const Wsi::WindowSystemEvent* e)
{
    return new T(*static_cast<const T*>(e));
}

// A copy of an input event or activation, to be delivered later; null for a kind not known here.
Wsi::WindowSystemEvent* CopyOfInput(const Wsi::WindowSystemEvent* e)
{
    switch (e->type) {
    case Wsi::Close: return CopyAs<Wsi::CloseEvent>(e);
    case Wsi::Enter: return CopyAs<Wsi::EnterEvent>(e);
    case Wsi::Leave: return CopyAs<Wsi::LeaveEvent>(e);
    case Wsi::ActivatedWindow: return CopyAs<Wsi::ActivatedWindowEvent>(e);
    case Wsi::Mouse: return CopyAs<Wsi::MouseEvent>(e);
    case Wsi::Wheel: return CopyAs<Wsi::WheelEvent>(e);
    case Wsi::Key: return CopyAs<Wsi::KeyEvent>(e);
    case Wsi::Touch: return CopyAs<Wsi::TouchEvent>(e);
    case Wsi::FileOpen: return CopyAs<Wsi::FileOpenEvent>(e);
    case Wsi::Tablet: return CopyAs<Wsi::TabletEvent>(e);
    case Wsi::TabletEnterProximity: return CopyAs<Wsi::TabletEnterProximityEvent>(e);
    case Wsi::TabletLeaveProximity: return CopyAs<Wsi::TabletLeaveProximityEvent>(e);
    case Wsi::PlatformPanel: return CopyAs<Wsi::PlatformPanelEvent>(e);
#ifndef QT_NO_CONTEXTMENU
    case Wsi::ContextMenu: return CopyAs<Wsi::ContextMenuEvent>(e);
#endif
    case Wsi::EnterWhatsThisMode: return CopyAs<Wsi::WindowSystemEvent>(e);
#ifndef QT_NO_GESTURES
    case Wsi::Gesture: return CopyAs<Wsi::GestureEvent>(e);
#endif
    default: return nullptr;
    }
}

// The window an input event or activation goes to (a key without one goes to the focus window).
QWindow* TargetOf(const Wsi::WindowSystemEvent* e)
{
    switch (e->type) {
    case Wsi::Close: return static_cast<const Wsi::CloseEvent*>(e)->window;
    case Wsi::Enter: return static_cast<const Wsi::EnterEvent*>(e)->enter;
    case Wsi::Leave: return static_cast<const Wsi::LeaveEvent*>(e)->leave;
    case Wsi::ActivatedWindow: return static_cast<const Wsi::ActivatedWindowEvent*>(e)->activated;
    case Wsi::PlatformPanel: return static_cast<const Wsi::PlatformPanelEvent*>(e)->window;
#ifndef QT_NO_CONTEXTMENU
    case Wsi::ContextMenu: return static_cast<const Wsi::ContextMenuEvent*>(e)->window;
#endif
    case Wsi::Mouse:
    case Wsi::Wheel:
    case Wsi::Key:
    case Wsi::Touch:
    case Wsi::Tablet:
    case Wsi::TabletEnterProximity:
    case Wsi::TabletLeaveProximity:
#ifndef QT_NO_GESTURES
    case Wsi::Gesture:
#endif
    {
        const auto* u = static_cast<const Wsi::UserEvent*>(e);
        return u->nullWindow() ? QGuiApplication::focusWindow() : u->window.data();
    }
    default: return nullptr;
    }
}

// Whether a modal window (a message box, a file dialog) now blocks the window the event goes to:
// Qt would drop it.
bool Blocked(const Wsi::WindowSystemEvent* e)
{
    QWindow* w = TargetOf(e);
    return w && QGuiApplicationPrivate::instance() && QGuiApplicationPrivate::instance()->isWindowBlocked(w);
}

// Whether a key the platform aimed at another window belongs to a modal box now up: a window the
// box blocks, or one that has gone meanwhile (a menu the click closed, whose keyboard it was).
bool ForTheBox(const Wsi::WindowSystemEvent* e)
{
    const QWindow* w = TargetOf(e);
    return Blocked(e) || (w && !w->isVisible());
}

int LoopLevel() { return QThread::currentThread()->loopLevel(); }

// A key the X server addresses to a window of the program that has gone. An open popup menu has
// the keyboard, so the keys typed straight after choosing one of its items (a path typed right
// after Trace > Save) are addressed to the menu's window; when the program has closed the menu and
// let its window go before the last of them arrive, Qt would drop those. They go to the window
// that has the keyboard now (the window the menu was in, or the box its item opened), as they
// would have a moment later.
class KeysForGoneWindows final : public QAbstractNativeEventFilter {
public:
    bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override
    {
        if (type != "xcb_generic_event_t") return false;
        const auto kind = static_cast<xcb_generic_event_t*>(message)->response_type & 0x7f;
        if (kind != XCB_KEY_PRESS && kind != XCB_KEY_RELEASE) return false;
        auto* key = static_cast<xcb_key_press_event_t*>(message); // (a release has the same layout)
        const auto id = [](const QWindow* w) { return w && w->handle() ? xcb_window_t(w->handle()->winId()) : 0; };
        for (const QWindow* w : QGuiApplication::allWindows())
            if (id(w) == key->event) return false;
        const xcb_window_t now = id(QGuiApplication::focusWindow()) ? id(QGuiApplication::focusWindow()) : id(QGuiApplication::modalWindow());
        if (now) key->event = now;
        return false;
    }
};

// Every event the window system hands to Qt passes here. While a pump holds user input, the
// user's input and the window activations are set aside in order; they are delivered before
// anything else by the first pump that does not hold input, or when the outermost hold ends.
// Painting, exposure, geometry and the like pass at once. The platform's own input queue is not
// asked to hold anything: it would keep the input back but let focus changes through, and a key
// is aimed at the window that has the focus when the platform hands it over.
//
// Input that a modal box would block (its window is blocked now) stays held until the box has
// gone: Qt would drop it. Meanwhile input aimed at the box itself goes to it, held input for the
// box included. A box that a procedure shows while it holds (one that must not be interrupted)
// gets its own input; all else waits for the procedure's end.
//
// An event that Qt sends from inside the delivery of another, within the same pump and event
// loop (the shortcut override of a key press), is part of that delivery: it passes at once,
// neither held nor releasing what is held, so the held keys keep their order. A key, click or
// wheel turn that the platform hands over from its queue during another delivery never starts a
// release either: where anything is held, it goes behind, and follows when that delivery ends.
class HeldUserInput final : public QWindowSystemEventHandler {
public:
    bool sendEvent(Wsi::WindowSystemEvent* e) override
    {
        if (!active_) return QWindowSystemEventHandler::sendEvent(e);
        const bool input = (e->type & Wsi::UserInputEvent) || e->type == Wsi::ActivatedWindow;
        if (!input) return deliver(e);
        const bool nested = insideDelivery();
        if (nested && !madeByTheUser(e)) return deliver(e);
        const bool activatesBox = noteBox(e);
        if (!held_.empty() && !nested) release();
        toBoxOpenedByReleased(e);
        if (waitsForBox(e) || mustWait(e) || (nested && !held_.empty())) {
            if (Wsi::WindowSystemEvent* copy = CopyOfInput(e)) {
                held_.emplace_back(copy);
                return true;
            }
        }
        const bool r = deliver(e);
        if (activatesBox) {
            boxHasKeyboard_ = true;
            release(); // the keys that waited for the box
        }
        return r;
    }
    // Delivers what was held, in order (rule 1), until a hold closes the way again (a held click may
    // start bus work of its own). Held input for a window a modal box blocks stays held, in its
    // order, until the box has gone; what was held behind it for the box goes on to the box.
    void release()
    {
        for (std::size_t i = 0; i < held_.size() && !pumpHolds();) {
            Wsi::WindowSystemEvent* next = held_[i].get();
            toBoxOpenedByReleased(next);
            if (waitsForBox(next)) {
                // the box's activation, held behind the keys that wait for it, goes first
                const auto activation = std::find_if(held_.begin() + std::ptrdiff_t(i), held_.end(),
                                                     [this](const auto& h) { return activatesTheBox(h.get()); });
                if (activation == held_.end()) break;
                const std::unique_ptr<Wsi::WindowSystemEvent> a = std::move(*activation);
                held_.erase(activation);
                deliver(a.get());
                boxHasKeyboard_ = true;
                i = 0;
                continue;
            }
            if (Blocked(next)) {
                ++i;
                continue;
            }
            if (!mayRelease(next)) break;
            const std::unique_ptr<Wsi::WindowSystemEvent> e = std::move(held_[i]);
            held_.erase(held_.begin() + std::ptrdiff_t(i));
            const bool activatesBox = activatesTheBox(e.get());
            const int level = releasedLevel_;
            releasedLevel_ = LoopLevel();
            deliver(e.get());
            releasedLevel_ = level;
            if (activatesBox) boxHasKeyboard_ = true; // (held behind other input, it has come now)
            i = 0; // (the box may have gone: what it blocked goes first)
        }
    }
    // A box opened by a released event (a held click on a menu's "Save"): the input behind that
    // event belongs to the box, not before it.
    bool deliveringReleased() const { return releasedLevel_ >= 0; }
    bool holding() const { return !held_.empty(); }
    // Whether the code running now is the handler of a click or key, in this event loop, outside
    // any wait's pump of its own. A hold that ends there leaves the input held: the handler's own
    // code after the hold belongs to the earlier input and runs first; what came later is
    // delivered when the handler returns, or by a wait of the handler's that does not hold.
    bool insideInputHandler() const { return handler_.level == LoopLevel() && handler_.pumpsRunning == pumpsRunning_; }
    // Rules 1 and 5: whether the code running now is the handler of a click or key (in its
    // event loop, a wait of its own included) that has not yet begun its work: no group of
    // transfers of its own, no box. Nothing the user did after that click or key starts before
    // it: what is held waits, and so does new input.
    bool beforeHandlersWork() const { return handler_.level == LoopLevel() && !handler_.workBegun; }
    // Rules 3 and 5: a group of transfers begins. In the handler of a click or key the first one
    // is its own work, before which nothing held goes; at the next one what is held goes first.
    void groupBeginning()
    {
        if (insideInputHandler() && !handler_.workBegun) {
            handler_.workBegun = true;
            return;
        }
        release();
    }
    // Holds input for as long as it lives, within the event loop it was made in: a dialog's own
    // loop run inside the held pump still gets its input.
    class Pump {
    public:
        Pump(HeldUserInput& h, bool hold) : h_(h), old_(h.holdLevel_)
        {
            // a box the click or key being handled opened is noted as such before this pump runs:
            // bus work that pumps while the box waits for the keyboard (a tick's transfer inside
            // the box's own loop) comes after the box, not between the click and the box
            h_.noteBox(nullptr);
            ++h_.pumpsBegun_;
            ++h_.pumpsRunning_;
            if (hold) h_.holdLevel_ = LoopLevel();
        }
        ~Pump()
        {
            --h_.pumpsRunning_;
            h_.holdLevel_ = old_;
        }
        Pump(const Pump&) = delete;
        Pump& operator=(const Pump&) = delete;

    private:
        HeldUserInput& h_;
        int old_;
    };

    // The program's handler, installed with the first pump on the Qt it was built with (none when
    // the program has no window system, runs on another Qt, or another handler is in place). The
    // version is checked before anything is installed.
    static HeldUserInput* instance()
    {
        static HeldUserInput* installed = nullptr;
        static bool tried = false;
        if (!tried && qobject_cast<QGuiApplication*>(QCoreApplication::instance()) && RunsOnBuildQt()) {
            tried = true;
            static HeldUserInput handler;
            Wsi::installWindowSystemEventHandler(&handler);
            static KeysForGoneWindows keys;
            QCoreApplication::instance()->installNativeEventFilter(&keys);
            if (Wsi::eventHandler == &handler) installed = &handler;
        }
        if (!installed) return nullptr;
        const bool active = RunsOnBuildQt();
        if (!active && installed->active_) installed->release(); // (tests change the version)
        installed->active_ = active;
        return active ? installed : nullptr;
    }

private:
    bool pumpHolds() const { return LoopLevel() == holdLevel_; }
    // Rule 4: a key the user typed right after a click that opens a box, held behind the click: the
    // platform aimed it at the window the click was in (the box was not there yet), which the box
    // now blocks, or at the menu the click closed. It goes to the box, as it would have had the
    // click not waited. Only to a box the click opened at once (see noteBox): the box that ends a
    // procedure the held click started (Repeat Upgrade's) opens after keys typed for other windows.
    void toBoxOpenedByReleased(Wsi::WindowSystemEvent* e) const
    {
        if (e->type != Wsi::Key || !deliveringReleased() || LoopLevel() <= releasedLevel_) return;
        QWindow* box = QGuiApplication::modalWindow();
        if (box && box == box_ && boxOpenedByInput_ && ForTheBox(e)) static_cast<Wsi::KeyEvent*>(e)->window = box;
    }
    // A box that a click or key opens at once (a menu's "Save" and its file dialog) is shown
    // before the window manager hands it the keyboard: until then the platform aims the keys the
    // user types straight after at the window clicked, which the box blocks (Qt would drop them).
    // Those keys go to the box, once it has the keyboard (a file dialog without it takes typed
    // text for a selection of its own). A box that a longer procedure shows (its pumps ran between
    // the click and the box) gets no keys aimed at other windows, whether the click came from the
    // platform or had been held and was delivered later.
    // Notes the modal box as it comes and goes (at the user's input, and as a pump begins); true
    // when `e` activates it for the first time.
    bool noteBox(const Wsi::WindowSystemEvent* e)
    {
        QWindow* box = QGuiApplication::modalWindow();
        if (box != box_) {
            box_ = box;
            boxHasKeyboard_ = !box || QGuiApplication::focusWindow() == box;
            boxOpenedByInput_ = box && handler_.pumpsBegun == pumpsBegun_;
            if (box) handler_.workBegun = true;
        }
        return box && e && !boxHasKeyboard_ && e->type == Wsi::ActivatedWindow &&
               static_cast<const Wsi::ActivatedWindowEvent*>(e)->activated == box;
    }
    // Whether an event is the activation of the modal box last seen (by the window manager, as
    // the box comes up): once it is delivered the box has the keyboard.
    bool activatesTheBox(const Wsi::WindowSystemEvent* e) const
    {
        return box_ && e->type == Wsi::ActivatedWindow && static_cast<const Wsi::ActivatedWindowEvent*>(e)->activated == box_;
    }
    // Rule 4: whether a key waits for the box opened by the user's click to have the keyboard (a
    // key for the window clicked is aimed at the box).
    bool waitsForBox(Wsi::WindowSystemEvent* e) const
    {
        if (e->type != Wsi::Key || !box_ || boxHasKeyboard_ || !boxOpenedByInput_) return false;
        auto* k = static_cast<Wsi::KeyEvent*>(e);
        if (ForTheBox(e)) k->window = box_;
        return k->window == box_;
    }
    // Rules 1 and 3: whether a held event may go now: where no pump holds and no procedure holds,
    // or where a procedure holds around a box's own loop and the event is for the box (as new
    // input for it goes at once, the input held for it while bus work in its loop held goes
    // first); never inside a handler before its work (rule 5).
    bool mayRelease(const Wsi::WindowSystemEvent* e) const
    {
        if (pumpHolds() || beforeHandlersWork()) return false;
        if (UserInputHold::live() == 0) return true;
        return QGuiApplication::modalWindow() && !Blocked(e);
    }
    // Rule 1: whether new input waits: where held input may not go (while a pump holds; while a
    // procedure holds around a dialog's own loop, unless it is for the modal box that is up), and
    // behind held input that a box blocks, when it is blocked too.
    bool mustWait(const Wsi::WindowSystemEvent* e) const { return !mayRelease(e) || (!held_.empty() && Blocked(e)); }
    // Whether an event comes while another is being delivered, within the same pump and event loop.
    bool insideDelivery() const { return delivery_.level == LoopLevel() && delivery_.pumpsBegun == pumpsBegun_; }
    // A key pressed or released, a click, a move or a wheel turn: what the user did, not what Qt
    // sends of its own from inside another delivery (the shortcut override of a key press, an
    // activation). Such input that the platform hands over from its queue during another delivery
    // (it does so on some changes of focus) is new input: it goes behind what is held.
    static bool madeByTheUser(const Wsi::WindowSystemEvent* e)
    {
        if (e->type == Wsi::Key) {
            const QEvent::Type k = static_cast<const Wsi::KeyEvent*>(e)->keyType;
            return k == QEvent::KeyPress || k == QEvent::KeyRelease;
        }
        return e->type == Wsi::Mouse || e->type == Wsi::Wheel;
    }
    bool deliver(Wsi::WindowSystemEvent* e)
    {
        const Delivery outerDelivery = delivery_;
        const Handler outerHandler = handler_;
        const bool input = e->type & Wsi::UserInputEvent;
        const bool nestedHere = insideDelivery();
        delivery_ = {LoopLevel(), pumpsBegun_};
        if (input) handler_ = {LoopLevel(), pumpsRunning_, pumpsBegun_, false};
        const bool r = QWindowSystemEventHandler::sendEvent(e);
        delivery_ = outerDelivery;
        handler_ = outerHandler;
        // The handler of a click or key has finished: what the user did after it follows now, in
        // order (a hold that ended inside the handler left it held, see insideInputHandler). So
        // does input held behind another event's delivery.
        if ((input || !nestedHere) && !held_.empty() && !deliveringReleased() && !insideInputHandler()) release();
        return r;
    }

    // (Qt's loop levels count from 0: a level of -1 says "none".)
    bool active_ = true;            // whether the program runs on the Qt it was built with
    int holdLevel_ = -1;            // the loop level where a pump now holds the user's input
    long pumpsBegun_ = 0;           // pumps begun so far (a new one may take new input from the queue)
    int pumpsRunning_ = 0;          // pumps running, one inside another
    std::deque<std::unique_ptr<Wsi::WindowSystemEvent>> held_; // the held input, in the order made
    int releasedLevel_ = -1;        // the loop level of the innermost held event being delivered
    // The innermost event being delivered (any event): its loop level and the pumps begun by then.
    struct Delivery {
        int level = -1;
        long pumpsBegun = -1;
    } delivery_;
    // The handler of the innermost click or key being delivered: its loop level, the pumps running
    // and begun when it began, and whether it has begun its work (a group of its own, or a box).
    struct Handler {
        int level = -1;
        int pumpsRunning = 0;
        long pumpsBegun = -1;
        bool workBegun = true;
    } handler_;
    // The modal box last seen (null: none), whether it has had the keyboard, and whether a click or
    // key opened it at once (no pump ran between them).
    QPointer<QWindow> box_;
    bool boxHasKeyboard_ = true;
    bool boxOpenedByInput_ = false;
};
} // namespace

namespace wshold {

void ProcessEvents(bool holdInput, QEventLoop::ProcessEventsFlags extra, QAbstractEventDispatcher* dispatcher)
{
    HeldUserInput* held = HeldUserInput::instance();
    if (!held) {
        // No window-system hold: Qt's own filter of user input serves.
        dispatcher->processEvents((holdInput ? QEventLoop::ExcludeUserInputEvents : QEventLoop::AllEvents) | extra);
        return;
    }
    if (!holdInput) held->release();
    const HeldUserInput::Pump pump(*held, holdInput);
    dispatcher->processEvents(QEventLoop::AllEvents | extra);
}

void Deliver(When now)
{
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance())) return;
    if (HeldUserInput* held = HeldUserInput::instance()) {
        switch (now) {
        case When::GroupBegins: held->groupBeginning(); break;
        // rule 4: a box that a held click opens as it is delivered gets the input held behind it
        case When::BoxOpens:
            if (!held->deliveringReleased()) held->release();
            break;
        // rule 3: input waits for the group it came in; in a handler, for the handler's own steps too
        case When::GroupEnded:
            if (!held->insideInputHandler()) held->release();
            break;
        }
    }
    else if (now != When::GroupEnded || UserInputHold::live() == 0)
        QWindowSystemInterface::sendWindowSystemEvents(QEventLoop::AllEvents); // what the filter kept back
}

bool InUse() { return HeldUserInput::instance() != nullptr; }

bool InputWaiting()
{
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance())) return false;
    if (HeldUserInput* held = HeldUserInput::instance(); held && held->holding()) return true;
    return QWindowSystemInterface::windowSystemEventsQueued() > 0;
}

void SetRunningQtVersion(const char* version) { g_runningQtVersion = version; }

bool RunsOnBuildQt()
{
    const char* running = g_runningQtVersion ? g_runningQtVersion : qVersion();
    return running && std::strcmp(running, QT_VERSION_STR) == 0;
}

void Install()
{
    struct Hold final : WindowSystemInput {
        void processEvents(bool holdInput, QEventLoop::ProcessEventsFlags extra, QAbstractEventDispatcher* dispatcher) override
        {
            ProcessEvents(holdInput, extra, dispatcher);
        }
        void deliver(When now) override { Deliver(now); }
        bool inputWaiting() override { return InputWaiting(); }
        bool holdsAtWindowSystemQueue() override { return InUse(); }
    };
    static Hold hold;
    InstallWindowSystemInput(&hold);
}

} // namespace wshold
