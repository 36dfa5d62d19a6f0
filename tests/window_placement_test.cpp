// Who has the last word on where a window stands and how large it is: the window manager and the
// user. The window system's reports of a window's place, size and state (a drag, a resize, a
// maximize, the window manager's placing) come as the platform sends them; the kit keeps a
// window on the screen only where the program placed or grew it, on the screen the window is on.
#include <QApplication>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QScreen>
#include <QVBoxLayout>
#include <QWindow>
#include <QAbstractEventDispatcher>
#include <qpa/qplatformscreen.h>
#include <xcb/xproto.h>

#include "app/forms.h"
#include "app/layoutkit.h"
#include "app/vform.h"
#include "fixture.h"
#include "window_input.h"

namespace {

std::string Rect(const QRect& r)
{
    return std::to_string(r.width()) + "x" + std::to_string(r.height()) + "+" + std::to_string(r.x()) + "+" +
           std::to_string(r.y());
}

struct Placing : ProgramFixture {
    // Events as the window system delivers them, and what the program queued in answer.
    static void Pump()
    {
        for (int i = 0; i < 3; ++i) QApplication::processEvents();
    }
    // The window shown where the program puts it and mapped by the window manager.
    static void Open(QWidget& w, QPoint at)
    {
        w.hide();
        w.move(at);
        w.show();
        Pump();
    }
    static void Report(QWidget& w, const QRect& client)
    {
        wsinput::Geometry(&w, client);
        Pump();
    }
    // A notice of the window's size as the X server sends it, seen by the kit's filter only (Qt
    // keeps it).
    static void Notice(QWidget& w, QSize size)
    {
        xcb_configure_notify_event_t e{};
        e.response_type = XCB_CONFIGURE_NOTIFY;
        e.event = e.window = xcb_window_t(w.winId());
        e.width = uint16_t(size.width());
        e.height = uint16_t(size.height());
        qintptr result = 0;
        QAbstractEventDispatcher::instance()->filterNativeEvent(QByteArrayLiteral("xcb_generic_event_t"), &e, &result);
        Pump();
    }
    // A report Qt takes for its window but keeps from the widget (it agrees with the last one Qt
    // passed on): Qt's window stands there, the widget hears nothing.
    static void KeptFromWidget(QWidget& w, const QRect& client) { w.windowHandle()->handle()->QPlatformWindow::setGeometry(client); }
    // While it is held: the kit looks as soon as the window system's reports stop (the quiet it
    // waits for takes no time).
    [[nodiscard]] static std::shared_ptr<void> QuietIsNoTime()
    {
        return {nullptr, [q = layoutkit::SetSizeNoticeQuietMs(0)](void*) { layoutkit::SetSizeNoticeQuietMs(q); }};
    }
    static QRect Frame(const QWidget& w) { return layoutkit::FrameGeometry(&w); }
    // The window's layout takes a change of its contents: the request the change posted reaches
    // the window.
    static void LaidOut(QWidget& w) { QCoreApplication::sendPostedEvents(&w, QEvent::LayoutRequest); }
    // A value in the window's layout, at least `least` large: the window grows with it.
    static QLabel* Value(QWidget& w, QSize least)
    {
        auto* value = new QLabel(QStringLiteral("value"));
        value->setMinimumSize(least);
        (new QVBoxLayout(&w))->addWidget(value);
        return value;
    }
    // A window of the program's, with nothing in it yet.
    std::unique_ptr<VForm> window() { return std::make_unique<VForm>(*app, 12, QStringLiteral("A window")); }
};

// The user's drags and resizes stay, the first as every later one, partly off the screen too.
TEST_F(Placing, TheUsersMovesAndResizesStay)
{
    const QRect screen = layoutkit::AvailableScreen();
    struct Case {
        const char* what;
        QRect first, later; // where the user puts the window's client area
    };
    const Case cases[] = {
        {"partly off the right edge", {screen.right() - 150, 200, 400, 300}, {screen.right() - 100, 300, 400, 300}},
        {"partly off the bottom", {300, screen.bottom() - 80, 400, 300}, {400, screen.bottom() - 40, 400, 300}},
        {"partly off the top left", {-250, -10, 400, 300}, {-300, 40, 400, 300}},
        {"resized past the right edge", {screen.right() - 500, 100, 900, 600}, {screen.right() - 500, 100, 1000, 650}},
        {"resized smaller", {200, 100, 250, 150}, {220, 120, 200, 120}},
    };
    VForm& w = app->forms.get(12);
    w.resize(400, 300);
    for (const Case& c : cases) {
        Open(w, QPoint(300, 200));
        ASSERT_TRUE(screen.contains(Frame(w))) << c.what;
        Report(w, c.first); // right after it opens
        EXPECT_EQ(Rect(w.geometry()), Rect(c.first)) << c.what << ": the first drag stays";
        Report(w, c.later);
        EXPECT_EQ(Rect(w.geometry()), Rect(c.later)) << c.what << ": a later one stays";
        EXPECT_EQ(layoutkit::PlacementOf(&w), layoutkit::Placement::User) << c.what;
    }
}

// A window the program grows twice while the window manager's answers are on their way: its
// answer to the first growth comes late, at the window's old place. The kit asks for nothing on
// it (neither that size nor the place that came with it), and the window stands at the size the
// window system reported last: the later growth when its answer follows (a while later: the
// window does not scroll meanwhile, and so keeps growing with its values), else, once the reports
// are quiet, the earlier size, where the contents it is too small for scroll (and the window, left
// partly off the screen, is kept on it).
TEST_F(Placing, ALateReportOfAnEarlierSizeIsNotAskedForAgain)
{
    const QRect screen = layoutkit::AvailableScreen();
    for (const bool followed : {true, false}) {
        const std::unique_ptr<VForm> w = window();
        auto* farthest = new QLabel(QStringLiteral("far right"), w.get());
        farthest->setGeometry(550, 20, 50, 20);
        w->resize(600, 300);
        Open(*w, QPoint(screen.right() - 700, 200));
        const QPoint at = w->geometry().topLeft();
        // values arrive: the window grows, and again, past the screen's right edge (the kit moves
        // it onto the screen), its controls with it
        w->resize(910, 300);
        farthest->move(1063, 20);
        w->resize(1113, 300);
        ASSERT_TRUE(screen.contains(Frame(*w))) << Rect(Frame(*w));
        const QRect grown = w->geometry();
        const QRect late(at, QSize(910, 300));
        if (followed) {
            Pump();
            Report(*w, late);
            Report(*w, grown); // a while later
        } else {
            // nothing follows: the reports are quiet a while after it
            const auto quiet = QuietIsNoTime();
            Report(*w, late);
        }
        EXPECT_EQ(Rect(w->windowHandle()->geometry()), Rect(w->geometry())) << followed;
        if (followed) {
            EXPECT_EQ(Rect(w->geometry()), Rect(grown)) << "the program asked nothing";
        } else {
            EXPECT_EQ(w->size(), late.size());
            EXPECT_TRUE(screen.contains(Frame(*w))) << Rect(Frame(*w)) << ": kept on the screen";
        }
        auto* scroll = w->findChild<QScrollArea*>();
        EXPECT_EQ(scroll != nullptr, !followed) << followed << ": it scrolls only when smaller than its contents";
        if (scroll) {
            EXPECT_TRUE(scroll->isAncestorOf(farthest));
        }
    }
}

// Under load the window system's answers to the program's requests come late, one after another:
// a window the program grows twice near the screen's right edge (the kit moves it left each time)
// is reported at the first place with the second size, partly off the screen, before the answer
// to the second move comes, or without it. That is no move of the user's: the next growth keeps
// the window on the screen. A move to a place the program never asked for is the user's.
TEST_F(Placing, ALateAnswerToTheProgramsMoveIsNotTheUsers)
{
    const QRect screen = layoutkit::AvailableScreen();
    const int quarter = screen.width() / 4;
    struct Case {
        const char* what;
        bool answered; // the answer to the second move follows the late one
        bool user;     // then the user drags it, partly off the screen
    };
    const Case cases[] = {
        {"late answer only", false, false},
        {"late answer, then the latest", true, false},
        {"then the user's drag", true, true},
    };
    for (const Case& c : cases) {
        const std::unique_ptr<VForm> w = window();
        QLabel* value = Value(*w, QSize(quarter, 200));
        Open(*w, QPoint(screen.right() - quarter - 100, 100));
        ASSERT_EQ(layoutkit::PlacementOf(w.get()), layoutkit::Placement::WindowManager) << c.what;
        const auto grow = [&](int width) {
            value->setMinimumWidth(width);
            LaidOut(*w);
            return w->geometry();
        };
        const QRect first = grow(2 * quarter);
        const QRect second = grow(3 * quarter);
        ASSERT_NE(first.topLeft(), second.topLeft()) << c.what << ": the kit moved it left each time";
        Report(*w, QRect(first.topLeft(), second.size()));
        if (c.answered) Report(*w, second);
        QRect dropped;
        if (c.user) {
            dropped = QRect(QPoint(screen.right() - quarter, second.top() + 30), w->size());
            Report(*w, dropped);
        }
        EXPECT_EQ(layoutkit::PlacementOf(w.get()), c.user ? layoutkit::Placement::User : layoutkit::Placement::WindowManager)
            << c.what;
        grow(3 * quarter + 40);
        Pump();
        if (c.user) {
            EXPECT_EQ(w->geometry().topLeft(), dropped.topLeft()) << c.what << ": where the user dropped it";
        } else {
            EXPECT_TRUE(screen.contains(Frame(*w))) << c.what << ": " << Rect(Frame(*w));
        }
    }
}

// The X server's notices reach the kit even where Qt keeps them from the widget (Qt's xcb platform
// keeps one that agrees with the last it passed on, and drops one that a later one follows): a
// window the program grew whose notices say it still stands at its earlier size is asked for the
// grown size once more; when the window manager answers with the earlier size again, the window
// takes it and the contents it is too small for scroll. Notices of the grown size change nothing.
TEST_F(Placing, AWindowTheWindowManagerLeftAtItsEarlierSizeTakesItAndScrolls)
{
    const auto quiet = QuietIsNoTime();
    struct Case {
        const char* what;
        std::vector<bool> grownNoticed; // the notices after the growth: of the grown size or the earlier
        bool keepsEarlier;
    };
    const Case cases[] = {
        {"the window manager gave the grown size", {true}, false},
        {"its answer came late, after the look asked again", {false, true}, false},
        {"it left the window at its earlier size, and again when asked", {false, false}, true},
    };
    for (const Case& c : cases) {
        const std::unique_ptr<VForm> w = window();
        QLabel* value = Value(*w, QSize(320, 150));
        Open(*w, QPoint(100, 100));
        const QSize opened = w->size();
        Notice(*w, opened); // mapped at the size it opened with
        // a wide value arrives: the program grows the window
        value->setMinimumWidth(450);
        LaidOut(*w);
        const QSize grown = w->size();
        ASSERT_GT(grown.width(), opened.width()) << c.what;
        for (const bool g : c.grownNoticed) Notice(*w, g ? grown : opened);
        auto* scroll = w->findChild<QScrollArea*>();
        EXPECT_EQ(w->size(), c.keepsEarlier ? opened : grown) << c.what;
        EXPECT_EQ(scroll != nullptr, c.keepsEarlier) << c.what << ": it scrolls only when smaller than its contents";
        if (scroll) {
            EXPECT_TRUE(scroll->isAncestorOf(value)) << c.what;
        }
    }
}

// A window the window manager placed near the screen's bottom whose values widen it past the
// screen (its layout keeps it that wide until it scrolls) and then make it taller stays wholly on
// the screen.
TEST_F(Placing, AWindowGrownPastTheScreenAndTallerStaysOnTheScreen)
{
    const QRect screen = layoutkit::AvailableScreen();
    const std::unique_ptr<VForm> w = window();
    QLabel* value = Value(*w, QSize(600, 400));
    Open(*w, QPoint(0, 0));
    Report(*w, QRect(QPoint(10, screen.bottom() - 440), w->size())); // the window manager's place
    // a wide value arrives, and a taller one, before the window scrolls
    value->setMinimumWidth(screen.width() + 200);
    LaidOut(*w);
    value->setMinimumHeight(430);
    LaidOut(*w);
    Pump();
    EXPECT_TRUE(screen.contains(Frame(*w))) << Rect(Frame(*w));
    ASSERT_NE(w->findChild<QScrollArea*>(), nullptr);
}

// The window system's answers to the program's requests come late under load, and the last one
// may be an answer to an earlier request: a window the program grew and the kit moved onto the
// screen is reported at its place before the move with its grown size, partly off the screen,
// and no report follows. Once the window system has been quiet a while, the window is kept on the
// screen (the place is no move of the user's: the program asked for it).
TEST_F(Placing, AWindowLateAnswersLeftPartlyOffTheScreenIsKeptOnIt)
{
    const auto quiet = QuietIsNoTime();
    const QRect screen = layoutkit::AvailableScreen();
    struct Case {
        const char* what;
        bool bottom; // the window's frame touches the screen's bottom, else its right edge
        QSize grown; // the contents' least size after a value arrived (from 600 x 400)
    };
    const Case cases[] = {
        {"at the bottom, a few pixels taller", true, {600, 404}},
        {"at the right, wider", false, {680, 400}},
    };
    for (const Case& c : cases) {
        const std::unique_ptr<VForm> w = window();
        QLabel* value = Value(*w, QSize(600, 400));
        Open(*w, QPoint(0, 0));
        const QSize frame = Frame(*w).size();
        const QPoint edge = c.bottom ? QPoint(40, screen.bottom() + 1 - frame.height())
                                     : QPoint(screen.right() + 1 - frame.width(), 100);
        Open(*w, edge);
        ASSERT_EQ(Frame(*w).topLeft(), edge) << c.what;
        ASSERT_EQ(layoutkit::PlacementOf(w.get()), layoutkit::Placement::WindowManager) << c.what;
        const QPoint before = w->geometry().topLeft();
        value->setMinimumSize(c.grown);
        LaidOut(*w); // the window grows, and the kit moves it onto the screen
        ASSERT_TRUE(screen.contains(Frame(*w))) << c.what << ": " << Rect(Frame(*w));
        ASSERT_NE(w->geometry().topLeft(), before) << c.what;
        Report(*w, QRect(before, w->size())); // the late answer, and nothing after it
        Pump();
        EXPECT_TRUE(screen.contains(Frame(*w))) << c.what << ": " << Rect(Frame(*w));
        EXPECT_EQ(layoutkit::PlacementOf(w.get()), layoutkit::Placement::WindowManager) << c.what;
    }
}

// Qt asks the window system for a window's new size at the place its own window last heard of. A
// late answer to an earlier request, which Qt keeps from the widget, sets that place back to where
// the window stood before the kit moved it up to keep its bottom on the screen. Neither the next
// growth (a wider value) nor the quiet after the reports leaves the window there: it stands where
// the widget is, wholly on the screen.
TEST_F(Placing, ALateAnswerQtKeepsFromTheWidgetDoesNotTakeTheWindowBack)
{
    const QRect screen = layoutkit::AvailableScreen();
    for (const bool widened : {true, false}) {
        const std::unique_ptr<VForm> w = window();
        QLabel* value = Value(*w, QSize(600, 400));
        Open(*w, QPoint(0, 0));
        Open(*w, QPoint(40, screen.bottom() + 1 - Frame(*w).height()));
        Notice(*w, w->size());
        const QPoint before = w->geometry().topLeft();
        value->setMinimumHeight(404);
        LaidOut(*w); // a few pixels taller: the kit moves it up
        Pump();
        const QPoint moved = w->geometry().topLeft();
        ASSERT_NE(moved, before) << widened;
        KeptFromWidget(*w, QRect(before, w->size()));
        if (widened) {
            value->setMinimumWidth(680);
            LaidOut(*w);
            Pump();
        } else {
            // nothing follows: once the reports have been quiet a while
            const auto quiet = QuietIsNoTime();
            Notice(*w, w->size());
            Pump();
        }
        EXPECT_EQ(Rect(w->windowHandle()->geometry()), Rect(w->geometry())) << widened;
        EXPECT_EQ(w->geometry().topLeft(), moved) << widened;
        EXPECT_TRUE(screen.contains(Frame(*w))) << widened << ": " << Rect(Frame(*w));
    }
}

// A window the window system leaves smaller than its contents (below its least size, or with its
// controls placed by position beyond its edge) keeps that size and scrolls to them.
TEST_F(Placing, AWindowLeftSmallerThanItsContentsScrolls)
{
    for (const bool layout : {true, false}) {
        const std::unique_ptr<VForm> w = window();
        auto* farthest = new QLabel(QStringLiteral("far right"));
        if (layout) { // contents 1113 px wide at least
            farthest->setMinimumSize(1113, 200);
            (new QVBoxLayout(w.get()))->addWidget(farthest);
        } else { // a control placed by position reaching 1113 px across
            farthest->setParent(w.get());
            farthest->setGeometry(1050, 20, 63, 20);
            w->resize(1113, 300);
        }
        Open(*w, QPoint(100, 100));
        ASSERT_EQ(w->findChild<QScrollArea*>(), nullptr) << layout;
        const QRect small(w->geometry().topLeft(), QSize(910, w->height()));
        Report(*w, small);
        EXPECT_EQ(Rect(w->geometry()), Rect(small)) << layout << ": the window system's size stays";
        auto* scroll = w->findChild<QScrollArea*>();
        ASSERT_NE(scroll, nullptr) << layout;
        EXPECT_TRUE(scroll->isAncestorOf(farthest)) << layout;
        EXPECT_GT(scroll->horizontalScrollBar()->maximum(), 0) << layout << ": the far side is reached by scrolling";
    }
}

// The least size a window tells the window manager is not its contents': the user may make any
// window smaller, its contents then scrolling. Each window opens as large as its contents, without
// scrolling, on a full HD screen, and the user resizes it to 700 x 500.
TEST_F(Placing, TheUserMayMakeAnyWindowSmallerItsContentsThenScroll)
{
    const auto quiet = QuietIsNoTime();
    const QSize small(700, 500);
    // where the contents' least size comes from
    const int windows[] = {
        21, // "Hybrid Registers": a grid's layout, in the window's layout beside other controls
        24, // "Q7k Motor Registers": the same, beside a panel of buttons
        32, // "CAN Registers (Q7000s)": the least size the window gives itself for its controls
        23, // "Hybrid Functionality": a grid placed by position in the window itself
    };
    for (const int n : windows) {
        VForm& w = app->forms.get(n);
        Open(w, QPoint(100, 10));
        const QSize opened = w.size();
        ASSERT_EQ(w.findChild<QScrollArea*>(), nullptr) << n << ": it fits the screen";
        ASSERT_TRUE(opened.width() > small.width() || opened.height() > small.height()) << n;
        // what the window system is told of the window's least size
        const QSize least = w.windowHandle()->minimumSize();
        EXPECT_TRUE(least.width() <= small.width() && least.height() <= small.height())
            << n << ": least size " << least.width() << "x" << least.height() << ", opened at " << opened.width() << "x"
            << opened.height();
        const QRect resized(w.geometry().topLeft(), small);
        Report(w, resized);
        EXPECT_EQ(Rect(w.geometry()), Rect(resized)) << n;
        auto* scroll = w.findChild<QScrollArea*>();
        ASSERT_NE(scroll, nullptr) << n;
        EXPECT_GT(std::max(scroll->horizontalScrollBar()->maximum(), scroll->verticalScrollBar()->maximum()), 0) << n;
        EXPECT_EQ(layoutkit::PlacementOf(&w), layoutkit::Placement::User) << n;
        w.hide();
    }
}

// Maximize and restore, of the main window and of a window that scrolls: the maximized window
// fills the work area the window manager gives it (the whole screen when it reports no task bar),
// and returns to its place and size before when restored.
TEST_F(Placing, AMaximizedWindowIsTheWindowManagersUntilRestored)
{
    const QRect work = layoutkit::AvailableScreen();
    ASSERT_EQ(work, QGuiApplication::primaryScreen()->availableGeometry());
    const std::unique_ptr<VForm> large = window();
    auto* far = new QLabel(QStringLiteral("far corner"), large.get());
    far->move(1500, 1400);
    large->resize(1600, 1500);
    for (const bool scrolls : {false, true}) {
        QWidget* w = scrolls ? static_cast<QWidget*>(large.get()) : &f1();
        Open(*w, QPoint(150, 60));
        ASSERT_EQ(w->findChild<QScrollArea*>(w->objectName() + QStringLiteral("_Scroll")) != nullptr, scrolls);
        const QRect before = w->geometry();
        const int title = w->geometry().top() - Frame(*w).top();
        const QRect maximized(work.left(), work.top() + title, work.width(), work.height() - title);
        // the window manager sends the new size before or after the new state: both orders
        for (const bool sizeFirst : {true, false}) {
            if (sizeFirst) wsinput::Geometry(w, maximized);
            wsinput::State(w, Qt::WindowMaximized);
            if (!sizeFirst) wsinput::Geometry(w, maximized);
            Pump();
            EXPECT_TRUE(w->isMaximized()) << scrolls << sizeFirst;
            EXPECT_EQ(Rect(w->geometry()), Rect(maximized)) << scrolls << sizeFirst << ": not shrunk nor moved";
            EXPECT_EQ(layoutkit::PlacementOf(w), layoutkit::Placement::Maximized);
            w->resize(w->width(), w->height() + 50); // the program grows it: the window manager's still
            Pump();
            EXPECT_EQ(w->geometry().topLeft(), maximized.topLeft()) << scrolls << sizeFirst;
            wsinput::State(w, Qt::WindowNoState);
            wsinput::Geometry(w, before); // the window manager puts it back
            Pump();
            EXPECT_FALSE(w->isMaximized());
            EXPECT_EQ(Rect(w->geometry()), Rect(before)) << scrolls << sizeFirst << ": its size before";
        }
    }
}

// A second monitor right of the first, with a task bar of its own at its bottom.
class SecondScreen : public QPlatformScreen {
public:
    QRect geometry() const override { return {1920, 0, 1366, 768}; }
    QRect availableGeometry() const override { return {1920, 0, 1366, 728}; }
    int depth() const override { return 24; }
    QImage::Format format() const override { return QImage::Format_RGB32; }
    QString name() const override { return QStringLiteral("Second"); }
};

struct TwoScreens : Placing {
    SecondScreen* second = nullptr;
    void SetUp() override
    {
        Placing::SetUp();
        second = new SecondScreen;
        QWindowSystemInterface::handleScreenAdded(second);
    }
    void TearDown() override
    {
        QWindowSystemInterface::handleScreenRemoved(second);
        Placing::TearDown();
    }
};

// Windows are measured against the screen they stand on: a window placed on the second monitor
// stays on it, one placed partly off it is moved onto it (not onto the first), and a window the
// user moved there opens there again.
TEST_F(TwoScreens, AWindowOnTheSecondMonitorStaysThere)
{
    const QRect area = second->availableGeometry();
    VForm& w = app->forms.get(12);
    w.resize(400, 300);

    Open(w, QPoint(2100, 150)); // a place from the settings file, on the second monitor
    EXPECT_EQ(w.pos(), QPoint(2100, 150));
    EXPECT_EQ(layoutkit::AvailableScreen(&w), area);

    Open(w, QPoint(area.right() - 100, area.bottom() - 100)); // partly off its bottom right
    EXPECT_TRUE(area.contains(Frame(w))) << Rect(Frame(w));
    EXPECT_EQ(layoutkit::StoredPos(&w), QPoint(area.right() - 100, area.bottom() - 100));

    w.resize(1500, 300); // grown past the second monitor's width: as wide as it allows, scrolling
    Pump();
    EXPECT_TRUE(area.contains(Frame(w))) << Rect(Frame(w));
    EXPECT_EQ(w.width(), layoutkit::MaxClientSize(&w).width());

    Open(w, QPoint(300, 200)); // on the first monitor
    const QRect moved(QPoint(2400, 300), w.size());
    Report(w, moved); // the user drags it onto the second
    w.hide();
    w.show(); // opened again
    Pump();
    EXPECT_EQ(Rect(w.geometry()), Rect(moved));
}

// A window larger than the monitor it comes to stand on: dragged there by the user from the
// first monitor, where it fitted, or opened there at a place kept from before. It fits that
// monitor's available area, moved only the way it was larger than it, and its contents scroll; the
// user may then make it smaller still, and it stays so.
TEST_F(TwoScreens, AWindowOnAMonitorSmallerThanItFitsThereAndScrolls)
{
    const auto quiet = QuietIsNoTime();
    const QRect area = second->availableGeometry();
    for (const bool dragged : {true, false}) {
        const std::unique_ptr<VForm> w = window();
        QLabel* value = Value(*w, QSize(900, 900)); // narrower than the second monitor, higher than it
        const QPoint there(area.left() + 40, area.top() + 30);
        if (dragged) {
            Open(*w, QPoint(200, 50));
            ASSERT_EQ(w->findChild<QScrollArea*>(), nullptr);
            ASSERT_GT(Frame(*w).height(), area.height());
            Report(*w, QRect(there, w->size())); // the user's drag ends there
        } else {
            Open(*w, there); // a place from the settings file
        }
        EXPECT_TRUE(area.contains(Frame(*w))) << dragged << ": " << Rect(Frame(*w));
        // (the user dropped the client area there; the program placed the frame there)
        EXPECT_EQ(dragged ? w->geometry().x() : w->x(), there.x()) << dragged << ": not moved across, where it fitted";
        auto* scroll = w->findChild<QScrollArea*>();
        ASSERT_NE(scroll, nullptr) << dragged;
        EXPECT_TRUE(scroll->isAncestorOf(value)) << dragged;
        EXPECT_GT(scroll->verticalScrollBar()->maximum(), 0) << dragged << ": the bottom is reached by scrolling";
        const QRect smaller(w->geometry().topLeft(), QSize(700, 500)); // the user's resize
        Report(*w, smaller);
        EXPECT_EQ(Rect(w->geometry()), Rect(smaller)) << dragged;
    }
}

// The fit to a monitor smaller than the window waits until the user has let the window be: while a
// mouse button is down (the user dropped the window there and took its title bar again at once,
// or is still dragging it) the window keeps its place and size however quiet the window system
// is; once the button is up, a window standing on the smaller monitor fits it, and one the user
// took back to the first monitor stays as it is.
TEST_F(TwoScreens, AFitToASmallerMonitorWaitsWhileAMouseButtonIsDown)
{
    const auto quiet = QuietIsNoTime();
    const QRect area = second->availableGeometry();
    const auto button = [](QWidget& w, bool down) {
        const QPoint at(5, 5);
        QWindowSystemInterface::handleMouseEvent<wsinput::Async>(w.windowHandle(), at, w.mapToGlobal(at),
                                                                 down ? Qt::LeftButton : Qt::NoButton, Qt::LeftButton,
                                                                 down ? QEvent::MouseButtonPress : QEvent::MouseButtonRelease);
        Pump();
    };
    for (const bool back : {false, true}) {
        const std::unique_ptr<VForm> w = window();
        Value(*w, QSize(900, 900)); // higher than the second monitor
        Open(*w, QPoint(200, 50));
        const QSize size = w->size();
        const QRect dropped(QPoint(area.left() + 40, area.top() + 30), size);
        button(*w, true);
        Report(*w, dropped); // on the second monitor, the button still down (or down again)
        for (int k = 0; k < 3; ++k) Pump();
        EXPECT_EQ(Rect(w->geometry()), Rect(dropped)) << back << ": no fit while the button is down";
        const QRect home(QPoint(300, 60), size);
        if (back) {
            Report(*w, home); // dragged back to the first monitor before letting go
            Pump();
        }
        button(*w, false);
        Pump();
        if (back) {
            EXPECT_EQ(Rect(w->geometry()), Rect(home)) << "back on the first monitor: as it was";
            EXPECT_EQ(w->findChild<QScrollArea*>(), nullptr);
        } else {
            EXPECT_TRUE(area.contains(Frame(*w))) << "let go on the second monitor: fitted, " << Rect(Frame(*w));
            EXPECT_NE(w->findChild<QScrollArea*>(), nullptr);
        }
    }
}

} // namespace
