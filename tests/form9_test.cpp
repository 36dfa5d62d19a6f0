// The message screen window: its buttons, the panes' CR LF text, script and trace files and
// its settings block.

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QTimer>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QWheelEvent>
#include <functional>

#include "app/settings.h"
#include "fixture.h"
#include "trace/form9.h"
#include "app/form16.h"

namespace {

// Tests the message screen window, where pane 0 holds the script and pane 1 the trace. The fixture
// gives each test a temporary work folder and replaces the file dialogs: a test queues names in
// dialogs.fileNames, a menu action takes the next one, and an empty queue means the user
// cancelled. Messages to the user collect in dialogs.shown. Text is compared in CR LF form
// throughout, both in the panes and in the saved bytes. The window reads its settings when f9()
// first creates it, so a settings file has to be written before that call.
struct Form9Test : ProgramFixture {
    QTemporaryDir dir;
    void SetUp() override
    {
        ProgramFixture::SetUp();
        // The settings file lives in this folder, so it has to be set before a test calls f9() for
        // the first time.
        app->st.glbWorkDir = dir.path();
    }
    Form9& f9() { return app->forms.as<Form9>(9); }
    MsgPane& pane(int k) { return *f9().RichTextBox1_MsgBd[k]; }
    // The cast is unchecked and holds because pane 0 is the script pane; pane 1 is a TracePane.
    QPlainTextEdit* scriptEditor() { return static_cast<ScriptPane&>(pane(0)).editor(); }
    QString file(const QString& name) { return dir.filePath(name); }
    // Returns a marker text when the file can't be opened, so a missing file never compares equal
    // to an empty one.
    static QByteArray readBytes(const QString& path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
    }
    // Writes the bytes unchanged, since the file is not opened in text mode. A failed ASSERT here
    // leaves only this helper; the test itself runs on. The file is closed, and so flushed, when f
    // goes out of scope.
    static void writeBytes(const QString& path, const QByteArray& b)
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(b);
    }
};



} // namespace

TEST_F(Form9Test, ButtonCaptionsAndRequestTags)
{
    f9().show();
    // trace switch: off <-> on, any unknown caption becomes off
    f9().CmdScriptOnOff[0]->click();
    EXPECT_EQ(f9().CmdScriptOnOff[0]->text(), "Script_Is_Off");
    f9().CmdScriptOnOff[0]->click();
    EXPECT_EQ(f9().CmdScriptOnOff[0]->text(), "Script_Is_On");
    f9().CmdScriptOnOff[1]->setText("Failed");
    f9().CmdScriptOnOff[1]->click();
    EXPECT_EQ(f9().CmdScriptOnOff[1]->text(), "Script_Is_Off");

    // script button: start, ask to stop, give up the stop
    f9().CmdSendScript->click();
    EXPECT_EQ(f9().CmdSendScript->text(), "Stop Script");
    // The tag is the request that the rest of the program acts on; the caption is what the user
    // sees. They are checked together because one click changes both.
    EXPECT_EQ(Tag(f9().CmdSendScript), "Execute");
    f9().CmdSendScript->click();
    EXPECT_EQ(f9().CmdSendScript->text(), "Stopping");
    // A click while stopping drops the request altogether, and the next one starts afresh.
    f9().CmdSendScript->click();
    EXPECT_EQ(f9().CmdSendScript->text(), "Send Script");
    EXPECT_EQ(Tag(f9().CmdSendScript), "");
    f9().CmdSendScript->click();
    EXPECT_EQ(f9().CmdSendScript->text(), "Stop Script");
    EXPECT_EQ(Tag(f9().CmdSendScript), "Execute");

    // send buttons only leave a request; nothing goes on the bus inside the click
    openPort();
    // Discards what opening the port sent.
    takeSent();
    f9().CmdSendMsg[2]->click();
    EXPECT_EQ(Tag(f9().CmdSendMsg[2]), "Execute");
    EXPECT_EQ(Tag(f9().CmdSendMsg[0]), "");
    EXPECT_TRUE(takeSent().empty());

    // units of the message row
    ClickWidget(f9().LabelMsgUnits);
    EXPECT_EQ(f9().LabelMsgUnits->text(), "d");
    ClickWidget(f9().LabelMsgUnits);
    EXPECT_EQ(f9().LabelMsgUnits->text(), "h");

    // clearing one pane leaves the other
    pane(0).setText("rd 1000 00\r\n");
    pane(1).setText("'trace\r\n");
    f9().CmdClearScreen9MsgBd[1]->click();
    EXPECT_EQ(pane(1).text(), "");
    EXPECT_EQ(pane(0).text(), "rd 1000 00\r\n");
}

