/*
 * Runs the program under test against a simulated drive and plays the user for it. A test's SetUp
 * starts the shared QApplication, adds and prepares the drive, then builds the program on top of
 * them. The input helpers find the native window of a widget's top level and inject events there,
 * then run the event loop so the effects are in place on return.
 */
#include "fixture.h"
#include "app/start.h"
#include "window_input.h"

#include <QFile>
#include <QGuiApplication>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTemporaryDir>
#include <QWindow>

QApplication& TestApp()
{
    // Static because QApplication keeps a reference to argc and uses argv for as long as it lives.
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
        // The platform plugin reads this variable while QApplication is constructed, so it must be
        // set, and the file closed, before the next line.
        qputenv("QT_QPA_PLATFORM", ("offscreen:configfile=" + config).toLocal8Bit());
        auto* made = new QApplication(argc, argv);
        InstallWindowSystemInput();
        return made;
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
    // The swap leaves bus.sent empty, so the next call starts from here.
    out.swap(bus.sent);
    return out;
}

namespace {
QWindow* WindowOf(QWidget* w)
{
    QWidget* top = w->window();
    // winId() forces the native window into being; until then windowHandle() is null.
    if (!top->windowHandle()) top->winId();
    return top->windowHandle();
}
} // namespace

void ActivateWindow(QWidget* w)
{
    QWidget* top = w->window();
    top->activateWindow();
    // Gives up after 100 rounds without reporting it.
    for (int i = 0; i < 100 && QGuiApplication::focusWindow() != WindowOf(top); ++i) QApplication::processEvents();
}

void UserClick(QWidget* w, std::optional<QPoint> at)
{
    ActivateWindow(w);
    WindowOf(w); // a window that was never shown has no handle yet
    wsinput::Click(w, at.value_or(w->rect().center()));
    QApplication::processEvents();
}

QPoint CheckBoxSquare(const QCheckBox* box)
{
    QStyleOptionButton opt;
    opt.initFrom(box);
    return box->style()->subElementRect(QStyle::SE_CheckBoxIndicator, &opt, box).center();
}

void UserKey(QWidget* w, int key, Qt::KeyboardModifiers mods, const QString& text)
{
    ActivateWindow(w);
    wsinput::Key(key, mods, text);
    QApplication::processEvents();
}

void UserWheel(QWidget* w, int notches, std::optional<QPoint> at)
{
    WindowOf(w);
    wsinput::Wheel(w, notches, at.value_or(w->rect().center()));
    QApplication::processEvents();
}

void UserTypes(QWidget* w, const QString& text)
{
    for (QChar c : text) {
        // 'A' is sent as key 41h with Shift, 'a' as the same key without.
        if (c == u'\n') UserKey(w, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
        else UserKey(w, c.toUpper().unicode(), c.isUpper() ? Qt::ShiftModifier : Qt::NoModifier, QString(c));
    }
}
