#include "app/layoutkit.h"

#include <QAbstractNativeEventFilter>
#include <QApplication>
#include <QEvent>
#include <QFont>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QScrollArea>
#include <QVBoxLayout>
#include <QGuiApplication>
#include <QtGui/qguiapplication_platform.h>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QRegularExpression>
#include <QResizeEvent>
#include <QWindow>
#include <qpa/qplatformwindow.h>
#include <QScreen>
#include <QHash>
#include <optional>
#include <QLayout>
#include <QStyle>
#include <QTextDocument>
#include <QTimer>
#include <QWidget>
#include <algorithm>
#include <cmath>
#include <utility>
#include <cstdlib>
#include <xcb/xcb.h>
#include <xcb/xproto.h>

#include "winsys/windowsystem_hold.h"

namespace layoutkit {

namespace {
const char* const kPartner = "_layoutPartner";
const char* const kSide = "_layoutSide";
const char* const kGrows = "_layoutGrows";
const char* const kWatched = "_layoutWatched";
const char* const kLeast = "_layoutLeast"; // the least size a window's controls placed by position need
constexpr int kGap = 12;      // the farthest a caption may stand from what it names

// Where a caption's text stands across the window: a one-line label's text where its alignment
// puts it, any other control's whole width.
std::pair<int, int> TextColumn(const QWidget* c, const QWidget* window)
{
    QRect r = c->rect();
    if (auto* l = qobject_cast<const QLabel*>(c);
        l && l->pixmap().isNull() && !l->wordWrap() && !l->text().isEmpty() &&
        (l->textFormat() == Qt::PlainText || !Qt::mightBeRichText(l->text())))
        r = l->fontMetrics().boundingRect(l->contentsRect(), int(l->alignment()) | Qt::TextShowMnemonic, l->text());
    const int left = c->mapTo(window, r.topLeft()).x();
    return {left, left + r.width() - 1};
}

// The widest line of a text that ends in blanks, the blanks counted: a label's size hint leaves
// them out, but a text whose columns are made of blanks needs them. 0 when no line ends in one.
int LinesWidth(const QFontMetrics& fm, const QString& text)
{
    int widest = 0;
    for (QString line : text.split(u'\n')) {
        line.remove(u'\r');
        qsizetype end = line.size();
        while (end > 0 && line[end - 1] == u' ') --end;
        if (end == line.size() || end == 0) continue;
        widest = std::max(widest, fm.boundingRect(line.left(end)).width() + fm.horizontalAdvance(line.mid(end)));
    }
    return widest;
}

// A layout of the parent places the control.
bool InLayout(const QWidget* w) { return w->parentWidget() && w->parentWidget()->layout(); }

// The width a one-line label needs for its lines with their blanks; a label a layout places gets
// it as its least width (its size hint carries the rest of the text).
int BlanksKept(QLabel* l)
{
    const int blanks = l->wordWrap() ? 0 : LinesWidth(l->fontMetrics(), l->text());
    if (blanks == 0) return 0;
    const QMargins m = l->contentsMargins();
    const int lines = blanks + 2 * l->margin() + m.left() + m.right();
    if (InLayout(l) && lines > l->minimumWidth()) l->setMinimumWidth(lines);
    return lines;
}

// Grows a label to its text: right-aligned labels grow to the left, centred ones both ways.
void Grow(QLabel* l)
{
    const int lines = BlanksKept(l);
    if (InLayout(l)) {
        l->updateGeometry(); // a layout places it: its size hint carries the text
        return;
    }
    if (l->wordWrap()) {
        const int h = l->heightForWidth(l->width());
        if (h > l->height()) l->resize(l->width(), h);
        return;
    }
    const int need = std::max(l->sizeHint().width(), lines);
    if (need <= l->width()) return;
    const int more = need - l->width();
    const Qt::Alignment a = l->alignment();
    const int dx = a & Qt::AlignRight ? more : a & Qt::AlignHCenter ? more / 2 : 0;
    l->setGeometry(l->x() - dx, l->y(), need, l->height());
}

// Watches a parent for the layout requests its labels' text changes post.
class GrowWatcher : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject* o, QEvent* e) override
    {
        if (e->type() == QEvent::LayoutRequest)
            for (QObject* c : o->children())
                if (auto* l = qobject_cast<QLabel*>(c); l && l->property(kGrows).toBool()) Grow(l);
        return false;
    }
};
} // namespace