TEST_F(Form9Test, PaneTextsUseCrLfLineEnds)
{
    f9().show();
    // what the user types into the script pane reads back with CR LF
    TypeKeys(scriptEditor(), "rd 1000 00\nwait=5");
    EXPECT_EQ(pane(0).text(), "rd 1000 00\r\nwait=5");
    // 10 characters, 2 for the CR LF and 6 for the second line.
    EXPECT_EQ(pane(0).length(), 18);
    // The open last line is continued, with no line end put in between.
    pane(0).append(">> Id=0605\r\n");
    EXPECT_EQ(pane(0).text(), "rd 1000 00\r\nwait=5>> Id=0605\r\n");
    EXPECT_EQ(pane(0).length(), pane(0).text().size());

    // both panes keep texts of every shape, and count lengths in CR LF characters
    const QString texts[] = {"", "a", "a\r\n", "\r\n\r\n", "a\r\nb", "line 1\r\n'comment\r\n\r\nline 4\r\n", "caf\u00e9 \u20ac\r\n"};
    for (int k = 0; k < 2; ++k)
        for (const QString& t : texts) {
            pane(k).setText(t);
            EXPECT_EQ(pane(k).text(), t) << k << " " << t.toStdString();
            EXPECT_EQ(pane(k).length(), t.size()) << k << " " << t.toStdString();
        }

    // the trace pane continues an open last line and splits multi-line text
    TracePane& trace = static_cast<TracePane&>(pane(1));
    trace.clear();
    trace.append("<< first");
    trace.append(" half\r\n");
    trace.append("a\r\n'b\r\n'c");
    trace.append("\r\n");
    EXPECT_EQ(trace.text(), "<< first half\r\na\r\n'b\r\n'c\r\n");
    // The closing line end finishes the fourth line and does not count as a fifth, empty one.
    EXPECT_EQ(trace.view()->lineCount(), 4);
    EXPECT_EQ(trace.view()->line(3), "'c");
    // lone CR or LF from elsewhere become line ends
    trace.setText("x\ny\rz");
    // No line end is added after the z.
    EXPECT_EQ(trace.text(), "x\r\ny\r\nz");
}

TEST_F(Form9Test, TracePaneFollowsTheNewestLine)
{
    f9().show();
    LogView* view = static_cast<TracePane&>(pane(1)).view();
    for (int i = 0; i < 500; ++i) link().TraceText(1, QStringLiteral("line %1").arg(i));
    // More than 0 proves that the 500 lines do not fit in the view, so the pane must have
    // scrolled.
    const qint64 first = view->firstVisibleLine();
    EXPECT_GT(first, 0);
    EXPECT_GE(first + view->visibleLineCount(), 500);
    // The selected text joins lines with a bare LF, unlike the pane's own text.
    view->selectAll();
    EXPECT_TRUE(view->selectedText().endsWith("line 498\nline 499"));
}

