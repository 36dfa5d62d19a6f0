#include "fixture.h"

#include <QFile>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <QWindow>

// What Qt's own test library calls to hand input to the window system's queue, as a platform
// plugin does.
Q_GUI_EXPORT void qt_handleKeyEvent(QWindow* window, QEvent::Type t, int k, Qt::KeyboardModifiers mods,
                                    const QString& text, bool autorep, ushort count);
Q_GUI_EXPORT void qt_handleMouseEvent(QWindow* window, const QPointF& local, const QPointF& global,
                                      Qt::MouseButtons state, Qt::MouseButton button, QEvent::Type type,
                                      Qt::KeyboardModifiers mods, int timestamp);

QApplication& TestApp()
{
    static int argc = 1;
    static char arg0[] = "vantor_tests";
    static char* argv[] = {arg0, nullptr};
    static QApplication* app = [] {
        // a full HD screen, as the windows are laid out for
        static QTemporaryDir dir;
        const QString config = dir.filePath(QStringLiteral("screen.json"));
        QFile f(config);
        if (f.open(QIODevice::WriteOnly))
            f.write(R"({"screens": [{"name": "FullHd", "x": 0, "y": 0, "width": 1920, "height": 1080,)"
                    R"( "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}]})");
        f.close();
        qputenv("QT_QPA_PLATFORM", ("offscreen:configfile=" + config).toLocal8Bit());
        return new QApplication(argc, argv);
    }();
    return *app;
}

void ProgramFixture::SetUp()
{
    TestApp();
    drive = &bus.addDrive(0x41);
    sim::SetUpStandardDrive(*drive);
    bus.recordSent = true;
    app = MakeProgram(bus, clock, pump, dialogs);
    app->st.glbWorkDir = workDir.path();
}

void ProgramFixture::TearDown()
{
    app.reset();
}

void ProgramFixture::openPort(int listIndex)
{
    f1().ListBox1_BaudSelect->setCurrentRow(listIndex);
    f1().CAN_InitKey->click();
}

std::vector<CanMsg> ProgramFixture::takeSent()
{
    std::vector<CanMsg> out;
    out.swap(bus.sent);
    return out;
}

namespace {
QWindow* WindowOf(QWidget* w)
{
    QWidget* top = w->window();
    if (!top->windowHandle()) top->winId();
    return top->windowHandle();
}
} // namespace

void ActivateWindow(QWidget* w)
{
    QWidget* top = w->window();
    top->activateWindow();
    for (int i = 0; i < 100 && QGuiApplication::focusWindow() != WindowOf(top); ++i) QApplication::processEvents();
}

void UserClick(QWidget* w, std::optional<QPoint> at)
{
    ActivateWindow(w);
    QWidget* top = w->window();
    const QPoint local = w->mapTo(top, at.value_or(w->rect().center()));
    const QPointF global = top->mapToGlobal(QPointF(local));
    static int stamp = 0;
    qt_handleMouseEvent(WindowOf(w), local, global, Qt::LeftButton, Qt::LeftButton, QEvent::MouseButtonPress,
                        Qt::NoModifier, ++stamp);
    qt_handleMouseEvent(WindowOf(w), local, global, Qt::NoButton, Qt::LeftButton, QEvent::MouseButtonRelease,
                        Qt::NoModifier, ++stamp);
    QApplication::processEvents();
}

void UserKey(QWidget* w, int key, Qt::KeyboardModifiers mods, const QString& text)
{
    ActivateWindow(w);
    qt_handleKeyEvent(WindowOf(w), QEvent::KeyPress, key, mods, text, false, 1);
    qt_handleKeyEvent(WindowOf(w), QEvent::KeyRelease, key, mods, text, false, 1);
    QApplication::processEvents();
}

void UserTypes(QWidget* w, const QString& text)
{
    for (QChar c : text) {
        if (c == u'\n') UserKey(w, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
        else UserKey(w, c.toUpper().unicode(), c.isUpper() ? Qt::ShiftModifier : Qt::NoModifier, QString(c));
    }
}