namespace {
// What the window manager's frames take around a window's client area, as the last framed window
// showed it; until one has, room right of and below the client area as a decorated window takes.
QMargins& KnownFrame()
{
    static QMargins frame(0, 0, 16, 40);
    return frame;
}

// The frame around this window: its own once the window manager has framed it (known only once
// the window is mapped), else the one the program's other windows got.
QMargins FrameOf(const QWidget* w)
{
    if (const QWindow* h = w->windowHandle(); h && h->isExposed()) {
        const QMargins m = h->frameMargins();
        if (!m.isNull()) KnownFrame() = m;
    }
    return KnownFrame();
}

QSize Extent(const QMargins& m) { return QSize(m.left() + m.right(), m.top() + m.bottom()); }

// The window's frame on the screen as it stands: its client area with the frame around it.
QRect FrameRect(const QWidget* w, const QMargins& m) { return w->geometry().marginsAdded(m); }

qint64 Area(const QRect& r) { return r.isEmpty() ? 0 : qint64(r.width()) * r.height(); }

// The screen a window stands on: the one that holds its frame's centre, else the one that holds
// most of it, else the nearest. A window no one has placed yet opens where the window manager
// puts new windows, on the screen Qt expects it on.
const QScreen* ScreenOf(const QWidget* w)
{
    const QList<QScreen*> screens = QGuiApplication::screens();
    if (screens.isEmpty()) return nullptr;
    const QWindow* h = w->windowHandle();
    if (!w->testAttribute(Qt::WA_Moved) && !(h && h->isExposed())) return w->screen();
    const QRect frame = FrameRect(w, FrameOf(w));
    const QScreen* best = nullptr;
    qint64 most = -1;
    for (const QScreen* s : screens) {
        if (s->geometry().contains(frame.center())) return s;
        if (const qint64 a = Area(s->geometry() & frame); a > most) most = a, best = s;
    }
    if (most > 0) return best;
    const auto distance = [&frame](const QScreen* s) {
        const QRect g = s->geometry();
        const QPoint c = frame.center();
        const int dx = std::max({g.left() - c.x(), 0, c.x() - g.right()});
        const int dy = std::max({g.top() - c.y(), 0, c.y() - g.bottom()});
        return qint64(dx) * dx + qint64(dy) * dy;
    };
    return *std::min_element(screens.begin(), screens.end(),
                             [&](const QScreen* x, const QScreen* y) { return distance(x) < distance(y); });
}

bool WindowManagers(const QWidget* w) { return w->windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen); }

void Mapped(QWidget* w);
bool ButtonsDown(const QWidget* w);
void FitScreen(QWidget* w);
void WatchSizeNotices();

// What the program asked the window system for (sizes, or places) and the window system has not
// yet reported, the latest last. Under load the window system's answers come late, one after
// another: a report of one of these is an answer (to the latest request, or a late one to an
// earlier), not the user's move or resize.
template <typename T>
class Requests {
public:
    void add(T v)
    {
        if (!asked_.empty() && asked_.back() == v) return;
        asked_.push_back(v);
        if (asked_.size() > 16) asked_.erase(asked_.begin());
    }
    // A report: true when it answers a request (the ones before it are answered too).
    bool answers(T v)
    {
        const auto at = std::find(asked_.begin(), asked_.end(), v);
        if (at == asked_.end()) {
            asked_.clear();
            return false;
        }
        asked_.erase(asked_.begin(), at + 1 != asked_.end() ? at + 1 : at);
        return true;
    }
    // The latest request, when the window stands at an earlier one (its answer is still to come).
    std::optional<T> newer(T now) const
    {
        if (asked_.size() < 2 || asked_.back() == now) return std::nullopt;
        if (std::find(asked_.begin(), asked_.end() - 1, now) == asked_.end() - 1) return std::nullopt;
        return asked_.back();
    }
    void clear() { asked_.clear(); }

private:
    std::vector<T> asked_;
};

// A window's placement: who has the last word on its place and size, what the program asked of
// the window system, and where the kit moved it. One per window, a child of it.
class PlacementRecord : public QObject {
public:
    explicit PlacementRecord(QWidget* w) : window_(w)
    {
        WatchSizeNotices();
        Records().insert(w, this);
        setParent(w); // (the window sees a child added, and finds its record)
    }
    ~PlacementRecord() override { Records().remove(window_); }

    static PlacementRecord* Find(const QWidget* w) { return Records().value(w); }
    static PlacementRecord& Of(QWidget* w)
    {
        PlacementRecord* r = Find(w);
        return r ? *r : *new PlacementRecord(w);
    }

    // Watches the window's native window for its mapping (the window manager has placed and
    // framed it by then).
    void watch()
    {
        QWindow* h = window_->windowHandle();
        if (!h || h == watched_) return;
        if (watched_) watched_->removeEventFilter(this);
        watched_ = h;
        h->installEventFilter(this);
    }

    bool eventFilter(QObject* o, QEvent* e) override
    {
        if (e->type() == QEvent::Expose && state == Placement::Program && static_cast<QWindow*>(o)->isExposed())
            QMetaObject::invokeMethod(this, [this] { Mapped(window_); }, Qt::QueuedConnection);
        return false;
    }

    // The X server's notices of the window's size, and a look at the widget's size once the
    // notices and the program's requests have been quiet a while. Qt 6.4's xcb platform keeps a
    // notice from the widget when it agrees with the last one Qt passed on, and drops a notice
    // that a later one in its queue follows: a widget can stand at a size the window on the screen
    // does not have (its contents laid out past the window's edge), and nothing tells it. The
    // look asks the window manager once more for the widget's size; when it answers with the size
    // the window has, the widget takes that size, and contents it is too small for scroll.
    void noticed(QSize s)
    {
        given_ = s;
        answered_ = true;
        lookLater();
    }
    // The program asked the window system for a size.
    void requested()
    {
        answered_ = false;
        reasked_ = false;
        lookLater();
    }
    void lookLater()
    {
        if (!given_) return; // no notice of the X server's: the widget's size is the window's
        if (!look_) {
            look_ = new QTimer(this);
            look_->setSingleShot(true);
            connect(look_, &QTimer::timeout, this, [this] { look(); });
        }
        look_->start(noticeQuietMs);
    }
    static int noticeQuietMs;
    // The window system moved or resized the window (or framed it anew): once its reports have
    // been quiet a while and no mouse button is down (the user's drag is over), a window that came
    // to stand on another screen is fitted to it, and one the kit keeps is kept on its screen.
    void fitLater()
    {
        if (!fit_) {
            fit_ = new QTimer(this);
            fit_->setSingleShot(true);
            connect(fit_, &QTimer::timeout, this, [this] { FitScreen(window_); });
        }
        fit_->start(noticeQuietMs);
    }