TEST_F(Form9Test, TracePaneBringsTheNewestLineBackAfterTheUserScrolledUp)
{
    f9().show();
    LogView* view = static_cast<TracePane&>(pane(1)).view();
    for (int i = 0; i < 500; ++i) link().TraceText(1, QStringLiteral("line %1").arg(i));
    ASSERT_GT(view->firstVisibleLine(), 0);
    // Each case is a different way for the user to leave the end of the trace; the same checks
    // follow both.
    struct Case {
        const char* name;
        std::function<void()> scrollUp;
    };
    const Case cases[] = {
        {"Ctrl+Home", [&] {
             QKeyEvent press(QEvent::KeyPress, Qt::Key_Home, Qt::ControlModifier);
             QApplication::sendEvent(view, &press);
         }},
        {"mouse wheel", [&] {
             // One wheel notch is 120 units, so this is 20 notches upwards. The event goes to the
             // viewport, which is where a scroll area receives wheel input.
             const QPointF at(10, 10);
             QWheelEvent wheel(at, view->viewport()->mapToGlobal(at), QPoint(), QPoint(0, 120 * 20), Qt::NoButton,
                               Qt::NoModifier, Qt::NoScrollPhase, false);
             QApplication::sendEvent(view->viewport(), &wheel);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Taken anew for each case, as earlier cases have added lines.
        const qint64 bottom = view->firstVisibleLine();
        c.scrollUp();
        ASSERT_LT(view->firstVisibleLine(), bottom); // the user is reading older lines
        link().TraceText(1, QStringLiteral("newest"));
        const qint64 first = view->firstVisibleLine();
        // The last line is in view when the first visible line plus the number of visible lines
        // reaches the line count.
        EXPECT_GE(first + view->visibleLineCount(), view->lineCount());
        EXPECT_LE(first, view->lineCount() - 1);
        // text that continues the last line brings it back into view as well
        c.scrollUp();
        // Confirms that the second scroll left the end again, or the checks after it would pass
        // without any scrolling back.
        ASSERT_LT(view->firstVisibleLine(), view->lineCount() - view->visibleLineCount());
        // Two appends build one line, so the second one extends a line that already exists.
        pane(1).append("<< open");
        pane(1).append(" line\r\n");
        EXPECT_GE(view->firstVisibleLine() + view->visibleLineCount(), view->lineCount());
    }
}

TEST_F(Form9Test, LineEndsAppendedAloneToTheTracePane)
{
    TracePane& trace = static_cast<TracePane&>(pane(1));
    struct Case {
        QString before, appended, after;
        qint64 lines;
    };
    // A line end closes an open line or, if none is open, adds an empty one: "a" plus LF is still
    // one line, while "a" CR LF plus LF is two. CR, LF and CR LF each count as one end, and two
    // LFs add two lines.
    const Case cases[] = {
        {"", "\n", "\r\n", 1},
        {"a\r\n", "\n", "a\r\n\r\n", 2},
        {"a", "\n", "a\r\n", 1},
        {"a\r\n", "\r", "a\r\n\r\n", 2},
        {"a\r\n", "\r\n", "a\r\n\r\n", 2},
        {"a\r\n", "\n\n", "a\r\n\r\n\r\n", 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.before.toStdString() + " + " + c.appended.toStdString());
        trace.setText(c.before);
        trace.append(c.appended);
        EXPECT_EQ(trace.text(), c.after);
        EXPECT_EQ(trace.length(), c.after.size());
        EXPECT_EQ(trace.view()->lineCount(), c.lines);
        // A stored line must hold its text only; a line feed kept inside would leave the count
        // right but the display wrong.
        for (qint64 i = 0; i < trace.view()->lineCount(); ++i) EXPECT_FALSE(trace.view()->line(i).contains(u'\n')) << i;
        // the next line starts on a line of its own
        trace.append("next\r\n");
        EXPECT_EQ(trace.text(), c.after + "next\r\n");
    }
}

TEST_F(Form9Test, SaveAndReopenScript)
{
    f9().show();
    // The editor gets bare LF from the keys, and the file must have CR LF.
    TypeKeys(scriptEditor(), "'my script\ndelay=5\n>> id=0605, data= 40 00 10 00 00 00 00 00\n\nstop\n");
    const QString path = file("test.scp");
    // Queued before the menu action, because the dialog is answered inside trigger.
    dialogs.fileNames.push_back(path);
    f9().mnuSaveScriptToFile->trigger();
    EXPECT_EQ(readBytes(path), "'my script\r\ndelay=5\r\n>> id=0605, data= 40 00 10 00 00 00 00 00\r\n\r\nstop\r\n");
    EXPECT_EQ(f9().TextScriptFilePathName[0]->text(), path);

    // Emptied so that the text checked next can only have come from the file.
    f9().CmdClearScreen9MsgBd[0]->click();
    dialogs.fileNames.push_back(path);
    f9().mnuOpenAndLoadScriptFile->trigger();
    EXPECT_EQ(pane(0).text(), "'my script\r\ndelay=5\r\n>> id=0605, data= 40 00 10 00 00 00 00 00\r\n\r\nstop\r\n");

    // saved again unchanged: the same bytes
    dialogs.fileNames.push_back(path);
    f9().mnuSaveScriptToFile->trigger();
    EXPECT_EQ(readBytes(path), "'my script\r\ndelay=5\r\n>> id=0605, data= 40 00 10 00 00 00 00 00\r\n\r\nstop\r\n");
    // Neither saving nor loading reported anything to the user.
    EXPECT_TRUE(dialogs.shown.isEmpty());
}

TEST_F(Form9Test, SavedFilesEndWithExactlyOneLineEnd)
{
    f9().show();
    struct Case {
        const char* pane;
        const char* file;
    };
    // A missing last line end is added and an existing one is not doubled, so an empty pane
    // becomes a file of one CR LF. Blank lines at the end are the user's and stay.
    const Case cases[] = {
        {"a\r\nb", "a\r\nb\r\n"}, {"a\r\nb\r\n", "a\r\nb\r\n"}, {"", "\r\n"}, {"a\r\n\r\n", "a\r\n\r\n"},
    };
    const QString path = file("end.scp");
    for (const Case& c : cases) {
        pane(0).setText(c.pane);
        dialogs.fileNames.push_back(path);
        f9().mnuSaveScriptToFile->trigger();
        EXPECT_EQ(readBytes(path), QByteArray(c.file)) << c.pane;
    }
    // a script file whose last line has no line end, or uses bare LF, opens with CR LF lines
    writeBytes(file("lf.scp"), "rd 1000 00\nwait=5\r\nstop");
    dialogs.fileNames.push_back(file("lf.scp"));
    f9().mnuOpenAndLoadScriptFile->trigger();
    EXPECT_EQ(pane(0).text(), "rd 1000 00\r\nwait=5\r\nstop\r\n");
}

TEST_F(Form9Test, TraceSavedAsPlainText)
{
    f9().show();
    // Id C1h is 80h plus node 41h, a CANopen emergency message. Its first two bytes, low byte
    // first, are error code 8110h, CAN overrun. The third, the error register 11h, has bits 0 and
    // 4 set, which give the general and communication lines. 3.5 is the time, printed as
    // 00003.500.
    link().TraceCanMsg(1, "<< ", makeCanMsg(0xC1, 8, {0x10, 0x81, 0x11, 0, 0, 0x10, 0, 0}), 3.5);
    // The .rtf name is kept as chosen, and the content is plain text all the same.
    const QString path = file("trace.rtf");
    dialogs.fileNames.push_back(path);
    f9().mnuSaveTraceScript->trigger();
    EXPECT_EQ(readBytes(path), "<< 00003.500,  Id=00C1, Rtr=00, Data= 10 81 11 00 00 10 00 00    'CAN_Overrun\r\n"
                               "'General_error\r\n'Communication\r\n'kCdrvBusOff\r\n");
    EXPECT_EQ(f9().TextScriptFilePathName[1]->text(), path);
    // a name typed without an extension gets ".txt"
    dialogs.fileNames.push_back(file("plain"));
    f9().mnuSaveTraceScript->trigger();
    EXPECT_TRUE(QFile::exists(file("plain.txt")));
    EXPECT_EQ(f9().TextScriptFilePathName[1]->text(), file("plain.txt"));
}

// The program's own save dialog, answered by the user's keys: the file is the name the dialog
// proposed or the user typed, whatever filter is preselected.
TEST_F(Form9Test, SaveDialogKeepsTheNameAsProposedOrTyped)
{
    const QString filters = "All Files (*.*);;TXT Files (*.txt);;RTF Files (*.rtf)";
    struct Case {
        const char* name;
        const char* proposed; // the file name part of the start
        const char* typed;    // nullptr: Enter on the proposal
        const char* chosen;
    } const cases[] = {
        {"proposed .txt, RTF preselected", "t1.txt", nullptr, "t1.txt"},
        {"typed .txt, RTF preselected", "", "t1.txt", "t1.txt"},
        {"typed over a proposal", "old.rtf", "t2.txt", "t2.txt"},
        {"typed without extension", "", "t3", "t3"}, // the caller adds its default
        {"proposed .rtf", "t4.rtf", nullptr, "t4.rtf"},
    };
    QtDialogs real;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QString shown, typedText;
        bool answered = false;
        // The user answers once the dialog stands open.
        std::function<void()> answer = [&] {
            QFileDialog* d = nullptr;
            // The dialog is created inside SaveFileName and no pointer to it comes out, so it is
            // looked for among the visible top-level windows.
            for (QWidget* w : QApplication::topLevelWidgets())
                if (auto* f = qobject_cast<QFileDialog*>(w); f && f->isVisible()) d = f;
            // Not open yet: try again on the next round of the event loop.
            if (!d) return QTimer::singleShot(0, answer);
            auto* name = d->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
            // This field exists in Qt's own dialog but not in a platform dialog. Closing here
            // leaves answered false, so the test fails instead of hanging.
            if (!name) return d->reject();
            answered = true;
            shown = name->text();
            if (c.typed) {
                name->selectAll(); // typing replaces the proposal
                TypeKeys(name, QString::fromLatin1(c.typed));
                // Saved before Enter, so that a change made while typing, such as a completion, is
                // told apart from one made on accepting.
                typedText = name->text();
            }
            PressEnter(name);
            // A dialog left open would block SaveFileName forever; rejecting it turns that into a
            // failed comparison.
            if (d->isVisible()) d->reject(); // Enter did not take the name
        };
        // Must be scheduled before the call below, which does not return until the answer has been
        // given.
        QTimer::singleShot(0, answer);
        // The RTF filter is preselected in each case, so a dialog that forced the filter's
        // extension would change t1.txt or t3.
        const QString got = real.SaveFileName(nullptr, "Save As", dir.path() + "/" + c.proposed, filters, "RTF Files (*.rtf)");
        ASSERT_TRUE(answered);
        if (c.typed) {
            EXPECT_EQ(typedText, QString::fromLatin1(c.typed));
        }
        if (!c.typed) {
            EXPECT_EQ(shown, QString::fromLatin1(c.proposed)) << "the proposal is shown as it is";
        }
        EXPECT_EQ(got, file(QString::fromLatin1(c.chosen)));
    }
}

TEST_F(Form9Test, FileDialogStartsAtThePathBoxWithItsKindOfFilePreselected)
{
    f9().show();
    // With an empty path box the dialog starts in the current directory, not in the work folder.
    const QString here = QDir::currentPath() + QDir::separator();
    const QString scpFilters = "All Files (*.*);;TXT Files (*.txt);;SCP Files (*.scp)";
    const QString rtfFilters = "All Files (*.*);;TXT Files (*.txt);;RTF Files (*.rtf)";
    struct Case {
        const char* name;
        // Names the menu action as a member, so the table needs no window; f9() is joined to it
        // when it is triggered.
        QAction* Form9::*menu;
        int box;
        QString pathBox;
        bool save;
        QString directory, fileName, filters, selected;
    };
    // The path is split after its last separator, slash or backslash, and the folder keeps that
    // separator. The preselected filter follows the menu, not the file: bus.txt still gets the RTF
    // filter.
    const Case cases[] = {
        {"open script, empty box", &Form9::mnuOpenAndLoadScriptFile, 0, "", false, here, "", scpFilters, "SCP Files (*.scp)"},
        {"save script, empty box", &Form9::mnuSaveScriptToFile, 0, "", true, here, "", scpFilters, "SCP Files (*.scp)"},
        {"save trace, empty box", &Form9::mnuSaveTraceScript, 1, "", true, here, "", rtfFilters, "RTF Files (*.rtf)"},
        {"open script, last script", &Form9::mnuOpenAndLoadScriptFile, 0, "/data/scripts/run.scp", false, "/data/scripts/",
         "run.scp", scpFilters, "SCP Files (*.scp)"},
        {"save trace, last trace", &Form9::mnuSaveTraceScript, 1, "/data/traces/bus.txt", true, "/data/traces/", "bus.txt",
         rtfFilters, "RTF Files (*.rtf)"},
        {"save script, folder written with backslashes", &Form9::mnuSaveScriptToFile, 0, "D:\\scripts\\a.scp", true,
         "D:\\scripts\\", "a.scp", scpFilters, "SCP Files (*.scp)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        f9().TextScriptFilePathName[c.box]->setText(c.pathBox);
        // Leaves exactly one recorded dialog for each case.
        dialogs.fileDialogs.clear();
        (f9().*c.menu)->trigger(); // cancelled: nothing queued
        ASSERT_EQ(dialogs.fileDialogs.size(), 1u);
        const auto& d = dialogs.fileDialogs[0];
        EXPECT_EQ(d.save, c.save);
        EXPECT_EQ(d.directory, c.directory);
        EXPECT_EQ(d.fileName, c.fileName);
        EXPECT_EQ(d.filter, c.filters);
        EXPECT_EQ(d.selectedFilter, c.selected);
        // A cancelled dialog must not touch the path box either.
        EXPECT_EQ(f9().TextScriptFilePathName[c.box]->text(), c.pathBox);
    }
}

TEST_F(Form9Test, CancelledDialogChangesNothing)
{
    f9().show();
    pane(0).setText("keep\r\n");
    f9().TextScriptFilePathName[0]->setText("/somewhere/old.scp");
    f9().mnuOpenAndLoadScriptFile->trigger(); // no file name queued: cancelled
    f9().mnuSaveScriptToFile->trigger();
    EXPECT_EQ(pane(0).text(), "keep\r\n");
    EXPECT_EQ(f9().TextScriptFilePathName[0]->text(), "/somewhere/old.scp");
    EXPECT_TRUE(dialogs.shown.isEmpty());
}

TEST_F(Form9Test, FailedSaveKeepsTheEarlierFile)
{
    f9().show();
    const QString path = file("keep.scp");
    writeBytes(path, "old script\r\n");
    f9().TextScriptFilePathName[0]->setText("/before.scp");
    // 200 lines of 12 characters make 2400 bytes, far beyond the 64 that can be written.
    pane(0).setText(QString("rd 1000 00\r\n").repeated(200));
    {
        // Kept in a block of its own, so that the limit is lifted before the test goes on with its
        // own file work.
        FileSizeLimit limit(64); // the disk "fills up" after 64 bytes
        dialogs.fileNames.push_back(path);
        f9().mnuSaveScriptToFile->trigger();
    }
    EXPECT_EQ(readBytes(path), "old script\r\n");
    // The path box takes the new name only after a save that worked.
    EXPECT_EQ(f9().TextScriptFilePathName[0]->text(), "/before.scp");
    ASSERT_EQ(dialogs.shown.size(), 1);
    // The message has to say what failed and, below, for which file.
    EXPECT_TRUE(dialogs.shown[0].contains("Cannot write the file")) << dialogs.shown[0].toStdString();
    EXPECT_TRUE(dialogs.shown[0].contains(path));
    // no temporary file is left behind
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"keep.scp"});
}

