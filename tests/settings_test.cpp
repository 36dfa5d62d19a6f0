// The settings file: the main window's block survives a restart, other windows' blocks survive
// the main window's rewrite, and a file that cannot be read or written is left alone.
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <random>

#include "app/settings.h"
#include "link/textconv.h"
#include "fixture.h"
#include "trace/form9.h"
#include "upgrade/form3.h"

namespace {

QByteArray Crlf(const QStringList& lines)
{
    QByteArray out;
    for (const QString& l : lines) out += l.toLatin1() + "\r\n";
    return out;
}

QByteArray ReadAll(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return QByteArray("<unreadable>");
    return f.readAll();
}

void WriteAll(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

TEST(SettingsFolder, WorkingDirectoryRule)
{
    struct Case {
        const char* cwd;
        const char* folder;
    } cases[] = {
        {"E:\\work", "C:\\temp"},          // another drive
        {"D:\\tools\\vantor", "D:\\tools\\vantor"},
        {"C:\\x", "C:\\x"},
        {"c:\\x", "C:\\temp"},             // the drive test is case-sensitive
        {"/home/user/run", "/home/user/run"}, // not a drive-letter path: the working directory
    };
    for (const auto& c : cases) EXPECT_EQ(settings::WorkDirFor(QString::fromLatin1(c.cwd)), QString::fromLatin1(c.folder)) << c.cwd;
    EXPECT_EQ(settings::FilePath(QStringLiteral("D:\\tools")), QStringLiteral("D:\\tools\\VIZizadezez.ini"));
    EXPECT_EQ(settings::FilePath(QStringLiteral("/home/u")), QStringLiteral("/home/u/VIZizadezez.ini"));
}

struct SettingsTest : ProgramFixture {
    QTemporaryDir dir;
    QString path() const { return dir.path() + QStringLiteral("/VIZizadezez.ini"); }

    // A fresh program on the same bus, as after a restart; its settings folder is the test's.
    Form1& restart(const QString& folder)
    {
        app.reset();
        app = MakeProgram(bus, clock, pump, dialogs);
        app->st.glbWorkDir = folder;
        return app->form1();
    }
    Form1& restart() { return restart(dir.path()); }
    void closeMainWindow()
    {
        f1().show();
        f1().close();
    }
};

TEST_F(SettingsTest, MainWindowBlockSurvivesRestart)
{
    Form1& w = restart();
    EXPECT_EQ(w.Text1_NodeId->text(), QStringLiteral("41")); // no file: design value
    openPort();
    w.move(20, 10);
    w.Text1_NodeId->setText(QStringLiteral("7F"));
    w.ListBox1_BaudSelect->setCurrentRow(3);
    closeMainWindow();

    EXPECT_FALSE(w.isVisible());
    EXPECT_TRUE(w.Label2->text().startsWith(QStringLiteral("Closed, ")));
    EXPECT_FALSE(bus.isOpen());
    EXPECT_EQ(w.cmdBackground->text(), QStringLiteral("Background is Off"));
    // No file before: the block alone.
    QStringList expected = {"[Start]Form1", "Left=300", "Top=150", "NodeId=7F", "NodeBaud=3", "[End]Form1", ""};
    EXPECT_EQ(ReadAll(path()), Crlf(expected));

    Form1& again = restart();
    EXPECT_EQ(again.x(), 20);
    EXPECT_EQ(again.y(), 10);
    EXPECT_EQ(again.Text1_NodeId->text(), QStringLiteral("7F"));
    EXPECT_EQ(again.ListBox1_BaudSelect->currentRow(), 3);
    // From then on the file is there: each rewrite adds an empty line for every other window
    // number, and a second rewrite gives the same bytes as the first.
    closeMainWindow();
    for (int k = 2; k <= 14; ++k) expected << "";
    EXPECT_EQ(ReadAll(path()), Crlf(expected));
    Form1& third = restart();
    closeMainWindow();
    EXPECT_EQ(ReadAll(path()), Crlf(expected));
    EXPECT_EQ(third.Text1_NodeId->text(), QStringLiteral("7F"));
}

TEST_F(SettingsTest, OtherWindowsBlocksAreKeptInWindowOrder)
{
    WriteAll(path(), Crlf({"stray line", "[Start]Form9", "Left=1", "Font=Courier, 10", "[End]Form9", "",
                           "[Start]Form20", "X=1", "[End]Form20", "[Start]Form1", "Left=0", "[End]Form1",
                           "[Start]Form3", "PgmList=a.qrx", "[End]Form3", "[Start]Form10", "Top=5", "[End]Form10"}));
    restart();
    f1().move(2, 4);
    f1().ListBox1_BaudSelect->setCurrentRow(2);
    closeMainWindow();

    const QStringList main = {"[Start]Form1", "Left=30", "Top=60", "NodeId=41", "NodeBaud=2", "[End]Form1", ""};
    QStringList expected = main;
    expected << "";                                                  // window 2
    expected << "[Start]Form3" << "PgmList=a.qrx" << "[End]Form3" << "";
    for (int k = 4; k <= 8; ++k) expected << "";
    expected << "[Start]Form9" << "Left=1" << "Font=Courier, 10" << "[End]Form9" << "";
    expected << "[Start]Form10" << "Top=5" << "[End]Form10" << "";     // window 10's own block, not window 1's
    for (int k = 11; k <= 14; ++k) expected << "";
    const QByteArray first = ReadAll(path());
    EXPECT_EQ(first.toStdString(), Crlf(expected).toStdString());

    // The next run reads its block back, and its rewrite drops the empty lines again: the file
    // does not grow from close to close.
    restart();
    closeMainWindow();
    EXPECT_EQ(ReadAll(path()).toStdString(), first.toStdString());
}

TEST_F(SettingsTest, UpgradeWindowKeepsItsFilesAndPlace)
{
    WriteAll(path(), Crlf({"[Start]Form1", "Left=0", "[End]Form1", "", "[Start]Form3", "Left=150", "Top=300",
                           "PgmList=C:\\fw\\a,1.qrx", "PgmList=b.kvt", "PgmText=b.kvt", "[End]Form3", "",
                           "[Start]Form9", "Left=1", "[End]Form9", ""}));
    restart();
    Form3& f3 = app->forms.as<Form3>(3);
    ASSERT_EQ(f3.Combo1PgmFile->count(), 2);
    EXPECT_EQ(f3.Combo1PgmFile->itemText(0), QStringLiteral("C:\\fw\\a,1.qrx")); // a comma stays in the name
    EXPECT_EQ(f3.Combo1PgmFile->currentText(), QStringLiteral("b.kvt"));
    EXPECT_EQ(f3.pos(), QPoint(10, 20));

    f3.show();
    f3.Combo1PgmFile->setEditText(QStringLiteral("c.qrx"));
    f3.close();
    EXPECT_FALSE(f3.isVisible());
    QStringList expected = {"[Start]Form1", "Left=0", "[End]Form1", "", ""};
    expected << "[Start]Form3" << "Left=150" << "Top=300" << "PgmList=C:\\fw\\a,1.qrx" << "PgmList=b.kvt"
             << "PgmText=c.qrx" << "[End]Form3" << "";
    for (int k = 4; k <= 8; ++k) expected << "";
    expected << "[Start]Form9" << "Left=1" << "[End]Form9" << "";
    for (int k = 10; k <= 14; ++k) expected << "";
    EXPECT_EQ(ReadAll(path()).toStdString(), Crlf(expected).toStdString());
    EXPECT_TRUE(app->forms.exists(3)) << "hidden, not destroyed";
}

TEST_F(SettingsTest, LongFileKeepsEveryBlock)
{
    QStringList lines = {"[Start]Form9"};
    for (int i = 0; i < 150; ++i) lines << QStringLiteral("Script%1=line %1").arg(i);
    lines << "[End]Form9";
    WriteAll(path(), Crlf(lines));
    restart();
    closeMainWindow();
    const QByteArray after = ReadAll(path());
    EXPECT_TRUE(after.contains(Crlf(lines))) << "the message screen's block was lost";
    EXPECT_TRUE(after.startsWith("[Start]Form1\r\n"));
}

TEST_F(SettingsTest, LoadingAppliesKeysUntilAValueIsRefused)
{
    struct Case {
        const char* name;
        QStringList block;
        int left, top;
        const char* nodeId;
        int baud;
    } cases[] = {
        {"negative positions and baud become 0", {"Left=-300", "Top=-15", "NodeBaud=-1"}, 0, 0, "41", 0},
        {"item ends at a comma; the rest ends the reading", {"NodeId=7F,3", "NodeBaud=5"}, 0, 0, "7F", -1},
        {"baud beyond the list stops the reading", {"Left=150", "NodeBaud=12", "NodeId=22"}, 10, 0, "41", -1},
        {"unknown keys are ignored", {"Colour=red", "Top=45", "NodeId=10"}, 0, 3, "10", -1},
        {"an empty line ends the block", {"Left=150", "", "NodeId=22"}, 10, 0, "41", -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QStringList lines = {"[Start]Form3", "Left=999", "[End]Form3", "[Start]Form1"};
        lines << c.block << "[End]Form1";
        WriteAll(path(), Crlf(lines));
        Form1& w = restart();
        EXPECT_EQ(w.x(), c.left);
        EXPECT_EQ(w.y(), c.top);
        EXPECT_EQ(w.Text1_NodeId->text(), QString::fromLatin1(c.nodeId));
        EXPECT_EQ(w.ListBox1_BaudSelect->currentRow(), c.baud);
    }

    // A file without the main window's block changes nothing.
    WriteAll(path(), Crlf({"[Start]Form9", "NodeId=55", "[End]Form9"}));
    EXPECT_EQ(restart().Text1_NodeId->text(), QStringLiteral("41"));
}

TEST_F(SettingsTest, FileThatCannotBeWrittenIsLeftAsItWas)
{
    // A folder that does not exist: nothing is written, and the window still closes.
    const QString missing = dir.path() + QStringLiteral("/no/such/folder");
    Form1& w = restart(missing);
    closeMainWindow();
    EXPECT_FALSE(w.isVisible());
    EXPECT_FALSE(QFile::exists(missing + QStringLiteral("/VIZizadezez.ini")));

    // A settings path that cannot be read (a folder of that name) stays as it is.
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("VIZizadezez.ini")));
    restart();
    closeMainWindow();
    EXPECT_TRUE(QFileInfo(path()).isDir());
}

TEST_F(SettingsTest, FailedWriteKeepsTheOldFile)
{
    const QByteArray old = Crlf({"[Start]Form9", "Left=1", "[End]Form9", ""});
    WriteAll(path(), old);
    restart();
    {
        FileSizeLimit full(16); // the new file cannot be written whole
        closeMainWindow();
    }
    EXPECT_EQ(ReadAll(path()), old);
    EXPECT_FALSE(f1().isVisible()); // the window still closes
}

TEST(SettingsFile, WithNoFileYetEachWindowWritesItsOwnBlockAlone)
{
    // A file without a single line (zero bytes) counts as no file: it does not grow empty lines
    // for the other window numbers.
    for (bool emptyFileThere : {false, true}) {
        for (int own : {1, 3, 9}) {
            QTemporaryDir dir;
            const QString path = settings::FilePath(dir.path());
            if (emptyFileThere) WriteAll(path, QByteArray());
            ASSERT_TRUE(settings::RewriteSettings(path, own, {QStringLiteral("Left=1")}, 1, 14));
            const QString n = QString::number(own);
            EXPECT_EQ(ReadAll(path), Crlf({"[Start]Form" + n, "Left=1", "[End]Form" + n, ""}))
                << own << (emptyFileThere ? " over an empty file" : " with no file");
        }
    }
}

TEST_F(SettingsTest, EmptyFileGetsTheMainWindowBlockAlone)
{
    WriteAll(path(), QByteArray());
    Form1& w = restart();
    w.Text1_NodeId->setText(QStringLiteral("7F"));
    w.move(20, 10);
    closeMainWindow();
    const QByteArray written = ReadAll(path());
    EXPECT_TRUE(written.startsWith("[Start]Form1\r\n")) << written.constData();
    EXPECT_TRUE(written.endsWith("[End]Form1\r\n\r\n")) << written.constData();
    EXPECT_FALSE(written.contains("\r\n\r\n\r\n")) << written.constData();
}

TEST(SettingsFile, TextsBeyondEightBitCharactersSurviveARewrite)
{
    QTemporaryDir dir;
    const QString path = settings::FilePath(dir.path());
    const QString script = QStringLiteral("/home/\u0141ukasz/a.scp");
    ASSERT_TRUE(settings::RewriteSettings(path, 9, {QStringLiteral("PgmText0=") + script}, 1, 14));
    ASSERT_TRUE(settings::RewriteSettings(path, 1, {QStringLiteral("NodeId=41")}, 1, 14));
    const auto items = settings::ReadBlockItems(path, 9);
    ASSERT_TRUE(items.has_value());
    ASSERT_EQ(items->size(), 1);
    EXPECT_EQ(items->at(0), QStringLiteral("PgmText0=") + script);
}

// ---------------------------------------------------------------------------------------------
// Broken blocks and numbers no window can take

// The three windows that rewrite the file, with their own blocks.
struct Rewriter {
    int own;
    QStringList keys;
};
const Rewriter kRewriters[] = {
    {1, {"Left=300", "Top=450", "NodeId=41", "NodeBaud=2"}},
    {3, {"Left=15", "Top=30", "PgmText=a.qrx"}},
    {9, {"Left=0", "Top=0", "PgmText0=x.scp", "PgmText1="}},
};

TEST(SettingsFile, BlocksWithoutTheirEndLineAreCopiedOnceAndClosed)
{
    struct Case {
        const char* name;
        QStringList file;
        QStringList blocks; // what the main window's rewrite keeps of windows 2..14, in order
    } cases[] = {
        {"end line missing before the next block",
         {"[Start]Form2", "a=1", "[Start]Form3", "b=2", "[End]Form3"},
         {"[Start]Form2", "a=1", "[End]Form2", "[Start]Form3", "b=2", "[End]Form3"}},
        {"overlapping blocks",
         {"[Start]Form2", "a=1", "[Start]Form4", "b=2", "[End]Form2", "c=3", "[End]Form4"},
         {"[Start]Form2", "a=1", "[End]Form2", "[Start]Form4", "b=2", "[End]Form4"}},
        {"last block runs to the end of the file", {"[Start]Form9", "Left=1", "", "Top=2"},
         {"[Start]Form9", "Left=1", "", "Top=2", "[End]Form9"}},
        {"another window's end line closes it", {"[Start]Form3", "x=1", "[End]Form1", "y=2", "[End]Form3"},
         {"[Start]Form3", "x=1", "[End]Form3"}},
    };
    QTemporaryDir dir;
    const QString path = settings::FilePath(dir.path());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WriteAll(path, Crlf(c.file));
        ASSERT_TRUE(settings::RewriteSettings(path, 1, {"NodeId=41"}, 1, 14));
        const QByteArray once = ReadAll(path);
        // After the main window's own four lines; empty lines aside (one follows every window number).
        QStringList kept = QString::fromLatin1(once).split(QStringLiteral("\r\n")).mid(4);
        kept.removeAll(QString());
        QStringList expected = c.blocks;
        expected.removeAll(QString());
        EXPECT_EQ(kept, expected);
        ASSERT_TRUE(settings::RewriteSettings(path, 1, {"NodeId=41"}, 1, 14));
        EXPECT_EQ(ReadAll(path).toStdString(), once.toStdString()) << "the file changed on the second rewrite";
    }
}