    Placement state = Placement::Program;
    Placement restored = Placement::WindowManager; // the state a maximized window returns to
    bool grew = false;                             // the program grew it since it was shown
    bool scrolls = false;                          // its contents are in a scroll area
    bool ownsLeast = false;                        // the kit has the window's least size (TakeLeast)
    QPointer<const QScreen> screen;                // the screen it stood on when shown or last fitted
    Requests<QSize> sizes;   // of its size
    Requests<QPoint> places; // of its client area's place, with a move, or with a resize (a
                             // request for a size carries the place the window stands at then)
    std::optional<QPoint> given;  // the position it was given before the kit moved it
    std::optional<QPoint> placed; // the client area's place the kit moved it to

    static const QHash<const QWidget*, PlacementRecord*>& All() { return Records(); }
    QWidget* window() const { return window_; }

private:
    void look();
    static QHash<const QWidget*, PlacementRecord*>& Records()
    {
        static QHash<const QWidget*, PlacementRecord*> records;
        return records;
    }
    QWidget* window_;
    QPointer<QWindow> watched_;
    std::optional<QSize> given_;     // the size in the X server's last notice
    bool answered_ = false;          // a notice came since the last request
    bool reasked_ = false;           // the look asked for the widget's size once more
    std::optional<QSize> corrected_; // the size the last look gave the widget
    QTimer* look_ = nullptr;
    QTimer* fit_ = nullptr;
};

int PlacementRecord::noticeQuietMs = 300;

// The X server's notices of the program's windows' sizes (real ones, and the window manager's
// own of a request it answered without a change), as they arrive, before Qt takes them.
class SizeNotices : public QAbstractNativeEventFilter {
public:
    bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override
    {
        if (type != "xcb_generic_event_t") return false;
        const auto* e = static_cast<const xcb_generic_event_t*>(message);
        const uint8_t kind = e->response_type & 0x7f;
        if (kind == XCB_CONFIGURE_NOTIFY) {
            const auto* c = static_cast<const xcb_configure_notify_event_t*>(message);
            if (PlacementRecord* r = Of(c->window)) {
                const qreal ratio = r->window()->devicePixelRatioF();
                r->noticed(QSize(qRound(c->width / ratio), qRound(c->height / ratio)));
                r->fitLater();
            }
        } else if (kind == XCB_PROPERTY_NOTIFY) {
            // the window manager framed the window anew (a frame of another size: what the window
            // takes on the screen changed, and nothing else tells)
            const auto* p = static_cast<const xcb_property_notify_event_t*>(message);
            if (p->atom == frameExtents_ && frameExtents_ != XCB_ATOM_NONE)
                if (PlacementRecord* r = Of(p->window)) r->fitLater();
        }
        return false;
    }
    explicit SizeNotices(xcb_atom_t frameExtents) : frameExtents_(frameExtents) {}

private:
    static PlacementRecord* Of(xcb_window_t id)
    {
        for (PlacementRecord* r : PlacementRecord::All()) {
            const QWidget* w = r->window();
            if (w->testAttribute(Qt::WA_WState_Created) && w->internalWinId() == id) return r;
        }
        return nullptr;
    }
    xcb_atom_t frameExtents_;
};

// The X server's connection, where the program runs on X.
xcb_connection_t* XConnection()
{
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->connection() : nullptr;
}

void WatchSizeNotices()
{
    static SizeNotices* notices = nullptr;
    if (notices || !qApp) return;
    xcb_atom_t frameExtents = XCB_ATOM_NONE;
    if (xcb_connection_t* c = XConnection()) {
        static const char name[] = "_NET_FRAME_EXTENTS";
        if (xcb_intern_atom_reply_t* a = xcb_intern_atom_reply(c, xcb_intern_atom(c, 1, sizeof name - 1, name), nullptr)) {
            frameExtents = a->atom;
            std::free(a);
        }
    }
    notices = new SizeNotices(frameExtents);
    qApp->installNativeEventFilter(notices);
}

// The window's frame as it stood before a resize from `old`.
QRect FrameBefore(const QWidget* w, QSize old) { return QRect(w->geometry().topLeft(), old).marginsAdded(FrameOf(w)); }