TEST_F(Form9Test, UnreadableScriptGivesAMessageAndKeepsThePane)
{
    f9().show();
    pane(0).setText("keep\r\n");
    const QString missing = file("missing.scp");
    dialogs.fileNames.push_back(missing);
    f9().mnuOpenAndLoadScriptFile->trigger();
    EXPECT_EQ(pane(0).text(), "keep\r\n");
    // Unlike a failed save, a failed open does leave the chosen name in the path box.
    EXPECT_EQ(f9().TextScriptFilePathName[0]->text(), missing);
    ASSERT_EQ(dialogs.shown.size(), 1);
    EXPECT_TRUE(dialogs.shown[0].contains("Cannot open the script file " + missing)) << dialogs.shown[0].toStdString();
}

TEST_F(Form9Test, SettingsBlockSurvivesARestart)
{
    // The file has to exist before the first f9() call, which creates the window and reads its
    // block.
    const QString ini = settings::FilePath(dir.path());
    writeBytes(ini, "[Start]Form1\r\nLeft=0\r\nTop=0\r\nNodeId=41\r\nNodeBaud=0\r\n[End]Form1\r\n\r\n"
                    "[Start]Form9\r\nLeft=1500\r\nTop=750\r\nPgmText0=/data/a, b/x.scp\r\nPgmText1=/data/t.rtf\r\n"
                    "Other=1\r\n[End]Form9\r\n\r\n[Start]Form20\r\nX=1\r\n[End]Form20\r\n\r\n");
    // Settings are in twips, 15 to a pixel: 1500 and 750 give 100 and 50.
    EXPECT_EQ(f9().pos(), QPoint(100, 50));
    EXPECT_EQ(f9().TextScriptFilePathName[0]->text(), "/data/a, b/x.scp"); // whole line, comma and all
    EXPECT_EQ(f9().TextScriptFilePathName[1]->text(), "/data/t.rtf");

    f9().show();
    f9().move(200, 100);
    f9().TextScriptFilePathName[1]->setText("/data/new.rtf");
    // Closing writes the settings file, and it has to come after the move and the new path.
    f9().close();
    EXPECT_FALSE(f9().isVisible());
    EXPECT_TRUE(app->forms.exists(9)); // closing only hides
    const QByteArray written = readBytes(ini);
    // The block of another window passes through byte for byte.
    EXPECT_TRUE(written.startsWith("[Start]Form1\r\nLeft=0\r\nTop=0\r\nNodeId=41\r\nNodeBaud=0\r\n[End]Form1\r\n\r\n"));
    // The window writes its own fixed set of keys, so the line Other=1 is gone; 200 x 15 gives
    // 3000.
    EXPECT_TRUE(written.contains("[Start]Form9\r\nLeft=3000\r\nTop=1500\r\nPgmText0=/data/a, b/x.scp\r\n"
                                 "PgmText1=/data/new.rtf\r\n[End]Form9\r\n\r\n"));
    // A block for window number 20 is not carried over.
    EXPECT_FALSE(written.contains("Form20"));

    // The old program is destroyed before a new one is built on the same bus, clock and dialogs,
    // as a restart would do it.
    app.reset();
    app = MakeProgram(bus, clock, pump, dialogs);
    // The new program has fresh state, so the folder from SetUp has to be set again before f9()
    // loads anything.
    app->st.glbWorkDir = dir.path();
    EXPECT_EQ(f9().pos(), QPoint(200, 100));
    EXPECT_EQ(f9().TextScriptFilePathName[1]->text(), "/data/new.rtf");
}

