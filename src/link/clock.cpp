#include "link/clock.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QDateTime>
#include <QEventLoop>
#include <QGuiApplication>
#include <QThread>
#include <QTimer>
#include <chrono>
#include <cmath>
#include <deque>
#include <qpa/qwindowsysteminterface_p.h>

double SystemClock::Timer()
{
    // Local time of day with sub-millisecond resolution.
    using namespace std::chrono;
    const auto now = system_clock::now();
    const double unixSeconds = duration<double>(now.time_since_epoch()).count();
    static qint64 lastMinute = -1;
    static int offset = 0;
    const qint64 minute = static_cast<qint64>(unixSeconds / 60);
    if (minute != lastMinute) { // the zone offset can only change on a minute boundary
        offset = QDateTime::currentDateTime().offsetFromUtc();
        lastMinute = minute;
    }
    double t = std::fmod(unixSeconds + offset, 86400.0);
    if (t < 0) t += 86400.0;
    return t;
}

double SystemClock::MonotonicSeconds()
{
    // Counted from the first reading in the program, so its values stay small.
    using namespace std::chrono;
    static const steady_clock::time_point origin = steady_clock::now();
    return duration<double>(steady_clock::now() - origin).count();
}

double FakeClock::Timer()
{
    double now = t_;
    advance(step_);
    return now;
}

double FakeClock::MonotonicSeconds()
{
    double now = mono_;
    advance(step_);
    return now;
}

void FakeClock::advance(double seconds)
{
    if (seconds > 0) mono_ += seconds;
    t_ += seconds;
    wrap();
}

void FakeClock::stepTimeOfDay(double seconds)
{
    t_ += seconds;
    wrap();
}

void FakeClock::wrap()
{
    while (t_ >= 86400.0) t_ -= 86400.0;
    while (t_ < 0) t_ += 86400.0;
}

namespace {
using Wsi = QWindowSystemInterfacePrivate;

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

// Every event the window system hands to Qt passes here. While a pump holds user input, the
// user's input and the window activations are set aside in order; the first pump that does not
// hold input delivers them before anything else. Painting, exposure, geometry and the like pass
// at once. The platform's own input queue is not asked to hold anything: it would keep the input
// back but let focus changes through, and a key is aimed at the window that has the focus when
// the platform hands it over.
class HeldUserInput final : public QWindowSystemEventHandler {
public:
    bool sendEvent(Wsi::WindowSystemEvent* e) override
    {
        const bool input = (e->type & Wsi::UserInputEvent) || e->type == Wsi::ActivatedWindow;
        if (input && !held_.empty() && !closed()) release();
        if (input && (closed() || !held_.empty())) {
            if (Wsi::WindowSystemEvent* copy = CopyOfInput(e)) {
                held_.emplace_back(copy);
                return true;
            }
        }
        return QWindowSystemEventHandler::sendEvent(e);
    }
    // Delivers what was held, in order, until a hold closes the way again (a held click may
    // start bus work of its own).
    void release()
    {
        while (!held_.empty() && !closed()) {
            const std::unique_ptr<Wsi::WindowSystemEvent> e = std::move(held_.front());
            held_.pop_front();
            QWindowSystemEventHandler::sendEvent(e.get());
        }
    }
    // Holds input for as long as it lives, within the event loop it was made in: a dialog's own
    // loop run inside the held pump still gets its input.
    class Closed {
    public:
        Closed(HeldUserInput& h, bool hold) : h_(h), old_(h.closedLevel_)
        {
            if (hold) h_.closedLevel_ = QThread::currentThread()->loopLevel();
        }
        ~Closed() { h_.closedLevel_ = old_; }
        Closed(const Closed&) = delete;
        Closed& operator=(const Closed&) = delete;

    private:
        HeldUserInput& h_;
        int old_;
    };

    // The one handler of the program's window system, installed with the first pump (none when
    // the program has no window system, or another handler is in place).
    static HeldUserInput* instance()
    {
        static HeldUserInput* installed = nullptr;
        static bool tried = false;
        if (!tried && qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
            tried = true;
            static HeldUserInput handler;
            Wsi::installWindowSystemEventHandler(&handler);
            if (Wsi::eventHandler == &handler) installed = &handler;
        }
        return installed;
    }

private:
    bool closed() const { return closedLevel_ >= 0 && QThread::currentThread()->loopLevel() == closedLevel_; }

    int closedLevel_ = -1;
    std::deque<std::unique_ptr<Wsi::WindowSystemEvent>> held_;
};

// One pass of Qt's event processing, `extra` added to its flags (to wait for more events).
void ProcessQtEvents(bool holdInput, QEventLoop::ProcessEventsFlags extra, QAbstractEventDispatcher* dispatcher)
{
    HeldUserInput* held = HeldUserInput::instance();
    if (!held) {
        // No window system to hold input at: Qt's own filter of user input serves.
        dispatcher->processEvents((holdInput ? QEventLoop::ExcludeUserInputEvents : QEventLoop::AllEvents) | extra);
        return;
    }
    if (!holdInput) held->release();
    const HeldUserInput::Closed closed(*held, holdInput);
    dispatcher->processEvents(QEventLoop::AllEvents | extra);
}
} // namespace

void PumpQtEvents(bool holdInput)
{
    if (QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance())
        ProcessQtEvents(holdInput, QEventLoop::AllEvents, dispatcher);
}

void QtEventPump::DoEvents()
{
    PumpQtEvents(userInputHeld());
}

QtEventPump::QtEventPump() = default;
QtEventPump::~QtEventPump() = default;

void QtEventPump::WaitForInput(int ms)
{
    if (ms <= 0) return;
    auto* dispatcher = QAbstractEventDispatcher::instance();
    if (!dispatcher) return;
    // A single-shot timer bounds the wait; any other event (a click, a frame notifier) ends it sooner.
    if (!timer_) {
        timer_ = std::make_unique<QTimer>();
        timer_->setSingleShot(true);
        timer_->setTimerType(Qt::PreciseTimer);
    }
    timer_->start(ms);
    ProcessQtEvents(userInputHeld(), QEventLoop::WaitForMoreEvents, dispatcher);
    timer_->stop();
}

void FakeEventPump::DoEvents()
{
    ++doEventsCount;
    PumpQtEvents(userInputHeld());
    if (onDoEvents) onDoEvents();
}

void FakeEventPump::WaitForInput(int ms)
{
    if (ms > 0) clock_.advance(ms / 1000.0);
}

bool PumpUntil(EventPump& pump, Clock& clock, const std::function<bool()>& done, int timeoutMs, int pollMs)
{
    const Stopwatch watch(clock);
    for (;;) {
        if (done()) return true;
        if (pump.programClosing()) return false;
        const double elapsed = watch.elapsedMs();
        if (elapsed >= timeoutMs) return false;
        pump.DoEvents();
        const int rest = static_cast<int>(timeoutMs - elapsed);
        if (pollMs > 0 && rest > 0) pump.WaitForInput(rest < pollMs ? rest : pollMs);
    }
}