// What the window's contents need: its layout's least size, or the place of its farthest control
// and the room its controls placed by position were given (NeedRoom).
QSize ContentsExtent(const QWidget* w)
{
    if (const QLayout* l = w->layout()) return l->minimumSize();
    QSize extent = w->property(kLeast).toSize().expandedTo(QSize(0, 0));
    for (const QObject* o : w->children()) {
        const auto* c = qobject_cast<const QWidget*>(o);
        if (!c || c->isWindow() || !c->isVisibleTo(w)) continue;
        extent = extent.expandedTo(QSize(c->geometry().right() + 1, c->geometry().bottom() + 1));
    }
    return extent;
}

void Scroll(QWidget* w, bool resize);

// Contents that came to need more than the window has (a value widened a box): the window grows to
// them (a growth Settle keeps on the screen, and one past the screen scrolls); a maximized
// window's contents scroll.
void GrowToContents(QWidget* w)
{
    const PlacementRecord* r = PlacementRecord::Find(w);
    if (!r || !r->ownsLeast || r->scrolls) return;
    const QSize need = ContentsExtent(w);
    if (need.width() <= w->width() && need.height() <= w->height()) return;
    if (WindowManagers(w)) Scroll(w, false);
    else w->resize(w->size().expandedTo(need));
}

// The window system left the window smaller than its contents: they scroll.
void ScrollWhenSmaller(QWidget* w)
{
    const PlacementRecord* r = PlacementRecord::Find(w);
    if (!w->isVisible() || (r && r->scrolls)) return;
    const QSize need = ContentsExtent(w);
    if (need.width() > w->width() || need.height() > w->height()) Scroll(w, false);
}

void PlacementRecord::look()
{
    QWidget* w = window_;
    if (!given_ || !w->isVisible() || WindowManagers(w)) return;
    // (the place the native window last heard of, when no request is waiting for its answer: a
    // late answer the widget was not told of leaves it elsewhere than the widget, see AskWhole)
    const QWindow* h = w->windowHandle();
    const QPoint off = h ? w->geometry().topLeft() - h->position() : QPoint();
    if (w->size() == *given_ && off.isNull()) {
        reasked_ = false;
        corrected_.reset();
        return;
    }
    // the widget and the window differ: first the window manager is asked once more for the
    // widget's size and place (its answer to an earlier request may still be on its way; asking
    // again changes nothing then), once the user has let the window be
    if (!off.isNull() && ButtonsDown(w)) {
        lookLater();
        return;
    }
    // (the platform's window is Qt's private interface: used only on the Qt the program was built with)
    QPlatformWindow* native = wshold::RunsOnBuildQt() && h ? h->handle() : nullptr;
    if (!reasked_ && native) {
        reasked_ = true;
        answered_ = false;
        const qreal ratio = w->devicePixelRatioF();
        native->setGeometry(QRect(native->geometry().topLeft() + off * ratio, w->size() * ratio));
        return; // its answer's notice looks again
    }
    // its answer left the window at another size: the widget takes it (once: a window manager
    // that answers with yet another size is left to it)
    if (!answered_ || corrected_ == given_) return;
    corrected_ = given_;
    const QSize need = ContentsExtent(w);
    if (need.width() > given_->width() || need.height() > given_->height()) {
        Scroll(w, false);
        if (QLayout* l = w->layout()) l->activate(); // the window's least size is now the scroll area's
    }
    w->resize(*given_);
}
} // namespace

QRect AvailableScreen(const QWidget* w)
{
    const QScreen* s = w ? ScreenOf(w) : QGuiApplication::primaryScreen();
    return s ? s->availableGeometry() : QRect(0, 0, 1920, 1080);
}

Placement PlacementOf(const QWidget* w)
{
    const PlacementRecord* r = PlacementRecord::Find(w);
    return r ? r->state : Placement::Program;
}

QSize FrameAllowance() { return Extent(KnownFrame()); }

QRect FrameGeometry(const QWidget* w) { return FrameRect(w, FrameOf(w)); }

QSize MaxClientSize(const QWidget* w) { return AvailableScreen(w).size() - FrameAllowance(); }