TEST_F(Form9Test, CloseKeepsTheBlocksOfWindowsBeforeAndAfterItsOwn)
{
    const QString ini = settings::FilePath(dir.path());
    // The blocks stand in the order 10, 9, 3 so that the sorting on writing shows.
    writeBytes(ini, "[Start]Form10\r\nA=10\r\n[End]Form10\r\n\r\n"
                    "[Start]Form9\r\nLeft=0\r\nTop=0\r\nPgmText0=\r\nPgmText1=\r\n[End]Form9\r\n\r\n"
                    "[Start]Form3\r\nLeft=30\r\nFolder=C:\\fw, 2\r\n[End]Form3\r\n\r\n");
    f9().show();
    f9().move(100, 50);
    f9().TextScriptFilePathName[0]->setText("/s/a.scp");
    f9().close();
    // The file is written anew in window order from 1 to 14. A window without a block leaves a
    // single CR LF, so windows 1 and 2 give two of them and 4 to 8 give five. Blocks of windows
    // that were never opened here, 3 and 10, come back unchanged, backslash and comma included.
    EXPECT_EQ(readBytes(ini), QByteArray("\r\n\r\n"                                                   // windows 1, 2
                                         "[Start]Form3\r\nLeft=30\r\nFolder=C:\\fw, 2\r\n[End]Form3\r\n\r\n"
                                         "\r\n\r\n\r\n\r\n\r\n"                                   // windows 4..8
                                         "[Start]Form9\r\nLeft=1500\r\nTop=750\r\nPgmText0=/s/a.scp\r\nPgmText1=\r\n"
                                         "[End]Form9\r\n\r\n"
                                         "[Start]Form10\r\nA=10\r\n[End]Form10\r\n\r\n"
                                         "\r\n\r\n\r\n\r\n"));                                      // windows 11..14
}