// Any file, rewritten by any of the three windows, reads the same after a second rewrite: the
// file never grows by itself from close to close.
TEST(SettingsFile, RewritingTwiceGivesTheBytesOfRewritingOnce)
{
    const QStringList vocabulary = {
        "[Start]Form1", "[Start]Form2", "[Start]Form3", "[Start]Form9", "[Start]Form10", "[Start]Form14",
        "[Start]Form20", "[End]Form1", "[End]Form2", "[End]Form3", "[End]Form9", "[End]Form10", "[End]Form14",
        "[End]Form20", "[Start]Form", "[Start]Form1 ", " [End]Form3", "", "", "Left=15", "Top=3000000000",
        "NodeId=7F,3", "PgmList=C:\\a, b.qrx", "stray text", "x=", "=y", QStringLiteral("caf\u00e9=1"),
        QStringLiteral("\u00c3\u00a9=2"), QStringLiteral("\u0141=3"), QStringLiteral("\ufeffLeft=1")};
    const char* const lineEnds[] = {"\r\n", "\r\n", "\n", "\r"};
    std::mt19937 random(20260512);
    QTemporaryDir dir;
    const QString path = settings::FilePath(dir.path());
    for (int round = 0; round < 400; ++round) {
        const int lines = static_cast<int>(random() % 30);
        QString text;
        for (int i = 0; i < lines; ++i) {
            text += vocabulary[static_cast<int>(random() % vocabulary.size())];
            text += QString::fromLatin1(lineEnds[random() % 4]);
        }
        if (random() % 4 == 0) text.chop(1); // no final line end
        const QByteArray bytes = random() % 2 ? vb::EncodeFileText(text) : text.toUtf8();
        for (const Rewriter& w : kRewriters) {
            WriteAll(path, bytes);
            // A file without a single line counts as no file: its first rewrite writes the block
            // alone, and the file as every later rewrite leaves it comes from the second.
            const auto before = settings::ReadIniLines(path);
            ASSERT_TRUE(before.has_value());
            if (before->isEmpty()) {
                ASSERT_TRUE(settings::RewriteSettings(path, w.own, w.keys, 1, 14));
            }
            ASSERT_TRUE(settings::RewriteSettings(path, w.own, w.keys, 1, 14));
            const QByteArray once = ReadAll(path);
            ASSERT_TRUE(settings::RewriteSettings(path, w.own, w.keys, 1, 14));
            ASSERT_EQ(ReadAll(path).toStdString(), once.toStdString())
                << "window " << w.own << " rewriting:\n" << bytes.toStdString();
        }
    }
}