namespace {
// Qt asks the window system for a window's new size at the place its native window last heard of,
// and for a new place at the size it last heard of. A late answer to an earlier request of the
// program's sets that back (and Qt keeps it from the widget when it agrees with the answer Qt
// passed on before): the next resize then takes the window back to the earlier place while the
// widget stands at the later one, and nothing tells either (a window the kit moved up to keep its
// bottom on the screen stood 4 px below it). The program's latest, which the widget holds, is
// asked for whole.
void AskWhole(QWidget* w)
{
    QWindow* h = w->windowHandle();
    if (!h || !h->handle() || !w->isVisible() || WindowManagers(w) || h->geometry() == w->geometry()) return;
    h->setGeometry(w->geometry());
}

// Keeps the window on its screen: bounds its size to the screen, and moves it across (`across`)
// and down (`down`) as far as it needs to stand wholly on it.
void Keep(QWidget* w, bool across = true, bool down = true)
{
    if (WindowManagers(w)) return;
    const QRect screen = AvailableScreen(w);
    const QMargins m = FrameOf(w);
    // a late report of a size the program asked for earlier is not the size to keep: the one it
    // asked for last is still to come
    PlacementRecord& record = PlacementRecord::Of(w);
    const QSize now = record.sizes.newer(w->size()).value_or(w->size());
    const QSize size = now.boundedTo(screen.size() - Extent(m));
    if (size != w->size()) {
        // contents larger than the screen allows scroll
        const QSize need = ContentsExtent(w);
        if (need.width() > size.width() || need.height() > size.height()) Scroll(w, false);
        w->resize(size);
    }
    const QRect outer = FrameRect(w, m);
    QPoint to = outer.topLeft();
    if (across) {
        if (outer.right() > screen.right()) to.setX(screen.right() - outer.width() + 1);
        to.setX(std::max(to.x(), screen.left()));
    }
    if (down) {
        if (outer.bottom() > screen.bottom()) to.setY(screen.bottom() - outer.height() + 1);
        to.setY(std::max(to.y(), screen.top()));
    }
    if (to == outer.topLeft()) return;
    // a window no one has placed yet is placed by the window manager when it maps it, on the
    // screen at its size then; a growth after that is met once the place is known
    const QWindow* h = w->windowHandle();
    if (!w->testAttribute(Qt::WA_Moved) && !(h && h->isExposed())) return;
    // move() takes the frame's position and adds the frame Qt knows of to place the client area,
    // none before the window manager has framed the window: the client area goes inside the
    // frame the window will get
    const QPoint known = w->geometry().topLeft() - w->pos();
    const QPoint placed = to + QPoint(m.left(), m.top()) - known;
    if (!record.given) record.given = w->pos();
    // the client area's place, which the window keeps when the window manager frames it
    record.placed = to + QPoint(m.left(), m.top());
    w->move(placed);
}

// The window manager has mapped the window: its place and frame are known. A window the program
// placed, or grew while the window manager placed it, is kept on the screen.
void Mapped(QWidget* w)
{
    PlacementRecord& r = PlacementRecord::Of(w);
    if (r.state != Placement::Program || !w->isVisible()) return;
    if (WindowManagers(w)) {
        r.state = Placement::Maximized;
        return;
    }
    r.state = Placement::WindowManager;
    if (w->testAttribute(Qt::WA_Moved) || r.grew) Keep(w);
}

// Whether a mouse button is down: the user may be dragging or resizing a window by its frame,
// which the window manager reports late (some only once the drag is over, none before the pointer
// has moved). The X server's pointer, where the program runs on X (a press on the window
// manager's frame reaches no window of the program's), and the buttons Qt saw pressed.
bool ButtonsDown(const QWidget* w)
{
    if (QGuiApplication::mouseButtons() != Qt::NoButton) return true;
    xcb_connection_t* c = XConnection();
    if (!c || !w->testAttribute(Qt::WA_WState_Created)) return false;
    xcb_query_pointer_reply_t* p = xcb_query_pointer_reply(c, xcb_query_pointer(c, xcb_window_t(w->internalWinId())), nullptr);
    if (!p) return false;
    const bool down = p->mask & (XCB_BUTTON_MASK_1 | XCB_BUTTON_MASK_2 | XCB_BUTTON_MASK_3);
    std::free(p);
    return down;
}

// The window system's moves and resizes are over, and the user has let the window be (no mouse
// button is down; while one is, the kit looks again a quiet while later):
// - a window that came to stand on another screen (the user dragged it there, the window manager
//   placed it there) and is larger than that screen's available area is fitted to it the ways it
//   is larger, and scrolls. Where the user put it otherwise, and the size the user gives it later
//   on that screen, stay;
// - a window the kit keeps (placed by the window manager, not moved by the user) that the window
//   system's late answers to the program's requests, or a frame of another size, left partly off
//   its screen is kept on it;
// - a window the window system left smaller than its contents scrolls.
void FitScreen(QWidget* w)
{
    PlacementRecord& r = PlacementRecord::Of(w);
    if (!w->isVisible()) return;
    if (ButtonsDown(w)) {
        r.fitLater();
        return;
    }
    ScrollWhenSmaller(w);
    const QScreen* s = ScreenOf(w);
    if (!s) return;
    // (a maximized window the program resized is still the window manager's)
    const bool managers = WindowManagers(w) || r.state == Placement::Maximized;
    if (s != r.screen) {
        r.screen = s;
        if (managers) return;
        const QSize room = s->availableGeometry().size();
        const QSize frame = FrameRect(w, FrameOf(w)).size();
        const bool wide = frame.width() > room.width(), tall = frame.height() > room.height();
        if (wide || tall) Keep(w, wide, tall);
        return;
    }
    if (!managers && r.state == Placement::WindowManager && !AvailableScreen(w).contains(FrameRect(w, FrameOf(w))))
        Keep(w);
}
} // namespace

void KeepOnScreen(QWidget* w) { Keep(w); }

int SetSizeNoticeQuietMs(int ms) { return std::exchange(PlacementRecord::noticeQuietMs, ms); }