TEST_F(Form9Test, NoSettingsFileKeepsDefaults)
{
    EXPECT_EQ(f9().TextScriptFilePathName[0]->text(), "");
    EXPECT_EQ(f9().TraceCount[0]->text(), "Text1");
    EXPECT_EQ(f9().CmdScriptOnOff[0]->text(), "Script_Is_On");
    // A missing settings file is a normal first start and gives no message.
    EXPECT_TRUE(dialogs.shown.isEmpty());
}

TEST_F(Form9Test, ResizeLaysOutThePanes)
{
    f9().show();
    // At 15 twips to a pixel, 1000 pixels are the 15000 twips used below.
    f9().resize(1000, 600); // 15000 x 9000 twips
    // P = 15000 / 2 - 700 = 6800 twips
    EXPECT_EQ(pane(0).width(), 6680 / 15);
    EXPECT_EQ(pane(1).x(), 6800 / 15);
    EXPECT_EQ(pane(1).width(), 8000 / 15);
    EXPECT_EQ(f9().CmdScriptOnOff[1]->x(), 6800 / 15);
    // both panes get the same height, and the controls below keep their order
    EXPECT_EQ(pane(0).height(), pane(1).height());
    EXPECT_LT(f9().TextScriptFilePathName[0]->y(), f9().Label1[0]->y());
    EXPECT_LT(f9().Label1[0]->y(), f9().TextTxMisc[0]->y());
    EXPECT_LT(f9().TextTxMisc[0]->y(), f9().TextScriptFilePathName[1]->y());
    // a taller window: the panes grow and the controls below move down by as much
    const int rowY = f9().TextTxMisc[0]->y();
    const int paneH = pane(0).height();
    f9().resize(1000, 700);
    EXPECT_EQ(f9().TextTxMisc[0]->y() - rowY, 100);
    EXPECT_EQ(pane(0).height() - paneH, 100);
}

