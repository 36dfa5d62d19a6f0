// The upgrade window: methods and boot identifiers, the boot-loader exchange and unlock, the
// recent-file list, the terminal, and downloads into the simulated boot loader.
#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include "firmware_images.h"
#include "app/settings.h"
#include "fixture.h"
#include "sim/boot/bootloader.h"
#include "upgrade/form3.h"

namespace {

// Builds one CAN frame whose LEN is the number of values given, each cut to a byte. The values go
// into DATA without a bounds check, so a caller passes no more than a CAN frame's eight.
CanMsg ReplyFrame(uint32_t id, std::initializer_list<int> data)
{
    CanMsg m;
    m.ID = id;
    m.LEN = static_cast<uint8_t>(data.size());
    int i = 0;
    for (int b : data) m.DATA[i++] = static_cast<uint8_t>(b);
    return m;
}

// Shared ground for the tests below: the program has an open port, the upgrade window is on
// screen, and the record of sent frames is empty when a test body starts.
struct UpgradeWindow : ProgramFixture {
    Form3& f3() { return app->forms.as<Form3>(3); }
    // The pointer from the search is dereferenced at once, so the simulated drive has to have a
    // boot loader attached.
    sim::BootLoader& loader() { return *sim::FindBootLoader(*drive); }

    void SetUp() override
    {
        ProgramFixture::SetUp();
        openPort();
        f3().show();
        // Empties the record of sent frames, so that the exact counts in the tests do not include
        // traffic from opening the port or showing the window.
        takeSent();
    }
    // The drive waits in its boot loader, unlocked when asked.
    void bootMode(bool unlock)
    {
        loader().enter();
        if (unlock) {
            ClickWidget(f3().Cmd3Unlock);
            ASSERT_EQ(f3().Text3Status->text(), QStringLiteral("Unlocked"));
        }
        takeSent();
    }
    // Creates the file in the test's work folder and returns its full path. The QFile closes as it
    // leaves scope, so the content is written out before the caller hands the path to the window.
    QString writeFile(const QString& name, const QByteArray& content)
    {
        const QString path = workDir.filePath(name);
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        f.write(content);
        return path;
    }
    // Setting the edit text alone is no choice; the Enter in the line edit is what commits the
    // path, as it would for a user.
    void chooseFile(const QString& path)
    {
        f3().Combo1PgmFile->setEditText(path);
        PressEnter(f3().Combo1PgmFile->lineEdit());
    }
    // Each one-byte boot frame from the program as its character; frames of more bytes in brackets.
    static QString Chars(const std::vector<CanMsg>& frames, uint32_t id)
    {
        QString s;
        for (const CanMsg& m : frames) {
            if (m.ID != id) continue;
            if (m.LEN == 1) s += QChar(m.DATA[0] == 13 ? u'|' : char16_t(m.DATA[0]));
            else s += QStringLiteral("[") + QString::fromLatin1(reinterpret_cast<const char*>(m.DATA), m.LEN) + "]";
        }
        return s;
    }
    // Replies waiting on the bus as one-byte frames from the classic loader identifier.
    void injectReply(std::initializer_list<int> bytes, uint32_t id = 0x7F9)
    {
        for (int b : bytes) bus.inject(ReplyFrame(id, {b}));
    }
    // The cast to uint8_t keeps a character above 127 from turning negative on the way through
    // int.
    void injectText(const QByteArray& text, uint32_t id = 0x7F9)
    {
        for (char c : text) bus.inject(ReplyFrame(id, {static_cast<uint8_t>(c)}));
    }
    // The simulated time of day in milliseconds. It starts again from zero at midnight, so a
    // difference of two readings holds only when no midnight lies between them.
    double nowMs() { return clock.peek() * 1000.0; }
};

// --- method and identifiers ---

TEST_F(UpgradeWindow, MethodListHasClassicAndOneSpecificEntryPerNode)
{
    QComboBox* c = f3().Combo_UnitNumber_Method;
    // One classic entry plus nodes 1 to 127 makes 128, and so the index of a specific entry equals
    // its node number.
    ASSERT_EQ(c->count(), 128);
    EXPECT_EQ(c->itemText(0), QStringLiteral("Classic Method"));
    EXPECT_EQ(c->itemText(1), QStringLiteral("01h Specific Method"));
    EXPECT_EQ(c->itemText(0x7F), QStringLiteral("7Fh Specific Method"));
    EXPECT_EQ(c->currentIndex(), 0); // boot version 0: classic
    EXPECT_EQ(f3().Text1UpgradeCob[0]->text(), QStringLiteral("7F8"));
    EXPECT_EQ(f3().Text1UpgradeCob[1]->text(), QStringLiteral("7F9"));
}

TEST_F(UpgradeWindow, PickingAMethodSetsItsIdentifiers)
{
    QComboBox* c = f3().Combo_UnitNumber_Method;
    c->setFocus();
    // Ten steps down from index 0 reach the entry for node 10, whose identifiers are 600h + 0Ah =
    // 60Ah for sending and 580h + 0Ah = 58Ah for receiving.
    for (int i = 0; i < 10; ++i) {
        QKeyEvent down(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier);
        QApplication::sendEvent(c, &down);
    }
    EXPECT_EQ(c->currentIndex(), 10);
    EXPECT_EQ(app->st.BootTxCobId, 0x60A);
    EXPECT_EQ(app->st.BootRxCobId, 0x58A);
    EXPECT_EQ(f3().Text1UpgradeCob[0]->text(), QStringLiteral("60A"));
    EXPECT_EQ(f3().Text1UpgradeCob[1]->text(), QStringLiteral("58A"));
    // Home returns to index 0, which has to bring back the classic pair and not leave the last
    // specific one in force.
    QKeyEvent home(QEvent::KeyPress, Qt::Key_Home, Qt::NoModifier);
    QApplication::sendEvent(c, &home);
    EXPECT_EQ(f3().Text1UpgradeCob[0]->text(), QStringLiteral("7F8"));
    EXPECT_EQ(app->st.BootRxCobId, 0x7F9);
}

// Walks the edges of the version rule. With node 5, versions 10, 17 and 25 give the specific
// method, while 0, 9, 18 and 19 give the classic one. Version 20 is specific for node 7Fh but
// classic for node 0, which has no specific entry.
TEST_F(UpgradeWindow, BootVersionAndNodeChooseClassicOrSpecific)
{
    struct Case {
        double version;
        int node;
        int index;
        const char* tx;
        const char* rx;
    } cases[] = {
        {17, 5, 5, "605", "585"}, {18, 5, 0, "7F8", "7F9"}, {19, 5, 0, "7F8", "7F9"}, {20, 0, 0, "7F8", "7F9"},
        {20, 0x7F, 0x7F, "67F", "5FF"}, {9, 5, 0, "7F8", "7F9"}, {10, 5, 5, "605", "585"}, {0, 5, 0, "7F8", "7F9"},
        {25, 0x0A, 0x0A, "60A", "58A"},
    };
    for (const Case& c : cases) {
        // Version and node are set first because SetBootCobIdMethod derives the method, both
        // identifiers and the state of the baud button from them.
        app->st.BootVersion = c.version;
        link().glbNodeId = c.node;
        f3().SetBootCobIdMethod();
        EXPECT_EQ(f3().Combo_UnitNumber_Method->currentIndex(), c.index) << c.version << "/" << c.node;
        EXPECT_EQ(f3().Text1UpgradeCob[0]->text(), QString::fromLatin1(c.tx));
        EXPECT_EQ(f3().Text1UpgradeCob[1]->text(), QString::fromLatin1(c.rx));
        // The 500 baud button is usable with the classic method only, so it has to follow each
        // change of method in both directions.
        EXPECT_EQ(f3().Cmd3SetBaud500->isEnabled(), c.index == 0);
    }
}

// The node field is read as hexadecimal each time the window is shown: `0A` becomes 10 and appears
// here as `A`, without the leading zero. Text that is no number, such as `xyz`, leaves the earlier
// node id of 10 in place.
TEST_F(UpgradeWindow, ShowingTheWindowTakesTheMainWindowsNodeId)
{
    // SetUp has already shown the window, so it is hidden first to make the next show a real one.
    f3().hide();
    f1().Text1_NodeId->setText(QStringLiteral("0A"));
    f3().Label4->setText(QStringLiteral("Message: None"));
    f3().show();
    EXPECT_EQ(link().glbNodeId, 10);
    EXPECT_EQ(f3().Text1UpgradeNodeId->text(), QStringLiteral("A"));
    EXPECT_TRUE(f3().Label4->text().isEmpty());
    f3().hide();
    f1().Text1_NodeId->setText(QStringLiteral("xyz"));
    f3().show();
    EXPECT_EQ(link().glbNodeId, 10);
}

// --- the exchange ---

TEST_F(UpgradeWindow, UnlockWithoutAnswerMakesFourAttemptsOfEightOneByteFrames)
{
    const double start = nowMs();
    ClickWidget(f3().Cmd3Unlock);
    const auto sent = takeSent();
    // Four attempts of eight frames each: the seven characters of `:ZumTok` and the carriage
    // return.
    ASSERT_EQ(sent.size(), 32u);
    for (const CanMsg& m : sent) {
        EXPECT_EQ(uint32_t{m.ID}, 0x7F8u);
        EXPECT_EQ(m.LEN, 1);
        EXPECT_EQ(m.MSGTYPE, 0);
    }
    EXPECT_EQ(Chars(sent, 0x7F8), QStringLiteral(":ZumTok|:ZumTok|:ZumTok|:ZumTok|"));
    EXPECT_EQ(f3().Text3Status->text(), QStringLiteral("Unlock Failed"));
    // The terminal timer has to run again after a failed unlock too, or later loader output would
    // not be picked up.
    EXPECT_TRUE(f3().Timer3.isActive());
    // each attempt: 8 x 10 ms of pacing and one quiet read of 151 ms
    EXPECT_GE(nowMs() - start, 4 * (80 + 151));
}

// The unlock reply is the sequence 13 06 11 0D 0A. Bytes ahead of it, such as echoed characters,
// do no harm, but a byte after the line feed, a missing line feed or a missing 13h spoils it.
// Success shows as 8 frames, since the first attempt is enough; a failure uses up all four
// attempts and shows as 32.
TEST_F(UpgradeWindow, UnlockAcceptsItsReplyOnlyWhenNothingFollowsTheLineFeed)
{
    struct Case {
        std::vector<int> reply;
        const char* status;
        size_t frames;
    } cases[] = {
        {{0x13, 0x06, 0x11, 0x0D, 0x0A}, "Unlocked", 8},
        {{'Z', 'u', 0x13, 0x06, 0x11, 0x0D, 0x0A}, "Unlocked", 8},
        {{0x13, 0x06, 0x11, 0x0D, 0x0A, 0x41}, "Unlock Failed", 32},
        {{0x13, 0x06, 0x11, 0x0D}, "Unlock Failed", 32},
        {{0x06, 0x11, 0x0D, 0x0A}, "Unlock Failed", 32},
    };
    for (const Case& c : cases) {
        for (int b : c.reply) bus.inject(ReplyFrame(0x7F9, {b}));
        ClickWidget(f3().Cmd3Unlock);
        EXPECT_EQ(f3().Text3Status->text(), QString::fromLatin1(c.status)) << c.reply.size();
        EXPECT_EQ(takeSent().size(), c.frames);
    }
}

TEST_F(UpgradeWindow, LinesGoOutOneTracedCharacterPerFrameTenMillisecondsApart)
{
    // The raw pointer stays usable for the checks because the program takes ownership of the sink
    // and outlives them in this test.
    RecordingTrace* trace = new RecordingTrace;
    app->installTraceSink(std::unique_ptr<TraceSink>(trace));
    const double start = nowMs();
    // The method puts a colon before the text and a carriage return after it, so `:k` goes out as
    // the four frames of `::k|`. The other arguments allow two attempts with 200 ms of waiting
    // each, hence eight traced frames and at least 2 x (40 + 200) = 480 ms.
    f3().SendAnyBootCmd(QStringLiteral(":k"), 2, 200);
    const auto sent = takeSent();
    EXPECT_EQ(Chars(sent, 0x7F8), QStringLiteral("::k|::k|")); // not acknowledged: sent twice
    ASSERT_EQ(trace->frames.size(), 8u);
    EXPECT_EQ(trace->frames[0].prefix, QStringLiteral(">> "));
    EXPECT_GE(nowMs() - start, 2 * (40 + 200));
}

// The table pins two separate rules: which bytes count as an acknowledgement, and what ends the
// wait. Most commands here want 06 11, but `::r` wants 13 06 and is not satisfied by 06 11. A line
// feed ends the exchange whether or not it was acknowledged; without one the wait runs to a
// time-out that depends on the command.
TEST_F(UpgradeWindow, AcknowledgementAndEndRulesFollowTheCommand)
{
    struct Case {
        const char* line;
        std::vector<int> reply;
        bool ack;
        size_t left;   // reply bytes still unread when the exchange ended
        double minMs;  // the exchange ran at least this long after the line
    } cases[] = {
        {"::M", {'x', 0x06, 0x11, 0x0D, 0x0A, 'y'}, true, 1, 0},
        {"::M", {0x06, 0x11}, false, 0, 5311},
        {"::M", {0x15, 0x11, 0x0D, 0x0A}, false, 0, 0},
        {"::S1", {0x06, 0x11}, false, 0, 2311},
        {"::W120F,BA", {0x06, 0x11, 0x0D, 0x0A}, true, 0, 0},
        {"::r", {0x13, 0x06, 0x0A}, true, 0, 0},
        {"::r", {0x06, 0x11, 0x0D, 0x0A}, false, 0, 0},
        {"::c", {0x06, 0x11, 0x0D, 0x0A, 'z'}, true, 1, 0},
        {"::c", {0x0A, 0x06, 0x11}, false, 2, 0},  // the line feed ends it at once
        {"::o", {0x06, 0x11}, true, 0, 5311},     // acknowledged, ended by the time-out
        {"::r", {}, false, 0, 3311},
    };
    for (const Case& c : cases) {
        for (int b : c.reply) bus.inject(ReplyFrame(0x7F9, {b}));
        // BootCommand sends and waits in one call, so the moment the line is out is worked out
        // beforehand: 10 ms per character and one more for the carriage return. For `::M` that is
        // 40 ms after the start.
        const double sentAt = nowMs() + 10 * (std::strlen(c.line) + 1);
        const boot::Reply r = f3().BootCommand(QString::fromLatin1(c.line));
        EXPECT_EQ(r.acknowledged, c.ack) << c.line << " " << c.reply.size();
        // What follows the line feed has to stay on the bus: in the first case the `y` is left, so
        // one frame is pending.
        EXPECT_EQ(bus.pending(), c.left) << c.line;
        EXPECT_GE(nowMs() - sentAt, c.minMs) << c.line;
        // The 400 ms of slack allow for polling but stay well below the gaps between the
        // time-outs, so a command given another command's wait would fail here.
        EXPECT_LT(nowMs() - sentAt, c.minMs + 400) << c.line;
        // Unread bytes are drained, or they would be taken as the start of the next case's reply.
        while (bus.pending()) {
            CanMsg m;
            bus.CAN_Read(m);
        }
    }
}

// The values are cut from fixed positions of the reply. In `:k: 0000ABCD` the checksum is the
// eight characters from position 4; in `:i: M=1F01C0` the memory id is the six from position 6. A
// change in the echoed prefix would therefore shift the result.
TEST_F(UpgradeWindow, ReplyDataComesFromItsCharacterPositions)
{
    injectText(":k: 0000ABCD");
    injectReply({0x06, 0x11, 0x0D, 0x0A});
    EXPECT_EQ(f3().GetBootChecksum(), QStringLiteral("0000ABCD"));
    // The digits are all present here, yet the result is the eight question marks: without 06 11
    // the text is not used.
    injectText(":k: 0000ABCD"); // no acknowledgement
    injectReply({0x0D, 0x0A});
    EXPECT_EQ(f3().GetBootChecksum(), QStringLiteral("????????"));
    injectText(":i: M=1F01C0");
    injectReply({0x06, 0x11, 0x0D, 0x0A});
    EXPECT_EQ(f3().Read_Memory_System(), QStringLiteral("1F01C0"));
    EXPECT_EQ(f3().Text3Status->text(), QStringLiteral("Memory_System"));
    // A reply that ends before the data positions gives an empty string and the failed status, not
    // a partial value.
    injectText(":i");
    injectReply({0x0A});
    EXPECT_EQ(f3().Read_Memory_System(), QString());
    EXPECT_EQ(f3().Text3Status->text(), QStringLiteral("Memory_System Failed"));
    // the reply reaches the terminal byte by byte
    EXPECT_TRUE(f3().RichTextBox1->toPlainText().contains(QStringLiteral(":i: M=1F01C0<06><11>")));
}

TEST_F(UpgradeWindow, WaitsEndAcrossMidnight)
{
    // One second before midnight the clock is about to drop from 86400 to 0. A wait that simply
    // subtracted its start time would see a negative elapsed time and go on for nearly a day. Here
    // 5.351 s in all, less the second before midnight, leaves the clock at about 4.35.
    clock.set(86400.0 - 1.0);
    const boot::Reply r = f3().BootCommand(QStringLiteral("::M"));
    EXPECT_FALSE(r.acknowledged);
    // 40 ms of line and the 5311 ms read, of which 1 s before midnight
    EXPECT_GT(clock.peek(), 4.35);
    EXPECT_LT(clock.peek(), 4.6);
    // The same for the repeated short waits of the unlock: four attempts of about 231 ms take 0.92
    // s, which ends near 0.82 s after midnight.
    clock.set(86400.0 - 0.1);
    ClickWidget(f3().Cmd3Unlock);
    EXPECT_EQ(f3().Text3Status->text(), QStringLiteral("Unlock Failed"));
    EXPECT_LT(clock.peek(), 2.0);
}

TEST_F(UpgradeWindow, SimulatedLoaderAnswersTheCommandsOfBothVariants)
{
    bootMode(true);
    EXPECT_TRUE(loader().unlocked());
    loader().versionMajor = 4;
    loader().versionMinor = 0x16;
    boot::Reply r = f3().BootCommand(QStringLiteral("::c"));
    EXPECT_TRUE(r.acknowledged);
    // After the four characters of the echo come major and minor version as four hexadecimal
    // digits each: 4 and 16h read `00040016`.
    EXPECT_EQ(QString::fromLatin1(r.text).mid(4, 8), QStringLiteral("00040016"));
    loader().configChar = '0';
    r = f3().BootCommand(QStringLiteral("::o"));
    EXPECT_TRUE(r.acknowledged);
    EXPECT_EQ(r.text.at(5), '0');
    EXPECT_TRUE(f3().BootCommand(QStringLiteral("::S1")).acknowledged);
    EXPECT_TRUE(f3().BootCommand(QStringLiteral("::W120F,BA")).acknowledged);
    // `::W` carries address and value in hexadecimal, so `120F,BA` has to leave BAh at 120Fh in
    // the loader's patches.
    EXPECT_EQ(loader().patches().at(0x120F), 0xBA);
    EXPECT_FALSE(f3().BootCommand(QStringLiteral("::x")).acknowledged);
    EXPECT_FALSE(f3().BootCommand(QStringLiteral("::r")).acknowledged); // no image yet
    // A refused start must leave the loader in charge; otherwise the drive would be gone from the
    // bus for the steps that follow.
    EXPECT_TRUE(loader().active());

    // The specific variant answers on 580h + node to lines on 600h + node.
    loader().variant = sim::BootLoader::Variant::Specific;
    loader().enter();
    // Version 20 with a node other than 0 selects the specific method, so the window now sends on
    // 641h and listens on 5C1h.
    app->st.BootVersion = 20;
    link().glbNodeId = 0x41;
    f3().SetBootCobIdMethod();
    ClickWidget(f3().Cmd3Unlock);
    EXPECT_EQ(f3().Text3Status->text(), QStringLiteral("Unlocked"));
    // The record still holds the earlier commands on 7F8h; filtering by 641h leaves the unlock
    // alone, and a single `:ZumTok|` shows that the first attempt was answered.
    EXPECT_EQ(Chars(takeSent(), 0x641), QStringLiteral(":ZumTok|"));
    loader().memoryId = "0123AA";
    EXPECT_EQ(f3().Read_Memory_System(), QStringLiteral("0123AA"));
}

// A result of 0 means the write went through. The lone 6103 comes first to show that the restart
// by itself does not enter the loader, and that it is the preceding 6102 that makes the
// difference.
TEST_F(UpgradeWindow, ApplicationCommandsDropTheDriveIntoItsLoader)
{
    // 6103 alone restarts the application; 6102 then 6103 leaves it for the loader.
    EXPECT_EQ(link().SdoWriteIndex(0x5300, 0, 6103, 2, false), 0);
    EXPECT_FALSE(loader().active());
    EXPECT_EQ(link().SdoWriteIndex(0x5300, 0, 6102, 2, false), 0);
    EXPECT_EQ(link().SdoWriteIndex(0x5300, 0, 6103, 2, false), 0);
    EXPECT_TRUE(loader().active());
    link().SdoReadIndex(0x1000, 0, false);
    EXPECT_FALSE(link().SdoReadOk); // the application is gone
    ClickWidget(f3().Cmd3Unlock);
    EXPECT_EQ(f3().Text3Status->text(), QStringLiteral("Unlocked"));
}

// --- terminal ---

TEST_F(UpgradeWindow, TypedLinesGoToTheLoaderAndItsAnswerReachesTheTerminal)
{
    bootMode(true);
    // Clears what the unlock left in the terminal, since the check at the end compares from the
    // first character.
    f3().Cmd3ClearScreens->click();
    // The newline commits the typed line, which goes out with a carriage return in its place. The
    // answer stays unread until the timer is served, which is why the terminal is checked only
    // after a pass of the main loop.
    TypeKeys(f3().Text3Terminal, QStringLiteral("::?\n"));
    EXPECT_EQ(Chars(takeSent(), 0x7F8), QStringLiteral("::?|"));
    EXPECT_TRUE(f3().Text3Terminal->text().isEmpty());
    EXPECT_TRUE(f3().Timer3.isActive());
    app->Main(1);
    EXPECT_TRUE(f3().RichTextBox1->toPlainText().startsWith(QStringLiteral(":? c o i k M S1 S2")));
}

TEST_F(UpgradeWindow, TerminalTimerIsNeverServedInsideABusWait)
{
    f3().hide();
    f3().Timer3.start();
    // The frame waits on the bus before the SDO read starts. If the timer were served from the
    // events pumped inside that read, `AB` would already be in the terminal at the next check.
    bus.inject(ReplyFrame(0x7F9, {'A', 'B'}));
    link().SdoReadIndex(0x1000, 0, false); // pumps events while it waits
    EXPECT_TRUE(f3().RichTextBox1->toPlainText().isEmpty());
    app->Main(1); // the main loop drains it before its tick
    EXPECT_EQ(f3().RichTextBox1->toPlainText(), QStringLiteral("AB"));
    EXPECT_FALSE(f3().Timer3.isActive()); // the tick disabled it
    // returning to the terminal lets it run again
    ClickWidget(f3().RichTextBox1->viewport());
    EXPECT_TRUE(f3().Timer3.isActive());
}

TEST_F(UpgradeWindow, ClearScreensEmptiesTerminalAndInputLine)
{
    f3().Display_Ascii_to_Form3_RichTextBox1('x');
    f3().Text3Terminal->setText(QStringLiteral("::c"));
    ClickWidget(f3().Cmd3ClearScreens);
    f3().Cmd3ClearScreens->click();
    EXPECT_TRUE(f3().RichTextBox1->toPlainText().isEmpty());
    EXPECT_TRUE(f3().Text3Terminal->text().isEmpty());
}

// --- recent files ---

QStringList Items(QComboBox* c)
{
    QStringList l;
    for (int i = 0; i < c->count(); ++i) l << c->itemText(i);
    return l;
}

// The user clicks into the file box, selects its text, types `path` and confirms it with Return
// or with the keypad's Enter, all through the window system.
void TypeFileName(QComboBox* c, const QString& path, bool keypadEnter = false)
{
    UserClick(c->lineEdit());
    // Selecting everything first makes the typed path replace the old text instead of being
    // inserted into it.
    UserKey(c, Qt::Key_A, Qt::ControlModifier);
    UserTypes(c, path);
    if (keypadEnter) UserKey(c, Qt::Key_Enter, Qt::KeypadModifier, QStringLiteral("\r"));
    else UserKey(c, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
}

TEST_F(UpgradeWindow, RecentFilesChangeOnlyOnACommittedChoice)
{
    QComboBox* c = f3().Combo1PgmFile;
    // a new file joins a list that is not full at its end, with Return or the keypad's Enter
    TypeFileName(c, QStringLiteral("a.qrx"));
    TypeFileName(c, QStringLiteral("b.qrx"), true);
    EXPECT_EQ(Items(c), QStringList({"a.qrx", "b.qrx"}));
    EXPECT_EQ(c->currentText(), QStringLiteral("b.qrx"));
    // a listed file moves to the top without a second entry
    TypeFileName(c, QStringLiteral("b.qrx"));
    EXPECT_EQ(Items(c), QStringList({"b.qrx", "a.qrx"}));
    // These three fill the list to its five entries; from here on a new file can no longer be
    // added at the end.
    for (const char* n : {"c.qrx", "d.qrx", "e.qrx"}) TypeFileName(c, QString::fromLatin1(n), true);
    EXPECT_EQ(Items(c), QStringList({"b.qrx", "a.qrx", "c.qrx", "d.qrx", "e.qrx"}));
    // typing a path changes nothing until it is confirmed
    UserClick(c->lineEdit());
    UserKey(c, Qt::Key_A, Qt::ControlModifier);
    UserTypes(c, QStringLiteral("F.QRX"));
    EXPECT_EQ(Items(c), QStringList({"b.qrx", "a.qrx", "c.qrx", "d.qrx", "e.qrx"}));
    UserKey(c, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
    // a sixth file goes on top and the last entry drops off
    EXPECT_EQ(Items(c), QStringList({"F.QRX", "b.qrx", "a.qrx", "c.qrx", "d.qrx"}));
    EXPECT_EQ(c->currentText(), QStringLiteral("F.QRX"));
    // a file already listed moves to the top, once
    TypeFileName(c, QStringLiteral("c.qrx"));
    EXPECT_EQ(Items(c), QStringList({"c.qrx", "F.QRX", "b.qrx", "a.qrx", "d.qrx"}));
    EXPECT_EQ(c->currentText(), QStringLiteral("c.qrx"));
    // picking from the list is a choice too
    c->setCurrentIndex(4);
    emit c->activated(4);
    EXPECT_EQ(Items(c), QStringList({"d.qrx", "c.qrx", "F.QRX", "b.qrx", "a.qrx"}));
    EXPECT_EQ(c->currentText(), QStringLiteral("d.qrx"));
}

// A full path typed and confirmed reaches the settings file on close, and the list of the next
// start.
TEST_F(UpgradeWindow, TypedFilesAreKeptInTheSettingsFile)
{
    const QString first = workDir.filePath(QStringLiteral("CAN_q7k.kvt"));
    const QString second = workDir.filePath(QStringLiteral("CAN_wpl.qrx"));
    TypeFileName(f3().Combo1PgmFile, first);
    TypeFileName(f3().Combo1PgmFile, second, true);
    f3().close();
    QFile file(QDir(workDir.path()).filePath(QString::fromLatin1(settings::kFileName)));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The settings file uses CR LF line ends. Only the lines starting with `Pgm` are compared, in
    // order, so other settings can change without touching this test.
    const QStringList lines = QString::fromLatin1(file.readAll()).split(QStringLiteral("\r\n"));
    QStringList block;
    for (const QString& l : lines)
        if (l.startsWith(QStringLiteral("Pgm"))) block << l;
    EXPECT_EQ(block, QStringList({QStringLiteral("PgmList=") + first, QStringLiteral("PgmList=") + second,
                                  QStringLiteral("PgmText=") + second}));

    // The old program is destroyed before the new one is built; a plain assignment would have both
    // alive on the same bus, clock and dialogs for a while.
    app.reset();
    app = MakeProgram(bus, clock, pump, dialogs);
    // The new program has to be pointed at the work folder before the window is shown, so that its
    // list comes from the file just checked.
    app->st.glbWorkDir = workDir.path();
    f3().show();
    EXPECT_EQ(Items(f3().Combo1PgmFile), QStringList({first, second}));
    EXPECT_EQ(f3().Combo1PgmFile->currentText(), second);
}

TEST_F(UpgradeWindow, BrowseOpensInTheFilesFolderAndAddsTheChoice)
{
    // This path is only edit text and not committed, so it sets the folder for the dialog without
    // ever entering the list.
    f3().Combo1PgmFile->setEditText(QStringLiteral("C:\\fw\\old\\a.qrx"));
    // One answer is queued for two presses of Browse: the second dialog finds none and counts as
    // cancelled.
    dialogs.fileNames.push_back(QStringLiteral("C:\\fw\\new.kvt"));
    ClickWidget(f3().Cmd3Browse);
    f3().Cmd3Browse->click();  // cancelled: nothing changes
    ASSERT_EQ(dialogs.fileDialogs.size(), 2u);
    EXPECT_EQ(dialogs.fileDialogs[0].directory, QStringLiteral("C:\\fw\\old\\"));
    EXPECT_TRUE(dialogs.fileDialogs[0].filter.contains(QStringLiteral("*.qrx *.kvt")));
    EXPECT_TRUE(dialogs.fileDialogs[0].selectedFilter.contains(QStringLiteral("*.qrx *.kvt")));
    EXPECT_EQ(f3().Combo1PgmFile->currentText(), QStringLiteral("C:\\fw\\new.kvt"));
    EXPECT_EQ(Items(f3().Combo1PgmFile), QStringList({"C:\\fw\\new.kvt"}));
}

// --- download ---

struct Download : UpgradeWindow {
    void SetUp() override
    {
        UpgradeWindow::SetUp();
        bootMode(true);
        f3().Text3InitialTxWaitCount->setText(QStringLiteral("0"));
    }
    // Commits the path, then clicks Download. The click returns when the download has ended, so
    // status, loader image and sent frames can be checked right after it.
    void run(const QString& path)
    {
        chooseFile(path);
        ClickWidget(f3().Cmd3Download);
    }
    static QString status(Form3& f) { return f.Text3Status->text(); }
};

TEST_F(Download, HexImageArrivesByteForByte)
{
    // 32 bytes per record: lines of 75 characters, whose echoes are read while the line goes out
    const auto img = fwimg::Image(0x1FF80, 1000);
    run(writeFile("CAN_q7k_app.qrx", fwimg::ToHex(img, 32)));
    EXPECT_EQ(status(f3()), QStringLiteral("Application Download Complete"));
    EXPECT_EQ(loader().image(), img);
    EXPECT_EQ(loader().recordsRefused, 0);
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\d\\d:\\d\\d$")).match(f3().Text3DwnLoadTime->text()).hasMatch());
    EXPECT_TRUE(f3().Timer3.isActive());
    // the loaded application starts
    takeSent();
    EXPECT_TRUE(f3().BootCommand(QStringLiteral("::r")).acknowledged);
    EXPECT_FALSE(loader().active());
    CanMsg bootUp;
    // The first frame left on the bus has to be the boot-up message, 700h + node 41h. This also
    // shows that the download and `::r` left no loader answer unread.
    ASSERT_EQ(bus.CAN_Read(bootUp), 0u);
    EXPECT_EQ(uint32_t{bootUp.ID}, 0x741u);
}

TEST_F(Download, SRecordImageArrivesAndItsChecksumIsZero)
{
    const auto img = fwimg::Image(0x8000, 700, 3);
    run(writeFile("ZRK_CAN_app.kvt", fwimg::ToSrec(img)));
    // each echo is checked against the line's own start character "S"
    EXPECT_EQ(status(f3()), QStringLiteral("Application Download Complete"));
    EXPECT_EQ(loader().image(), img);
    // After the last S-record the window asks for the loader's checksum, and the download counts
    // as complete only if that is zero.
    EXPECT_EQ(loader().lines.back(), QByteArray("::k"));
}

TEST_F(Download, LinesAreFramedByTheirStartCharacterThenMaxDlcCharacters)
{
    // a 43-character data record (16 bytes) and the 11-character end record
    const QByteArray rec = fwimg::HexRecord(0, 0x100, QByteArray(16, '\x5A'));
    ASSERT_EQ(rec.size(), 43);
    const QString path = writeFile("CAN_q7k.qrx", rec + "\r\n:00000001FF\r\n");
    run(path);
    EXPECT_EQ(status(f3()), QStringLiteral("Application Download Complete"));
    // The start character travels alone, then the other 42 characters go in five frames of eight
    // and one of two, followed by the carriage return. The end record splits into 1, 8 and 2 in
    // the same way. The string ends there, so no checksum query follows this kind of file.
    EXPECT_EQ(Chars(takeSent(), 0x7F8), QString(":[" + rec.mid(1, 8) + "][" + rec.mid(9, 8) + "][" + rec.mid(17, 8) +
                                                "][" + rec.mid(25, 8) + "][" + rec.mid(33, 8) + "][" + rec.mid(41) +
                                                "]|:[00000001][FF]|"));
    f3().Text3MaxDLC->setText(QStringLiteral("1"));
    // The loader is entered and unlocked again for a second run, and the unlock frames are
    // discarded so that only the download is compared. The file is still chosen, so Download is
    // clicked directly.
    loader().enter();
    ClickWidget(f3().Cmd3Unlock);
    takeSent();
    ClickWidget(f3().Cmd3Download);
    EXPECT_EQ(status(f3()), QStringLiteral("Application Download Complete"));
    EXPECT_EQ(Chars(takeSent(), 0x7F8), QString(rec + "|:00000001FF|"));
}

TEST_F(Download, SegmentBaseMovesTheLoadedAddress)
{
    QByteArray text = fwimg::HexRecord(2, 0, QByteArray::fromHex("1000")) + "\r\n" +
                      fwimg::HexRecord(0, 0x0100, QByteArray::fromHex("AABB")) + "\r\n:00000001FF\r\n";
    run(writeFile("CAN_HVQ.qrx", text));
    // The segment 1000h stands for 10000h, which with the offset 0100h gives byte address 10100h.
    // The window shows half of that, 8080h, while the loader's image is keyed by the full byte
    // address.
    EXPECT_EQ(f3().Text3LoadedAddr->text(), QStringLiteral("8080"));
    EXPECT_EQ(loader().image().at(0x10100), 0xAA);
}

TEST_F(Download, EveryRecordTypeGoesWholeAndTheEndRecordEndsTheDownload)
{
    const QByteArray data = fwimg::HexRecord(0, 0x0100, QByteArray::fromHex("AABB"));
    const QByteArray end = ":00000001FF";
    // records after the end record are not sent
    run(writeFile("CAN_q7k_tail.qrx", data + "\r\n" + end + "\r\n" + fwimg::HexRecord(0, 0x0200, QByteArray::fromHex("CC")) +
                                          "\r\n"));
    EXPECT_EQ(status(f3()), QStringLiteral("Application Download Complete"));
    ASSERT_EQ(data.size(), 15);
    // The 15 characters of the data record are sent as 1, 8 and 6. Nothing follows the end
    // record's carriage return, although the file has one more record.
    EXPECT_EQ(Chars(takeSent(), 0x7F8), QString::fromLatin1(":[" + data.mid(1, 8) + "][" + data.mid(9) +
                                                            "]|:[00000001][FF]|"));
    EXPECT_EQ(loader().image().count(0x200), 0u);
    f3().Text3MaxDLC->setText(QStringLiteral("1"));
    // a record of a type the tool does not know goes to the loader whole; its answer decides
    loader().enter();
    ClickWidget(f3().Cmd3Unlock);
    takeSent();
    const QByteArray odd = fwimg::HexRecord(6, 0, QByteArray::fromHex("01"));
    run(writeFile("CAN_q7k_odd.qrx", odd + "\r\n" + data + "\r\n" + end + "\r\n"));
    // With one character per frame the record appears as plain text. It is the only line sent: the
    // refusal stops the download before the valid records behind it.
    EXPECT_EQ(Chars(takeSent(), 0x7F8), QString::fromLatin1(odd + "|"));
    EXPECT_EQ(loader().recordsRefused, 1);
    EXPECT_EQ(status(f3()), QStringLiteral("Failed"));
}

TEST_F(Download, RefusedFilesSendNothing)
{
    const QByteArray good = fwimg::ToHex(fwimg::Image(0, 64));
    QByteArray badSum = good;
    // Changes the last checksum digit of the first line. Choosing `1` for a `0` and `0` for
    // anything else guarantees that the digit really differs.
    badSum[good.indexOf('\r') - 1] = badSum[good.indexOf('\r') - 1] == '0' ? '1' : '0';
    struct Case {
        const char* name;
        QByteArray content;
        const char* maxDlc;
        const char* status;
    } cases[] = {
        {"CAN_q7k_empty.qrx", "", "8", "File is empty"},
        {"CAN_q7k_cut.qrx", good.left(good.size() - 13), "8", "File ends without its end record (01)"},
        {"CAN_q7k_sum.qrx", badSum, "8", "Checksum wrong in line 1"},
        {"ZRK_CAN_noend.kvt", fwimg::SRecord(1, 2, 0, "ab") + "\n", "8",
         "File ends without its end record (S7, S8 or S9)"},
        {"ZRK_CAN_hex.kvt", good, "8", "Not an S-record in line 1"},
        {"CAN_q7k_ok.qrx", good, "0", "Max DLC must be 1 to 8"},
        {"CAN_q7k_ok.qrx", good, "9", "Max DLC must be 1 to 8"},
        {"CAN_q7k_ok.qrx", good, "x", "Max DLC must be 1 to 8"},
    };
    for (const Case& c : cases) {
        f3().Text3MaxDLC->setText(QString::fromLatin1(c.maxDlc));
        run(writeFile(QString::fromLatin1(c.name), c.content));
        EXPECT_EQ(status(f3()), QString::fromLatin1(c.status)) << c.name;
        // The cut file starts with valid records and still sends nothing, so the whole file has to
        // be checked before the first frame goes out.
        EXPECT_TRUE(takeSent().empty()) << c.name;
    }
    f3().Text3MaxDLC->setText(QStringLiteral("8"));
    run(workDir.filePath("CAN_q7k_missing.qrx"));
    EXPECT_TRUE(status(f3()).startsWith(QStringLiteral("Cannot read file"))) << status(f3()).toStdString();
    EXPECT_TRUE(takeSent().empty());
}

TEST_F(Download, UnknownFileTypeIsRefusedUnlessTheUnitMatched)
{
    // The content is a valid image, so the refusal can only come from the name, which lacks the
    // `CAN` part that the files in the other download tests carry.
    const QString path = writeFile("firmware.qrx", fwimg::ToHex(fwimg::Image(0, 16)));
    run(path);
    EXPECT_EQ(dialogs.shown, QStringList({"FileType does not match UnitType. Download not done!"}));
    app->st.UnitFileMatch = true;
    run(path);
    EXPECT_EQ(dialogs.shown.size(), 1);
    EXPECT_TRUE(takeSent().empty());
    EXPECT_EQ(Items(f3().Combo1PgmFile)[0], path); // the download's start committed the choice
}

TEST_F(Download, AFailedLineStopsTheDownloadAndIsShown)
{
    const QByteArray text = fwimg::ToHex(fwimg::Image(0, 160));
    const QByteArray firstLine = text.left(text.indexOf('\r'));
    const QString path = writeFile("CAN_q7k.qrx", text);
    struct Case {
        int nak;
        int badEcho;
    } cases[] = {{1, 0}, {0, 1}};
    // The two rows separate the causes: a line the loader refuses, and a line whose echo comes
    // back altered. Both must end the same way.
    for (const Case& c : cases) {
        loader().enter();
        ClickWidget(f3().Cmd3Unlock);
        f3().Cmd3ClearScreens->click();
        loader().nakLines = c.nak;
        loader().badEchoFrames = c.badEcho;
        // Counted after the unlock, so that only lines of the download enter the difference. The
        // file has a dozen lines, so a difference of 1 means the rest was held back.
        const size_t before = loader().lines.size();
        run(path);
        EXPECT_EQ(status(f3()), QStringLiteral("Failed"));
        EXPECT_EQ(loader().lines.size() - before, 1u); // stopped after the failing line
        EXPECT_EQ(f3().RichTextBox1->toPlainText(), QString::fromLatin1(firstLine) + QStringLiteral("\n"));
    }
}

TEST_F(Download, UnansweredLineFailsAfterItsWaitAlsoAcrossMidnight)
{
    const QString path = writeFile("CAN_q7k.qrx", fwimg::ToHex(fwimg::Image(0, 64)));
    // The loader swallows just one line, the first of the download, so the whole delay measured
    // below is that line's wait.
    loader().silentLines = 1;
    clock.set(86400.0 - 1.0);
    run(path);
    EXPECT_EQ(status(f3()), QStringLiteral("Failed"));
    EXPECT_GT(clock.peek(), 3.3); // 4.311 s of waiting, 1 s of it before midnight
    EXPECT_LT(clock.peek(), 4.0);
    EXPECT_TRUE(f3().Timer3.isActive());
}

TEST_F(Download, ClicksDuringADownloadWaitForItsEnd)
{
    const auto img = fwimg::Image(0, 256);
    const QString path = writeFile("CAN_q7k.qrx", fwimg::ToHex(img));
    const size_t before = loader().lines.size();
    bool clicked = false;
    pump.onDoEvents = [&] {
        // The hook runs each time the program pumps events, and acts once, after three lines have
        // arrived.
        if (clicked || loader().lines.size() < before + 3) return;
        // Set before the clicks, because they may pump events themselves and would otherwise enter
        // this block again.
        clicked = true;
        ClickWidget(f3().Cmd3Download);
        ClickWidget(f3().Cmd3Unlock);
        TypeKeys(f3().Text3Terminal, QStringLiteral("::r\n"));
    };
    run(path);
    // The hook refers to local variables of this test while the pump belongs to the fixture, so it
    // is removed before they go out of scope.
    pump.onDoEvents = nullptr;
    EXPECT_TRUE(clicked);
    EXPECT_EQ(status(f3()), QStringLiteral("Application Download Complete"));
    EXPECT_EQ(loader().image(), img);
    // An extra unlock, a second download or the typed `::r` getting through would raise this
    // count, and a start command in mid-download would also end the loader.
    EXPECT_EQ(loader().lines.size() - before, 18u); // one 04 record, 16 data records, the end
    EXPECT_EQ(loader().recordsRefused, 0);
}

TEST_F(Download, ClosingTheProgramEndsADownloadAsFailed)
{
    const QString path = writeFile("CAN_q7k.qrx", fwimg::ToHex(fwimg::Image(0, 1024)));
    const size_t before = loader().lines.size();
    pump.onDoEvents = [&] {
        // Raises the closing flag from inside the download once three lines are through. The line
        // under way may still finish, hence the limit of four.
        if (loader().lines.size() >= before + 3) pump.setProgramClosing(true);
    };
    const double start = clock.peekMonotonic();
    run(path);
    pump.onDoEvents = nullptr;
    EXPECT_EQ(status(f3()), QStringLiteral("Failed"));
    EXPECT_LE(loader().lines.size() - before, 4u);
    // The wait for an unanswered line is over 4 s, so staying below one second shows that closing
    // breaks off the wait instead of letting it run out.
    EXPECT_LT(clock.peekMonotonic() - start, 1.0);
    // nothing more goes out
    takeSent();
    ClickWidget(f3().Cmd3Unlock);
    EXPECT_TRUE(takeSent().empty());
    EXPECT_EQ(status(f3()), QStringLiteral("Unlock Failed"));
}

TEST_F(Download, SRecordChecksumThatIsNotZeroFailsTheDownload)
{
    auto* l = &loader();
    // Withholds the loader's one-byte replies once `::k` is its last line, while the answers to
    // the records before it pass. The query then goes unacknowledged, its result is the eight
    // question marks, and that counts as not zero.
    bus.replyFilter = [l](CanMsg& m) { return l->lines.empty() || l->lines.back() != "::k" || m.LEN != 1; };
    run(writeFile("WPL_CAN.kvt", fwimg::ToSrec(fwimg::Image(0, 32))));
    EXPECT_EQ(status(f3()), QStringLiteral("Download Failed, Checksum not zero:????????"));
    EXPECT_TRUE(f3().RichTextBox1->toPlainText().contains(QStringLiteral("Checksum not zero")));
}

TEST_F(Download, PacingCountFollowsTheLineTimes)
{
    const QString path = writeFile("CAN_q7k.qrx", fwimg::ToHex(fwimg::Image(0, 32)));
    // four lines, each slower than 0.3 ms per character: x 0.9 each
    bus.replyDelayMs = 50;
    f3().Text3InitialTxWaitCount->setText(QStringLiteral("4000"));
    run(path);
    EXPECT_EQ(status(f3()), QStringLiteral("Application Download Complete"));
    // Four reductions by 0.9 give 3600, 3240, 2916 and 2624.4, shown without the fraction. The
    // text has a space in front, which toInt below skips.
    EXPECT_EQ(f3().Text3WaitCount->text(), QStringLiteral(" 2624"));
    // a fast loader: the count grows
    bus.replyDelayMs = 0;
    f3().Text3InitialTxWaitCount->setText(QStringLiteral("10"));
    ClickWidget(f3().Cmd3Download);
    EXPECT_GT(f3().Text3WaitCount->text().toInt(), 10);
    // a huge or negative start count is held in range
    for (const char* n : {"99999999999", "-5"}) {
        f3().Text3InitialTxWaitCount->setText(QString::fromLatin1(n));
        ClickWidget(f3().Cmd3Download);
        const double count = f3().Text3WaitCount->text().toDouble();
        EXPECT_GE(count, 0);
        EXPECT_LE(count, 1000000);
    }
}

} // namespace