void Settle(QWidget* w, const QEvent* e)
{
    const QEvent::Type type = e->type();
    if (type == QEvent::LayoutRequest) {
        GrowToContents(w); // (the window's layout has taken the request by now)
        return;
    }
    if (type != QEvent::Show && type != QEvent::WindowStateChange && type != QEvent::Move && type != QEvent::Resize) return;
    PlacementRecord& r = PlacementRecord::Of(w);
    switch (type) {
    case QEvent::Show: {
        if (e->spontaneous()) return;
        r.watch();
        r.grew = false;
        r.sizes.clear();
        r.places.clear();
        r.places.add(w->geometry().topLeft());
        r.screen = ScreenOf(w); // (where the window manager puts it instead is looked at: FitScreen)
        if (WindowManagers(w)) {
            r.state = Placement::Maximized;
            return;
        }
        // a window the user moved opens where the user put it, unless that is on no screen now
        const bool users = r.state == Placement::User &&
                           Area(AvailableScreen(w) & FrameRect(w, FrameOf(w))) > 0;
        r.state = users ? Placement::User : Placement::Program;
        if (!users) Keep(w);
        return;
    }
    case QEvent::WindowStateChange:
        if (WindowManagers(w)) {
            if (r.state != Placement::Maximized) r.restored = r.state == Placement::Program ? Placement::WindowManager : r.state;
            r.state = Placement::Maximized;
        } else if (r.state == Placement::Maximized) {
            r.state = r.restored; // the window manager returns it to its place and size before
        }
        r.sizes.clear();
        r.places.clear();
        return;
    case QEvent::Move:
        // the program's moves are its own; the window system's are the window manager's or
        // the user's, and stay, but for its late answers to the program's requests
        if (!e->spontaneous()) {
            r.places.add(w->geometry().topLeft());
            AskWhole(w);
            return;
        }
        if (!r.places.answers(w->geometry().topLeft()) && w->isVisible() && r.state == Placement::WindowManager)
            r.state = Placement::User;
        if (w->isVisible()) r.fitLater();
        return;
    case QEvent::Resize: break;
    default: return;
    }
    if (!w->isVisible()) return;
    const auto* resize = static_cast<const QResizeEvent*>(e);
    if (e->spontaneous()) {
        // the window system's size stays: a report of a size the program asked for (a late one
        // of an earlier request among them; the later one may follow) is no resize of the
        // user's. A window smaller than its contents scrolls, checked against the size it stands
        // at once the reports at hand are in; but not at a late report of an earlier request
        // while the latest is still to come (a window that scrolls no longer grows with its
        // values). Should the latest never come (the window manager left the window at the
        // earlier size), it is checked once the reports are quiet (FitScreen).
        const bool later = r.sizes.newer(resize->size()).has_value();
        if (!r.sizes.answers(resize->size()) && r.state == Placement::WindowManager) r.state = Placement::User;
        if (!later) QMetaObject::invokeMethod(w, [w] { ScrollWhenSmaller(w); }, Qt::QueuedConnection);
        r.fitLater();
        return;
    }
    r.sizes.add(resize->size());
    r.places.add(w->geometry().topLeft());
    r.requested();
    AskWhole(w);
    const bool grew = resize->size().width() > resize->oldSize().width() || resize->size().height() > resize->oldSize().height();
    if (!grew) return;
    if (r.state == Placement::Program) r.grew = true;
    // grown past the screen: it scrolls from now on (once the layout that grew it is done)
    const QSize max = MaxClientSize(w);
    if (!r.scrolls && (w->width() > max.width() || w->height() > max.height()))
        QMetaObject::invokeMethod(w, [w] { ScrollWhenLarger(w); }, Qt::QueuedConnection);
    if (r.state == Placement::Maximized) return;
    if (r.state != Placement::User) {
        Keep(w);
        return;
    }
    // a window the user moved stays on the screen across and down as far as it stood on it: one
    // the user put partly off it stays where the user put it
    const QRect screen = AvailableScreen(w);
    const QRect before = FrameBefore(w, resize->oldSize());
    Keep(w, before.left() >= screen.left() && before.right() <= screen.right(),
         before.top() >= screen.top() && before.bottom() <= screen.bottom());
}

QPoint StoredPos(const QWidget* w)
{
    const PlacementRecord* r = PlacementRecord::Find(w);
    return r && r->given ? *r->given : w->pos();
}

void Moved(QWidget* w)
{
    PlacementRecord* r = PlacementRecord::Find(w);
    if (r && r->placed != w->geometry().topLeft()) {
        r->given.reset();
        r->placed.reset();
    }
}

int TextRoom(const QLineEdit* box, const QString& sample)
{
    const int frame = box->hasFrame() ? box->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, box) : 0;
    const QMargins m = box->textMargins();
    // QLineEdit keeps 2 px beside its text inside the frame, and a pixel for the cursor
    return box->fontMetrics().horizontalAdvance(sample) + 1 + 4 + 2 * frame + m.left() + m.right();
}

void FitValues(QLineEdit* box, const QStringList& widest)
{
    int need = 0;
    for (const QString& sample : widest) need = std::max(need, TextRoom(box, sample));
    if (box->maximumWidth() < need) box->setMaximumWidth(need);
    box->setMinimumWidth(need);
    if (box->width() < need) box->resize(need, box->height());
}

void PlaceInRow(const std::vector<QWidget*>& controls, int left, int gap)
{
    for (QWidget* c : controls) {
        c->move(left, c->y());
        left += c->width() + gap;
    }
}

QStringList ColumnHeadings(const QString& heading, int gap)
{
    const QRegularExpression apart(QStringLiteral("\\s{%1,}").arg(std::max(gap, 1)));
    return heading.trimmed().split(apart, Qt::SkipEmptyParts);
}