TEST_F(Form9Test, HelpTextsGoToTheHelpWindow)
{
    f9().show();
    // The help text for the read and write codes opens from a label, while the script help comes
    // from the menu.
    ClickWidget(f9().CmdHelp_RdWr);
    // The same window serves both texts, so this reference stays good for the second half.
    Form16& help = app->forms.as<Form16>(16);
    ASSERT_TRUE(help.isVisible());
    QString shown = help.helpText();
    EXPECT_TRUE(shown.startsWith("\r\nSDO Read Codes:\r\n====="));
    EXPECT_TRUE(shown.endsWith("             Reply\r\n" + QString(77, u'-')));
    // Together with the start and the end, the number of line ends guards the long text without
    // repeating it here.
    EXPECT_EQ(shown.count("\r\n"), 30);
    // The window is sized to its text, in twips, so the second text must also change the size.
    EXPECT_EQ(help.outerWidthTwips(), 8595);
    EXPECT_EQ(help.outerHeightTwips(), 7290);
    f9().mnuHelp->trigger();
    // Read again, as shown is a copy; the new text has to replace the old one and not follow it.
    shown = help.helpText();
    EXPECT_TRUE(shown.startsWith("Script Commands \r\ndelay=d    'delay d milliseconds,\r\n"));
    EXPECT_TRUE(shown.endsWith("wr1000h00=d or nnnnh[, wl=1 or 2 or 4]\r\n"));
    EXPECT_EQ(help.outerWidthTwips(), 7080);
    EXPECT_EQ(help.outerHeightTwips(), 6375);
}