TEST_F(SettingsTest, ClosingTheMainWindowAgainAndAgainKeepsTheFileSize)
{
    // Overlapping blocks of two other windows, and one whose end line is missing.
    WriteAll(path(), Crlf({"[Start]Form1", "NodeBaud=2", "[End]Form1", "[Start]Form2", "a=1", "[Start]Form4", "b=2",
                           "[End]Form2", "[End]Form4", "[Start]Form9", "Left=15"}));
    restart();
    closeMainWindow();
    const QByteArray first = ReadAll(path());
    for (int close = 0; close < 3; ++close) {
        restart();
        closeMainWindow();
        EXPECT_EQ(ReadAll(path()).toStdString(), first.toStdString()) << "close " << close;
    }
    EXPECT_TRUE(first.contains("[Start]Form9\r\nLeft=15\r\n[End]Form9\r\n"));
    EXPECT_EQ(app->forms.as<Form9>(9).x(), 1); // window 9 still reads its block
}

TEST_F(SettingsTest, NumbersNoWindowCanTakeEndTheReadingThere)
{
    struct Case {
        const char* name;
        QStringList block;
        int left, top;
        const char* nodeId;
        int baud;
    } cases[] = {
        {"an unknown key's large number is ignored", {"Colour=99999999999", "NodeId=22", "NodeBaud=3"}, 0, 0, "22", 3},
        {"a large node id is taken as text", {"NodeId=99999999999", "Top=45"}, 0, 3, "99999999999", -1},
        {"an over-large Left ends the reading", {"Top=45", "Left=3000000000", "NodeBaud=3"}, 0, 3, "41", -1},
        {"an over-large Top ends the reading", {"Top=2147483648", "NodeId=22"}, 0, 0, "41", -1},
        {"an over-large NodeBaud ends the reading", {"NodeBaud=4294967296", "NodeId=22"}, 0, 0, "41", -1},
        {"the largest 32-bit number is still a number", {"Left=2147483647", "NodeId=22"}, 143165576, 0, "22", -1},
        {"a very negative one becomes 0", {"Left=-3000000000", "NodeId=22"}, 0, 0, "22", -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QStringList lines = {"[Start]Form1"};
        lines << c.block << "[End]Form1";
        WriteAll(path(), Crlf(lines));
        Form1& w = restart();
        EXPECT_EQ(w.x(), c.left);
        EXPECT_EQ(w.y(), c.top);
        EXPECT_EQ(w.Text1_NodeId->text(), QString::fromLatin1(c.nodeId));
        EXPECT_EQ(w.ListBox1_BaudSelect->currentRow(), c.baud);
    }
}

TEST_F(SettingsTest, UpgradeAndMessageWindowsStopAtAPositionTheyCannotTake)
{
    WriteAll(path(), Crlf({"[Start]Form3", "Top=30", "Left=3000000000", "PgmText=late.qrx", "[End]Form3", "",
                           "[Start]Form9", "Left=45", "Top=3000000000", "PgmText0=late.scp", "[End]Form9"}));
    restart();
    Form3& f3 = app->forms.as<Form3>(3);
    EXPECT_EQ(f3.y(), 2);
    EXPECT_GE(f3.x(), 0);
    EXPECT_LT(f3.x(), 1000);
    EXPECT_NE(f3.Combo1PgmFile->currentText(), QStringLiteral("late.qrx"));
    Form9& f9 = app->forms.as<Form9>(9);
    EXPECT_EQ(f9.x(), 3);
    EXPECT_GE(f9.y(), 0);
    EXPECT_LT(f9.y(), 1000);
    EXPECT_NE(f9.TextScriptFilePathName[0]->text(), QStringLiteral("late.scp"));
}

// A text of 8-bit characters whose bytes look like UTF-8 reads back as it was written.
TEST(SettingsFile, TextsThatLookLikeUtf8SurviveARewrite)
{
    QTemporaryDir dir;
    const QString path = settings::FilePath(dir.path());
    for (const QString& script : {QStringLiteral("/home/\u00c3\u00a9/a.scp"), QStringLiteral("caf\u00e9.scp"),
                                  QStringLiteral("\u00ef\u00bb\u00bfx.scp")}) {
        ASSERT_TRUE(settings::RewriteSettings(path, 9, {QStringLiteral("PgmText0=") + script}, 1, 14));
        const auto lines = settings::ReadBlockLines(path, 9);
        ASSERT_TRUE(lines.has_value());
        ASSERT_EQ(lines->size(), 1);
        EXPECT_EQ(lines->at(0), QStringLiteral("PgmText0=") + script);
    }
    // A plain 8-bit text is still written one byte a character.
    ASSERT_TRUE(settings::RewriteSettings(path, 9, {QStringLiteral("PgmText0=caf\u00e9")}, 1, 14));
    EXPECT_TRUE(ReadAll(path).contains("PgmText0=caf\xe9\r\n"));
}

} // namespace