void WrapWithin(QLabel* label, int width)
{
    label->setWordWrap(true);
    label->setMinimumWidth(width);
    const QMargins m = label->contentsMargins();
    label->setMinimumHeight(label->heightForWidth(width) + m.top() + m.bottom());
}

void GrowWithText(QLabel* label)
{
    label->setProperty(kGrows, true);
    if (QWidget* p = label->parentWidget(); p && !p->property(kWatched).toBool()) {
        p->setProperty(kWatched, true);
        p->installEventFilter(new GrowWatcher(p));
    }
    Grow(label);
}

void GrowsWithText(QWidget* w)
{
    auto* l = qobject_cast<QLabel*>(w);
    if (!l) return;
    if (l->property(kGrows).toBool()) Grow(l);
    else BlanksKept(l);
}

QSize TextsExtent(const QLabel* label, const QStringList& widest)
{
    QSize need;
    for (const QString& sample : widest) {
        const QSize drawn = label->fontMetrics().boundingRect(QRect(0, 0, 100000, 100000), Qt::TextShowMnemonic, sample).size();
        need = need.expandedTo(QSize(std::max(drawn.width(), LinesWidth(label->fontMetrics(), sample)), drawn.height()));
    }
    const QMargins m = label->contentsMargins();
    return need + QSize(2 * label->margin() + m.left() + m.right(), 2 * label->margin() + m.top() + m.bottom());
}

void FitTexts(QLabel* label, const QStringList& widest)
{
    const QSize need = TextsExtent(label, widest);
    if (InLayout(label)) {
        label->setMinimumSize(label->minimumSize().expandedTo(need));
        return;
    }
    label->resize(label->size().expandedTo(need));
}

QStringList ByteTexts(const std::function<QString(uint32_t)>& text)
{
    QStringList out;
    for (uint32_t v = 0; v <= 0xFF; ++v) out << text(v);
    out.removeDuplicates();
    return out;
}

void Pair(QWidget* caption, QWidget* box, Side side, bool place)
{
    caption->setProperty(kPartner, QVariant::fromValue<QObject*>(box));
    caption->setProperty(kSide, int(side));
    if (!place || caption->parentWidget() != box->parentWidget()) return;
    if (InLayout(caption)) return;
    const QRect b = box->geometry();
    switch (side) {
    case Side::Left: caption->move(b.left() - 4 - caption->width(), b.center().y() - caption->height() / 2); break;
    case Side::Right: caption->move(b.right() + 5, b.center().y() - caption->height() / 2); break;
    case Side::Above: caption->move(b.left(), b.top() - 2 - caption->height()); break;
    }
}

QStringList PairingFaults(QWidget* window)
{
    QStringList out;
    for (QWidget* c : window->findChildren<QWidget*>()) {
        auto* box = qobject_cast<QWidget*>(c->property(kPartner).value<QObject*>());
        if (!box || !c->isVisibleTo(window) || !box->isVisibleTo(window)) continue;
        const QRect a(c->mapTo(window, QPoint(0, 0)), c->size());
        const QRect b(box->mapTo(window, QPoint(0, 0)), box->size());
        const bool rowsMeet = a.top() <= b.bottom() && b.top() <= a.bottom();
        const bool columnsMeet = a.left() <= b.right() && b.left() <= a.right();
        bool beside = false;
        switch (Side(c->property(kSide).toInt())) {
        case Side::Left: beside = rowsMeet && a.right() < b.left() && b.left() - a.right() <= kGap; break;
        case Side::Right: beside = rowsMeet && b.right() < a.left() && a.left() - b.right() <= kGap; break;
        case Side::Above: {
            // most of the heading's text over its column, or most of the column under the text
            const auto [left, right] = TextColumn(c, window);
            const int over = std::min(right, b.right()) - std::max(left, b.left()) + 1;
            const bool overColumn = 2 * over >= std::min(right - left + 1, b.width());
            beside = columnsMeet && overColumn && a.bottom() < b.top() && b.top() - a.bottom() <= kGap;
            break;
        }
        }
        if (!beside)
            out << QStringLiteral("%1 is not beside %2, the control it names").arg(c->objectName(), box->objectName());
    }
    return out;
}

} // namespace layoutkit

