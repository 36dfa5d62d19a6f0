#pragma once
// The whole program on the simulated drive, on a fake clock, with scripted dialogs.
#include <gtest/gtest.h>
#include <csignal>
#include <sys/resource.h>
#include <memory>
#include <optional>
#include <vector>
#include <QApplication>
#include <QCheckBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QTemporaryDir>

#include "app/dialogs.h"
#include "app/form1.h"
#include "app/vantor.h"
#include "program/program.h"
#include "link/clock.h"
#include "sim/setup.h"
#include "sim/objects/od.h"
#include "sim/simbus.h"

// Starts a QApplication once for all tests (offscreen).
QApplication& TestApp();

// The two ways a read fails on the simulated drive, as read gates of its objects: the drive
// aborts it, or it does not answer at all.
struct FailedReadCase {
    const char* name;
    uint32_t gate;
};
inline constexpr FailedReadCase kFailedReads[] = {
    {"aborted", sim::Abort::General},
    {"unanswered", sim::OdEntry::kNoAnswer},
};

struct ProgramFixture : ::testing::Test {
    FakeClock clock{36000.0, 0.0001};
    FakeEventPump pump{clock};
    ScriptedDialogs dialogs;
    sim::SimBus bus{clock};
    sim::SimDrive* drive = nullptr;
    QTemporaryDir workDir; // the settings file of each test lives here
    std::unique_ptr<Vantor> app;

    void SetUp() override;
    void TearDown() override;
    Form1& f1() { return app->form1(); }
    Link& link() { return app->link; }
    // Opens the port from the main window at 1 Mbit/s.
    void openPort(int listIndex = 0);
    // Frames the program sent since the last call (recording is on).
    std::vector<CanMsg> takeSent();
};

// An SDO download (any size) or an upload request to node 1 for index:sub.
inline bool isDownload(const CanMsg& m, uint32_t index, int sub)
{
    return m.ID == 0x641 && (m.DATA[0] & 0xE0) == 0x20 && m.DATA[1] == (index & 0xFF) && m.DATA[2] == (index >> 8) &&
           m.DATA[3] == sub;
}
inline bool isUploadRequest(const CanMsg& m, uint32_t index, int sub)
{
    return m.ID == 0x641 && m.DATA[0] == 0x40 && m.DATA[1] == (index & 0xFF) && m.DATA[2] == (index >> 8) &&
           m.DATA[3] == sub;
}

// Limits the size of files this process may write, for the length of a test: writes past it
// fail as on a full disk.
struct FileSizeLimit {
    rlimit old{};
    explicit FileSizeLimit(rlim_t bytes)
    {
        std::signal(SIGXFSZ, SIG_IGN);
        getrlimit(RLIMIT_FSIZE, &old);
        rlimit lim = old;
        lim.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &lim);
    }
    ~FileSizeLimit() { setrlimit(RLIMIT_FSIZE, &old); }
};

// The user's hands: keys typed into a widget ("\n" is the Enter key), Enter, a mouse click.
inline void TypeKeys(QWidget* w, const QString& text)
{
    for (QChar c : text) {
        const int key = c == u'\n' ? int(Qt::Key_Return) : int(c.toUpper().unicode());
        const QString t = c == u'\n' ? QStringLiteral("\r") : QString(c);
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, t);
        QApplication::sendEvent(w, &press);
        QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, t);
        QApplication::sendEvent(w, &release);
    }
}

inline void PressEnter(QWidget* w) { TypeKeys(w, QStringLiteral("\n")); }

// The user selects the box's text, erases it, types `text` and presses Enter.
inline void RetypeText(QLineEdit* w, const QString& text)
{
    w->selectAll();
    QKeyEvent erase(QEvent::KeyPress, Qt::Key_Backspace, Qt::NoModifier, QStringLiteral("\b"));
    QApplication::sendEvent(w, &erase);
    TypeKeys(w, text);
    PressEnter(w);
}

inline void ClickWidget(QWidget* w)
{
    const QPointF at(2, 2);
    QMouseEvent press(QEvent::MouseButtonPress, at, w->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(w, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, at, w->mapToGlobal(at), Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(w, &release);
}

// The user's keyboard and mouse as the window system delivers them: each event goes to the
// QWindow of the widget's top-level window and through Qt's input handling (activation, focus,
// the widget under the pointer, focus proxies) as a real key or click does - never straight to a
// widget. The window is made the active one first, as the window manager does when the user
// turns to it.
void ActivateWindow(QWidget* w);
// Presses and releases the mouse button over `w` (at `at` in its coordinates, else its centre).
void UserClick(QWidget* w, std::optional<QPoint> at = std::nullopt);
// Where the user clicks a check box to tick or untick it: the middle of its square (the box may be
// wider than its square and caption, and a click beside them changes nothing).
QPoint CheckBoxSquare(const QCheckBox* box);
// One key, pressed and released, to the active window: `text` is what it types.
void UserKey(QWidget* w, int key, Qt::KeyboardModifiers mods = Qt::NoModifier, const QString& text = QString());
// Types `text` into the active window, a key a character; "\n" is the Return key.
void UserTypes(QWidget* w, const QString& text);
// Turns the mouse wheel by `notches` with the pointer over `w` (at `at`, else its centre): positive
// up, negative down. The window is not activated: the wheel needs no click.
void UserWheel(QWidget* w, int notches, std::optional<QPoint> at = std::nullopt);

// Frames handed to the trace, with their prefix and kind.
struct RecordingTrace : TraceSink {
    struct Entry {
        int kind;
        QString prefix;
        CanMsg msg;
    };
    std::vector<Entry> frames;
    void TraceCanMsg(int kind, const QString& prefix, const CanMsg& msg, double) override
    {
        frames.push_back({kind, prefix, msg});
    }
    void TraceText(int, const QString&) override {}
    std::vector<CanMsg> msgs() const
    {
        std::vector<CanMsg> out;
        for (const Entry& e : frames) out.push_back(e.msg);
        return out;
    }
};