namespace layoutkit {

namespace {
// Puts the window's controls (and its layout, when it has one) into a scroll area that fills the
// window; `resize`: the window then takes its contents' size, as far as the screen allows.
void Scroll(QWidget* w, bool resize)
{
    PlacementRecord& record = PlacementRecord::Of(w);
    if (record.scrolls) return;
    record.scrolls = true;
    const QSize max = MaxClientSize(w);
    QLayout* placed = w->layout();
    const QSize size = w->size().expandedTo(ContentsExtent(w));
    auto* content = new QWidget;
    content->setObjectName(w->objectName() + QStringLiteral("_Contents"));
    // the window's layout (when it has one) goes with its controls into the scrolled area, where
    // it gives the contents their least size again
    if (placed) {
        placed->setSizeConstraint(QLayout::SetDefaultConstraint);
        content->setLayout(placed);
    }
    QSize extent = size;
    for (QObject* o : w->children()) {
        auto* c = qobject_cast<QWidget*>(o);
        if (!c || c->isWindow()) continue;
        const QRect g = c->geometry();
        const bool shown = !c->isHidden();
        c->setParent(content);
        c->setGeometry(g);
        c->setVisible(shown);
        extent = extent.expandedTo(QSize(g.right() + 1, g.bottom() + 1));
    }
    auto* scroll = new QScrollArea;
    scroll->setObjectName(w->objectName() + QStringLiteral("_Scroll"));
    scroll->setFrameShape(QFrame::NoFrame);
    if (placed) {
        scroll->setWidgetResizable(true);
    } else {
        content->setFixedSize(extent);
    }
    scroll->setWidget(content);
    const QSize keep = w->size();
    auto* outer = new QVBoxLayout(w);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(scroll);
    if (!resize || WindowManagers(w)) {
        if (w->size() != keep) w->resize(keep);
        return;
    }
    const int bar = w->style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    w->resize((extent + QSize(extent.height() > max.height() ? bar : 0, extent.width() > max.width() ? bar : 0)).boundedTo(max));
}
} // namespace

void ScrollWhenLarger(QWidget* w)
{
    const QSize max = MaxClientSize(w);
    const QSize size = w->size().expandedTo(ContentsExtent(w));
    if (size.width() <= max.width() && size.height() <= max.height()) return;
    Scroll(w, true);
}

namespace {
// The window's least size becomes the kit's: a layout no longer makes its contents' least size the
// window's, nor does a least size given to the window stand (the window manager would keep the
// user from making the window smaller). The window opens as large as they are, and grows to its
// contents as they grow (GrowToContents); a window smaller than its contents scrolls.
void TakeLeast(QWidget* w)
{
    PlacementRecord& r = PlacementRecord::Of(w);
    if (r.ownsLeast) return;
    r.ownsLeast = true;
    QSize least = ContentsExtent(w);
    if (QLayout* l = w->layout()) {
        l->setSizeConstraint(QLayout::SetNoConstraint);
    } else {
        least = least.expandedTo(w->minimumSize());
        w->setProperty(kLeast, w->minimumSize().expandedTo(w->property(kLeast).toSize()));
    }
    w->setMinimumSize(0, 0);
    if (least.width() > w->width() || least.height() > w->height()) w->resize(w->size().expandedTo(least));
}
} // namespace

void NeedRoom(QWidget* container, QSize need)
{
    const PlacementRecord* r = container->isWindow() ? PlacementRecord::Find(container) : nullptr;
    if (!r || !r->ownsLeast) {
        container->setMinimumSize(need);
        return;
    }
    container->setProperty(kLeast, need);
    GrowToContents(container);
}

int TitleWidth(const QWidget* w)
{
    // Window managers draw the title in the desktop's sans-serif face, bold, at about the point size
    // of the program's own font. Their font renderer may take the screen's resolution from
    // elsewhere (the X server's size in millimetres) and round the glyphs otherwise: the title is
    // measured a pixel larger than the program's font is.
    QFont font(QStringLiteral("Sans Serif"));
    font.setStyleHint(QFont::SansSerif);
    double dpi = w->logicalDpiY();
    if (const QScreen* s = w->screen()) dpi = std::max(dpi, s->physicalDotsPerInchY());
    font.setPixelSize(int(std::ceil(w->font().pointSizeF() * dpi / 72)) + 1);
    font.setBold(true);
    const QFontMetrics title(font);
    // Beside the title: the icon and the minimise, maximise and close buttons, each about as wide
    // as the title bar is high, and margins of about one more. The title bar is as high as the
    // frame the window manager gave the program's windows takes above and below the client area
    // (less a border as wide as a side's), or where none is known yet, the title's line and some.
    const QSize frame = FrameAllowance();
    const int bar = std::max(title.height() + 8, frame.height() - frame.width() / 2);
    return title.horizontalAdvance(w->windowTitle()) + 5 * bar;
}

void FitWindow(QWidget* w)
{
    TakeLeast(w);
    // wide enough for the title bar to show the title
    if (const int title = std::min(TitleWidth(w), MaxClientSize(w).width()); w->width() < title)
        w->resize(title, w->height());
    for (QLabel* l : w->findChildren<QLabel*>()) {
        if (InLayout(l)) continue;
        if (l->text().isEmpty() || !l->pixmap().isNull()) continue;
        GrowWithText(l);
    }
    ScrollWhenLarger(w);
}

void UseDesignFonts()
{
    static const bool done = [] {
        QFont::insertSubstitution(QStringLiteral("Courier New"), QStringLiteral("Liberation Mono"));
        QFont::insertSubstitution(QStringLiteral("Arial"), QStringLiteral("Liberation Sans"));
        QFont::insertSubstitution(QStringLiteral("MS Sans Serif"), QStringLiteral("Liberation Sans"));
        QFont::insertSubstitution(QStringLiteral("Times New Roman"), QStringLiteral("Liberation Serif"));
        if (QFontDatabase::hasFamily(QStringLiteral("Liberation Sans"))) {
            QFont f(QStringLiteral("MS Sans Serif"));
            f.setPointSize(8);
            QApplication::setFont(f);
        }
        return true;
    }();
    (void)done;
}

} // namespace layoutkit
