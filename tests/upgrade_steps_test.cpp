// The upgrade steps of the upgrade window, the program steps and the main window's one-button
// upgrade, on the simulated drive and its boot loader.
#include <QFile>
#include <QFileInfo>

#include "app/colours.h"
#include "app/controls.h"
#include "app/form16.h"
#include "firmware_images.h"
#include "fixture.h"
#include "sim/boot/bootloader.h"
#include "upgrade/bootversion.h"
#include "upgrade/form3.h"

namespace {

// A reply the loader acknowledges ends with these four bytes in this order; the refused or
// unacknowledged ones below end with CR and LF alone.
constexpr int ACK = 0x06, DC1 = 0x11, CR = 0x0D, LF = 0x0A;

CanMsg OneByte(uint32_t id, int b)
{
    CanMsg m;
    m.ID = id;
    m.LEN = 1;
    m.DATA[0] = static_cast<uint8_t>(b);
    return m;
}

// The file's text up to line n (1, 2, ...), which is cut after its start character and 19 digits.
QByteArray CutAfterOddDigits(const QByteArray& text, int n)
{
    // start walks to the first character of line n: each pass jumps past one line feed, so n = 3
    // takes two passes. Twenty characters are then kept, the colon and 19 digits, so the last byte
    // has half its digits. The text needs at least n - 1 line feeds; with fewer, indexOf gives -1,
    // start falls back to 0 and the cut moves to an earlier line.
    qsizetype start = 0;
    for (int i = 1; i < n; ++i) start = text.indexOf('\n', start) + 1;
    return text.left(start + 20);
}

// Base of the fixtures here. A test acts through the real widgets of the form and judges the
// result in three places: the form's fields, the frames taken from the bus, and the lines the
// simulated loader recorded.
struct UpgradeSteps : ProgramFixture {
    Form3& f3() { return app->forms.as<Form3>(3); }
    sim::BootLoader& loader() { return *sim::FindBootLoader(*drive); }

    // The base SetUp must run first, because the forms, the bus and the drive used here come from
    // it. The closing takeSent throws away the frames of the start-up, so that a test's frame
    // counts cover its own clicks.
    void SetUp() override
    {
        ProgramFixture::SetUp();
        f1().show();
        openPort();
        f3().show();
        // The window system's activations of the windows just shown are taken now, as the
        // program takes them before the user clicks anything (a step's hold would deliver them
        // at its end, and an activation of this window clears its advice line).
        pump.DoEvents();
        takeSent();
    }
    // WriteOnly truncates, so a second call with the same name replaces the old content. The QFile
    // closes as the function returns, which puts the bytes on disk before the caller hands the
    // path to the program.
    QString writeFile(const QString& name, const QByteArray& content)
    {
        const QString path = workDir.filePath(name);
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        f.write(content);
        return path;
    }
    // Goes the user's way, text and then Enter in the edit line, so that the form's own handling
    // of a new file name runs. The file need not exist; several tests pass a bare name or a
    // missing path.
    void chooseFile(const QString& path)
    {
        f3().Combo1PgmFile->setEditText(path);
        PressEnter(f3().Combo1PgmFile->lineEdit());
    }
    // A reply waiting on the bus, one byte per frame from the classic loader identifier.
    void injectReply(const QByteArray& text, std::initializer_list<int> tail = {})
    {
        for (char c : text) bus.inject(OneByte(0x7F9, static_cast<uint8_t>(c)));
        for (int b : tail) bus.inject(OneByte(0x7F9, b));
    }
    // The drive waits in its boot loader, unlocked.
    void bootMode()
    {
        // The unlock is a real click on the step, and its frames are dropped so that they do not
        // count in the test. The ASSERT leaves this helper alone when it fails; the calling test
        // still goes on.
        loader().enter();
        ClickWidget(f3().Cmd3Unlock);
        ASSERT_EQ(f3().Text3Status->text(), QStringLiteral("Unlocked"));
        takeSent();
    }
    // Lines the loader received since `from`.
    QList<QByteArray> linesSince(size_t from)
    {
        // `from` is an index into the loader's growing list: a test notes lines.size() before it
        // acts and passes it here. If nothing came since, the result is an empty list.
        QList<QByteArray> out;
        for (size_t i = from; i < loader().lines.size(); ++i) out << loader().lines[i];
        return out;
    }
    // The loader's command lines (no records) since `from`.
    QList<QByteArray> commandsSince(size_t from)
    {
        QList<QByteArray> out;
        // Commands begin with two colons and firmware records with one, which is what tells them
        // apart. The unlock line has a single colon too and therefore needs its own test.
        for (const QByteArray& l : linesSince(from))
            if (l.startsWith("::") || l == ":ZumTok") out << l;
        return out;
    }
    // Based on the monotonic clock, so a difference of two readings stays right even when a test
    // moves the time of day. Seconds become milliseconds.
    double nowMs() { return clock.peekMonotonic() * 1000.0; }
};

TEST_F(UpgradeSteps, EveryStepButtonShowsItsCaptionWhole)
{
    QApplication::processEvents();
    // All clipped captions are gathered before the check, so one failing run names each of them
    // rather than the first.
    QStringList clipped;
    for (QPushButton* b : f3().findChildren<QPushButton*>())
        if (b->isVisibleTo(&f3()) && CaptionWidth(b) > b->width()) clipped << b->text();
    EXPECT_EQ(clipped.join(QStringLiteral("; ")).toStdString(), "");
    EXPECT_EQ(f3().Cmd1ReadApplicationVersionIdx100Ah0->text(), QStringLiteral("Read Application Version  Idx100Ah0"));
}

// --- the loader version ("::c") and its table ---

TEST_F(UpgradeSteps, LoaderVersionSetsDownloadParametersAndUnitType)
{
    // The eight digits are two hexadecimal halves: 00040016 is major 4 and minor 0x16 = 22, shown
    // as 4.022, and 03870012 gives 903.018. In the rows for major 4, minor 17 and below keep the
    // wait count 4000 and one byte per frame, while 18 and above get 0 and 8. Major 6 and 8
    // replace a unit type of another family by ZRK or WPL but leave one that already begins so;
    // 4.017 and 4.002 clear a ZRK or WPL type.
    struct Case {
        const char* reply;  // what follows the echoed line
        // When false, the reply ends without ACK and DC1. The step then still uses the number but
        // reports a failure.
        bool ack;
        const char* unitBefore;
        const char* shown;   // Text3WarmbootVersion
        const char* wait;    // Text3InitialTxWaitCount
        const char* dlc;     // Text3MaxDLC
        const char* unitAfter;
        const char* status;
    } cases[] = {
        {": 00040016", true, "", "4.022", "0", "8", "", "Warmboot Version"},
        {": 00040012", true, "ZRK_Open_Loop", "4.018", "0", "8", "ZRK_Open_Loop", "Warmboot Version"},
        {": 00040011", true, "ZRK_Open_Loop", "4.017", "4000", "1", "", "Warmboot Version"},
        {": 00040011", true, "Torvex", "4.017", "4000", "1", "Torvex", "Warmboot Version"},
        {": 00040002", true, "Hybrid", "4.002", "4000", "1", "Hybrid", "Warmboot Version"},
        {": 00040002", true, "WPL", "4.002", "4000", "1", "", "Warmboot Version"},
        {": 00060003", true, "Torvex", "6.003", "0", "8", "ZRK", "Warmboot Version"},
        {": 00060003", true, "ZRK_Closed_Loop", "6.003", "0", "8", "ZRK_Closed_Loop", "Warmboot Version"},
        {": 00080001", true, "", "8.001", "0", "8", "WPL", "Warmboot Version"},
        {": 00080001", true, "WPLx", "8.001", "0", "8", "WPLx", "Warmboot Version"},
        {": 0003000A", true, "Hybrid", "3.010", "0", "8", "Hybrid", "Warmboot Version"},
        {": 03870012", true, "", "903.018", "0", "8", "", "Warmboot Version"},
        // parsed but not acknowledged: shown and applied, yet reported failed
        {": 00040016", false, "", "4.022", "0", "8", "", "Warmboot Version Reading Failed"},
        // too short, or not numbers: nothing changes
        {": 0004", true, "Torvex", "", "4000", "1", "Torvex", "Warmboot Version Reading Failed"},
        {": 0004zz16", true, "Torvex", "", "4000", "1", "Torvex", "Warmboot Version Reading Failed"},
    };
    for (const Case& c : cases) {
        ClickWidget(f3().Cmd1Start); // parameters back to 4000 and 1
        app->st.glbUnitType = QString::fromLatin1(c.unitBefore);
        // Start has just emptied this field, so a marker is put in. The rows with an unusable
        // reply expect an empty text, which shows that the step itself clears the old version.
        f3().Text3WarmbootVersion->setText(QStringLiteral("old"));
        // The reply is queued before the click because the step sends and waits within that click.
        // The leading ":c" stands for the echo of the command.
        if (c.ack) injectReply(QByteArray(":c") + c.reply, {ACK, DC1, CR, LF});
        else injectReply(QByteArray(":c") + c.reply, {CR, LF});
        ClickWidget(f3().Cmd3WarmbootVersion);
        EXPECT_EQ(f3().Text3WarmbootVersion->text(), QString::fromLatin1(c.shown)) << c.reply;
        EXPECT_EQ(f3().Text3InitialTxWaitCount->text(), QString::fromLatin1(c.wait)) << c.reply;
        EXPECT_EQ(f3().Text3MaxDLC->text(), QString::fromLatin1(c.dlc)) << c.reply;
        EXPECT_EQ(app->st.glbUnitType, QString::fromLatin1(c.unitAfter)) << c.reply;
        EXPECT_EQ(f3().Text3Status->text(), QString::fromLatin1(c.status)) << c.reply;
        // Holds for the failed rows as well: the step leaves the terminal timer running whatever
        // its result.
        EXPECT_TRUE(f3().Timer3.isActive());
    }
    // the line went out as "::c" each time, on the classic identifier
    int lines = 0;
    // After Start the frames carry one byte each, so a request puts its letter c into a frame of
    // its own. Counting those frames counts the requests, one for each row of the table.
    for (const CanMsg& m : takeSent())
        if (uint32_t{m.ID} == 0x7F8u && m.DATA[0] == 'c') ++lines;
    EXPECT_EQ(lines, static_cast<int>(std::size(cases)));
}

TEST_F(UpgradeSteps, LoaderVersionFromTheSimulatedLoader)
{
    bootMode();
    loader().versionMajor = 4;
    // 0x11 is 17, the highest minor in the table above that still gets the slow parameters, hence
    // 4.017 and one byte per frame. Here the loader builds the reply itself instead of the test.
    loader().versionMinor = 0x11;
    app->st.glbUnitType = QStringLiteral("Hybrid");
    ClickWidget(f3().Cmd3WarmbootVersion);
    EXPECT_EQ(f3().Text3Status->text(), QStringLiteral("Warmboot Version"));
    EXPECT_EQ(f3().Text3WarmbootVersion->text(), QStringLiteral("4.017"));
    EXPECT_EQ(f3().Text3MaxDLC->text(), QStringLiteral("1"));
    EXPECT_EQ(app->st.glbUnitType, QStringLiteral("Hybrid"));
    // Calls the formatter directly with a major number above 255: 0x387 is 903 and 0x12 is 18,
    // padded to three digits.
    EXPECT_EQ(LoaderVersionText({0x387, 0x12}), QStringLiteral("903.018"));
}

// --- Verify Config ---

TEST_F(UpgradeSteps, VerifyConfigComparesTheLoadersUnitWithTheFileType)
{
    // The digit after C decides between Torvex (1) and Hybrid (0) when the stored unit type is
    // empty or one of these two. A stored ZRK or WPL type wins over the digit, as the row with C0
    // and ZRK shows. The file type comes from the file's name. An unknown on either side is a
    // mismatch, even when both sides are "?".
    struct Case {
        const char* reply;  // after the echoed "o"
        bool ack;
        const char* unitType;
        const char* file;
        const char* verify;  // Text3VerifyConfig
        bool match;
    } cases[] = {
        {": C1", true, "", "CAN_q7k_v5.qrx", "UnitType=Torvex, FileType=Torvex", true},
        {": C3", true, "Hybrid", "CAN_QVA.qrx", "UnitType=Torvex, FileType=Torvex", true},
        {": C0", true, "", "CAN_q7k_v5.qrx", "UnitType=Hybrid, FileType=Torvex", false},
        {": C0", true, "Torvex", "CAN_Hybrid_v2.qrx", "UnitType=Hybrid, FileType=Hybrid", true},
        {": C1", true, "", "CAN_Hybrid_v2.qrx", "UnitType=Torvex, FileType=Hybrid", false},
        {": C1", true, "ZRK_Open_Loop", "ZRK_CAN_v3.kvt", "UnitType=ZRK, FileType=ZRK", true},
        {": C0", true, "ZRK", "ZRKxA.kvt", "UnitType=ZRK, FileType=ZRK", true},
        {": C1", true, "WPL", "WPL_CAN_v1.kvt", "UnitType=WPL, FileType=WPL", true},
        {": C1", true, "WPL", "CAN_q7k_v5.qrx", "UnitType=WPL, FileType=Torvex", false},
        {": C1", true, "", "firmware.qrx", "UnitType=Torvex, FileType=?", false},
        {": C1", false, "", "CAN_q7k_v5.qrx", "UnitType=?, FileType=Torvex", false},
        {": C1", false, "", "firmware.qrx", "UnitType=?, FileType=?", false},
        // acknowledged, but too short to carry the configuration character
        {"", true, "", "CAN_q7k_v5.qrx", "UnitType=?, FileType=Torvex", false},
    };
    for (const Case& c : cases) {
        dialogs.boxes.clear();
        app->st.glbUnitType = QString::fromLatin1(c.unitType);
        // Set to the opposite of the expected result, so a step that forgets to write the flag
        // fails the row.
        app->st.UnitFileMatch = !c.match;
        // These are names without files behind them. The step judges the name alone and does not
        // need the content.
        chooseFile(QString::fromLatin1(c.file));
        // Both arms spell out the initializer_list type because a bare braced list cannot be an
        // operand of the conditional operator.
        injectReply(QByteArray(":o") + c.reply, c.ack ? std::initializer_list<int>{ACK, DC1, CR, LF}
                                                      : std::initializer_list<int>{CR, LF});
        ClickWidget(f3().Cmd3VerifyConfig);
        EXPECT_EQ(f3().Text3VerifyConfig->text(), QString::fromLatin1(c.verify)) << c.file << c.reply;
        EXPECT_EQ(app->st.UnitFileMatch, c.match) << c.file;
        if (c.match) {
            // The expected word is cut out of the verify text: section gives "UnitType=Torvex",
            // and mid(9) drops the nine characters of "UnitType=", leaving "Torvex".
            EXPECT_EQ(f3().Text3Status->text(),
                      QStringLiteral("UnitType and FileType Match = ") + QString::fromLatin1(c.verify).section(u',', 0, 0).mid(9));
            EXPECT_TRUE(dialogs.boxes.empty());
        } else {
            EXPECT_EQ(f3().Text3Status->text(), QStringLiteral("Caution: UnitType and FileType Mis-Match"));
            // An ASSERT, because the lines below index boxes[0], which must exist. The list was
            // cleared at the start of the row, so one box means this click raised exactly one.
            ASSERT_EQ(dialogs.boxes.size(), 1u) << c.file;
            EXPECT_EQ(dialogs.boxes[0].title, QStringLiteral("Upgrade Warning"));
            EXPECT_EQ(dialogs.boxes[0].buttons, MsgBoxButtons::OkOnly | MsgBoxIcon::Critical);
            EXPECT_EQ(dialogs.boxes[0].prompt, QStringLiteral("Caution: UnitType and FileType Mis-Match\r\n") +
                                                   QString::fromLatin1(c.verify) +
                                                   QStringLiteral("\r\nCheck unit type and file type."));
        }
        EXPECT_TRUE(f3().Timer3.isActive());
    }
}

// --- application-side steps over SDO ---

TEST_F(UpgradeSteps, WriteToCorruptAndResetTakeTheDriveIntoItsLoader)
{
    // The program takes ownership through the unique_ptr. The raw pointer is kept to read the
    // recorded frames and is valid only as long as the program keeps this sink.
    RecordingTrace* trace = new RecordingTrace;
    app->installTraceSink(std::unique_ptr<TraceSink>(trace));
    ClickWidget(f3().Cmd1WriteToCorruptIdx5300h0With6102);
    auto sent = takeSent();
    ASSERT_EQ(sent.size(), 2u);
    // A CANopen SDO request goes to 0x600 plus the node number and its reply comes from 0x580 plus
    // that number, so node 0x41 gives 0x641 here and 0x5C1 in the trace below.
    EXPECT_EQ(uint32_t{sent[0].ID}, 0x641u);
    // 0x2B is an expedited SDO write of two bytes. Index 0x5300 follows with its low byte first,
    // then subindex 0, then the value: D6 17 is 0x17D6 = 6102.
    const uint8_t write[8] = {0x2B, 0x00, 0x53, 0x00, 0xD6, 0x17, 0x00, 0x00};
    EXPECT_EQ(0, std::memcmp(sent[0].DATA, write, 8));
    // The read-back of the same object: 0x40 asks for an upload. Its answer fills the 6102 shown
    // in the field.
    const uint8_t read[8] = {0x40, 0x00, 0x53, 0x00, 0, 0, 0, 0};
    EXPECT_EQ(0, std::memcmp(sent[1].DATA, read, 8));
    EXPECT_EQ(f3().Text1Idx5300Rd->text(), QStringLiteral("6102"));
    // both requests and both replies are traced, the replies as received in pane 1
    ASSERT_EQ(trace->frames.size(), 4u);
    // The trace runs request, reply, request, reply, so entry 1 is the drive's answer to the
    // write.
    EXPECT_EQ(trace->frames[1].prefix, QStringLiteral("<< "));
    EXPECT_EQ(trace->frames[1].kind, 1);
    EXPECT_EQ(uint32_t{trace->frames[1].msg.ID}, 0x5C1u);
    // The write of 6102 alone leaves the application running; the write of 6103 below is what
    // moves the drive into its loader.
    EXPECT_FALSE(loader().active());

    ClickWidget(f3().WriteToResetIdx5300h0With6103);
    sent = takeSent();
    // One frame, not two: unlike the write of 6102, this step does not read the object back.
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].DATA[4], 0xD7); // 6103
    EXPECT_EQ(sent[0].DATA[5], 0x17);
    EXPECT_TRUE(loader().active());
    EXPECT_TRUE(f3().Timer3.isActive());

    // The application is gone: a read-back without any answer shows so, not a value.
    ClickWidget(f3().Cmd1WriteToCorruptIdx5300h0With6102);
    // The field still held 6102 from the first click, so this also shows that a stale value does
    // not survive an unanswered read.
    EXPECT_EQ(f3().Text1Idx5300Rd->text(), QStringLiteral("Timeout"));
}

TEST_F(UpgradeSteps, SdoStepsWithoutNodeIdSendNothing)
{
    // Zero means that no node is selected. The steps then report it in their fields and must leave
    // the bus untouched.
    link().glbNodeId = 0;
    ClickWidget(f3().Cmd1WriteToCorruptIdx5300h0With6102);
    EXPECT_EQ(f3().Text1Idx5300Rd->text(), QStringLiteral("Error Select a NodeId"));
    ClickWidget(f3().WriteToResetIdx5300h0With6103);
    // With a node selected, 20 goes together with the node's own identifier 641 in the next table
    // but one. Presetting it shows that node 0 still leads to 7F8.
    app->st.BootVersion = 20;
    ClickWidget(f3().Cmd1ReadWarmbootVersionIdx5018h0);
    EXPECT_EQ(f3().Text1WarmbootVersionFromBoot->text(), QStringLiteral("?"));
    EXPECT_TRUE(takeSent().empty());
    EXPECT_EQ(f3().Text1UpgradeCob[0]->text(), QStringLiteral("7F8")); // node 0: classic
}

TEST_F(UpgradeSteps, AFailedRequestIsListedAndTheStepGoesOn)
{
    // Makes the bus report status 1 for a write; the number comes back as "ErrRet= 1" in the main
    // window's list.
    bus.writeStatus = 1;
    ClickWidget(f3().WriteToResetIdx5300h0With6103);
    // The ASSERT guards the item access below, which would get a null item from an empty list. The
    // last entry is compared because the list may already hold older lines.
    ASSERT_GE(f1().List1->count(), 1);
    EXPECT_EQ(f1().List1->item(f1().List1->count() - 1)->text(), QStringLiteral("ErrRet= 1, Index =5300h.0"));
}

TEST_F(UpgradeSteps, LoaderVersionBySdoChoosesTheMethod)
{
    const QString advice = QStringLiteral("Click \"SetBusTo500k\" , Upgrade via \"Classic Method\" Only");
    using A = sim::BootLoader::Answer;
    // An answered read shows the number and warns against changing the baud rate; an abort shows
    // "Not Exist" and silence "Timeout", both with the advice. Numbers 17 and 20 lead to the
    // node's own identifier 641, while 18 and each failure lead to 7F8. The classic loader stays
    // silent to SDO, hence "Timeout" even with an answer of Value.
    struct Case {
        bool inLoader;
        sim::BootLoader::Variant variant;
        int number;
        A answer;
        const char* shown;
        // A null pointer stands for the advice text declared above.
        const char* label4;
        const char* tx;
    } cases[] = {
        {false, sim::BootLoader::Variant::Classic, 18, A::Value, "18", "Do not change baud. Unit is communicating!", "7F8"},
        {false, sim::BootLoader::Variant::Specific, 20, A::Value, "20", "Do not change baud. Unit is communicating!", "641"},
        {false, sim::BootLoader::Variant::Classic, 18, A::Abort, "Not Exist", nullptr, "7F8"},
        {false, sim::BootLoader::Variant::Classic, 18, A::Silence, "Timeout", nullptr, "7F8"},
        {true, sim::BootLoader::Variant::Classic, 18, A::Value, "Timeout", nullptr, "7F8"},
        {true, sim::BootLoader::Variant::Specific, 17, A::Value, "17", "Do not change baud. Unit is communicating!", "641"},
        {true, sim::BootLoader::Variant::Specific, 20, A::Abort, "Not Exist", nullptr, "7F8"},
    };
    for (const Case& c : cases) {
        // Forgets the number of the previous row, so that a read which fails cannot pick its
        // identifier from an old success.
        app->st.BootVersion = 0;
        loader().useVariant(c.variant, c.number);
        if (c.inLoader) {
            // The simulated drive has two separate settings for this object, one for its loader
            // and one for its application. Only the one that fits the row's mode matters.
            loader().versionInLoader = c.answer;
            loader().enter();
        } else {
            loader().versionObject = c.answer;
            // Lets a row for the running application follow one that left the drive in its loader,
            // so the rows do not depend on their order.
            if (loader().active()) loader().runApplication();
        }
        ClickWidget(f3().Cmd1ReadWarmbootVersionIdx5018h0);
        EXPECT_EQ(f3().Text1WarmbootVersionFromBoot->text(), QString::fromLatin1(c.shown)) << c.shown << c.inLoader;
        EXPECT_EQ(f3().Label4->text(), c.label4 ? QString::fromLatin1(c.label4) : advice) << c.shown;
        EXPECT_EQ(f3().Text1UpgradeCob[0]->text(), QString::fromLatin1(c.tx)) << c.shown << c.inLoader;
        // The button follows the identifier and not the label: in the first row it is enabled
        // although the label says not to change the baud rate.
        EXPECT_EQ(f3().Cmd3SetBaud500->isEnabled(), QString::fromLatin1(c.tx) == QStringLiteral("7F8"));
        EXPECT_TRUE(f3().Cmd3SetBaud500->isVisible()) << "the button the advice names can be seen";
        const auto sent = takeSent();
        ASSERT_EQ(sent.size(), 1u);
        // One SDO read request, 0x40, for index 0x5018 with its low byte first.
        EXPECT_EQ(sent[0].DATA[0], 0x40);
        EXPECT_EQ(sent[0].DATA[1], 0x18);
        EXPECT_EQ(sent[0].DATA[2], 0x50);
    }
}

TEST_F(UpgradeSteps, ApplicationVersionIsReadAndShown)
{
    ClickWidget(f3().Cmd1ReadApplicationVersionIdx100Ah0);
    EXPECT_EQ(f3().Text1ApplicationVersion->text(), QStringLiteral("V7.23.4"));
    EXPECT_EQ(app->st.glbVersion, QStringLiteral("V7.23.4"));
    // In its loader the drive has no application to answer. The field then shows "00" while the
    // stored version becomes empty, so the two differ on a failure.
    loader().enter(); // no application answers
    ClickWidget(f3().Cmd1ReadApplicationVersionIdx100Ah0);
    EXPECT_EQ(f3().Text1ApplicationVersion->text(), QStringLiteral("00"));
    EXPECT_TRUE(app->st.glbVersion.isEmpty());
}

TEST_F(UpgradeSteps, StartClearsTheFieldsAndSetsTheSlowParameters)
{
    // The fields, the terminal box, the button and the label are first brought out of their start
    // state; otherwise the checks below would pass even if Start did nothing.
    for (QLineEdit* e : {f3().Text1ApplicationVersion, f3().Text1Idx5300Rd, f3().Text1WarmbootVersionFromBoot,
                         f3().Text3VerifyConfig, f3().Text3WarmbootVersion, f3().Text3WaitCount,
                         f3().Text3LoadedAddr, f3().Text3DwnLoadTime})
        e->setText(QStringLiteral("x"));
    f3().Display_Ascii_to_Form3_RichTextBox1('x');
    f3().Cmd3SetBaud500->setEnabled(false);
    f3().Label4->setText(QString());
    ClickWidget(f3().Cmd1Start);
    EXPECT_EQ(f3().Label4->text(), QStringLiteral("Message: None"));
    EXPECT_TRUE(f3().Text1ApplicationVersion->text().isEmpty());
    EXPECT_TRUE(f3().Text3DwnLoadTime->text().isEmpty());
    EXPECT_TRUE(f3().Text3VerifyConfig->text().isEmpty());
    EXPECT_TRUE(f3().RichTextBox1->toPlainText().isEmpty());
    EXPECT_EQ(f3().Text3InitialTxWaitCount->text(), QStringLiteral("4000"));
    EXPECT_EQ(f3().Text3MaxDLC->text(), QStringLiteral("1"));
    EXPECT_EQ(f3().Text3Status->text(), QStringLiteral("Status"));
    EXPECT_TRUE(f3().Cmd3SetBaud500->isEnabled());
    // Start works on the window alone and puts no frame on the bus.
    EXPECT_TRUE(takeSent().empty());
}

// --- boot-side steps ---

TEST_F(UpgradeSteps, EraseReadsTheMemorySystemAndPatchesOnlyTheOldUpgrader)
{
    // The three patch lines go out when three conditions meet: the file name is
    // BootUpgraderCANv4022 in exactly this spelling, the loader is 4.022 (0x16), and the memory
    // identifier is 0123AA. The other upgrader rows each break one of them. Version 903.018 also
    // skips the memory question "::i".
    struct Case {
        const char* file;
        int major, minor;
        const char* memory;
        QList<QByteArray> commands;
    } cases[] = {
        {"CAN_q7k.qrx", 4, 0x16, "0123AA", {"::c", "::i", "::M"}},
        {"CAN_q7k.qrx", 0x387, 0x12, "0123AA", {"::c", "::M"}},
        {"BootUpgraderCANv4022.qrx", 4, 0x16, "0122BA", {"::c", "::i", "::M"}},
        {"BootUpgraderCANv4022.qrx", 4, 0x16, "1F01C0", {"::c", "::i", "::M"}},
        {"BootUpgraderCANv4022.qrx", 4, 0x17, "0123AA", {"::c", "::i", "::M"}},
        {"BootUpgraderCANv4022.qrx", 4, 0x16, "0123AA", {"::c", "::i", "::W120F,BA", "::W1210,22", "::W1211,01", "::M"}},
        {"bootupgradercanv4022.qrx", 4, 0x16, "0123AA", {"::c", "::i", "::M"}},
    };
    bootMode();
    // The same firmware text serves all rows, so a difference between them comes from the file
    // name, the version or the memory identifier.
    const QByteArray firmware = fwimg::ToHex(fwimg::Image(0x2000, 64));
    for (const Case& c : cases) {
        chooseFile(writeFile(QString::fromLatin1(c.file), firmware));
        loader().versionMajor = c.major;
        loader().versionMinor = c.minor;
        loader().memoryId = c.memory;
        const size_t from = loader().lines.size();
        // The program learns the row's version through this click, and the erase step decides by
        // it. It is also why "::c" heads each expected list, `from` having been taken before.
        ClickWidget(f3().Cmd3WarmbootVersion);
        const double start = nowMs();
        ClickWidget(f3().Cmd3EraseApps);
        EXPECT_EQ(commandsSince(from), c.commands) << c.file << c.memory;
        EXPECT_EQ(f3().Text3Status->text(), QStringLiteral("Erased"));
        // Six commands mark the row with the patch. The time is that of the simulated clock and
        // starts after the version step, so it covers the erase step alone.
        if (c.commands.size() == 6) {
            EXPECT_GE(nowMs() - start, 1500); // the patch's pause
        }
        EXPECT_TRUE(f3().Timer3.isActive());
    }
    // The patch line "::W1211,01" names the address and the byte in hexadecimal, and the loader
    // recorded it that way.
    EXPECT_EQ(loader().patches().at(0x1211), 0x01);
}

TEST_F(UpgradeSteps, AFailedPatchLineEndsThePatchButNotTheErase)
{
    bootMode();
    chooseFile(writeFile(QStringLiteral("BootUpgraderCANv4022.qrx"), fwimg::ToHex(fwimg::Image(0x2000, 64))));
    loader().memoryId = "0123AA";
    ClickWidget(f3().Cmd3WarmbootVersion);
    // the status line as it changes
    QStringList statuses;
    // Context object of the connection. It is declared after the list the lambda writes to, so it
    // is destroyed first and ends the connection while the list still exists.
    QObject watcher;
    QObject::connect(f3().Text3Status, &QLineEdit::textChanged, &watcher, [&](const QString& t) {
        if (statuses.isEmpty() || statuses.back() != t) statuses << t;
    });
    const size_t from = loader().lines.size();
    // The silence is used up by two lines. The failed memory question does not prevent the patch,
    // the failed first patch line drops the other two, and "::M" is the third line and gets its
    // answer.
    loader().silentLines = 2; // "::i" and the first patch line get no answer
    ClickWidget(f3().Cmd3EraseApps);
    EXPECT_EQ(commandsSince(from), (QList<QByteArray>{"::i", "::W120F,BA", "::M"}));
    EXPECT_EQ(statuses, QStringList({"Memory System?...", "Memory_System Failed", "BootPatch Implementing...",
                                     "BootPatched Failed", "Eraseing...", "Erased"}));
    // no answer to the erase
    loader().silentLines = 10;
    ClickWidget(f3().Cmd3EraseApps);
    EXPECT_EQ(f3().Text3Status->text(), QStringLiteral("Erase Failed"));
}

// The single erase step looks at the selected file first, as the program steps do: a file that
// cannot be loaded whole erases nothing, and the status says why.
TEST_F(UpgradeSteps, EraseRefusesAFileThatCannotBeLoadedWhole)
{
    const auto img = fwimg::Image(0x2000, 200);
    const QByteArray whole = fwimg::ToHex(img);
    QByteArray badSum = whole;
    // Replaces one digit by another valid one, whatever stood there, so the record stays well
    // formed and just its sum is wrong. Position 20 lies in the second line, as the expected
    // status says.
    badSum[20] = badSum[20] == 'A' ? 'B' : 'A';
    struct Case {
        const char* what;
        QString file;
        const char* status;
    } cases[] = {
        {"checksum", writeFile("CAN_q7k_sum.qrx", badSum), "Checksum wrong in line 2"},
        {"cut off after an odd digit", writeFile("CAN_q7k_cut.qrx", CutAfterOddDigits(whole, 3)),
         "Odd number of digits in line 3"},
        {"no end record", writeFile("CAN_q7k_end.qrx", whole.left(whole.lastIndexOf(':'))),
         "File ends without its end record (01)"},
        {"no such file", workDir.filePath("CAN_q7k_none.qrx"), nullptr},
    };
    bootMode();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        chooseFile(c.file);
        // As the user goes: the loader's version, the unit's configuration, then Erase and Download.
        const size_t from = loader().lines.size();
        // Both steps still go to the loader with an unloadable file selected, which accounts for
        // the "::c" and "::o" expected below.
        for (QPushButton* b : {f3().Cmd3WarmbootVersion, f3().Cmd3VerifyConfig}) ClickWidget(b);
        ClickWidget(f3().Cmd3EraseApps);
        const QString status = f3().Text3Status->text();
        if (c.status) {
            EXPECT_EQ(status, QLatin1String(c.status));
        } else {
            EXPECT_FALSE(status.isEmpty());
        }
        ClickWidget(f3().Cmd3Download);
        // The download refuses the file for the same reason and with the same words as the erase
        // before it.
        EXPECT_EQ(f3().Text3Status->text(), status);
        // Neither the erase nor a record went to the loader.
        EXPECT_EQ(commandsSince(from), (QList<QByteArray>{"::c", "::o"}));
        // Counts all lines, since commandsSince leaves out firmware records and would not notice
        // one.
        EXPECT_EQ(linesSince(from).size(), 2);
    }
    // The intact text under a new name erases at once, which shows that the refusals came from the
    // files and left the loader usable.
    chooseFile(writeFile("CAN_q7k_good.qrx", whole));
    ClickWidget(f3().Cmd3EraseApps);
    EXPECT_EQ(f3().Text3Status->text(), QStringLiteral("Erased"));
}

TEST_F(UpgradeSteps, EraseNvmAsksFirstAndNeedsBothParts)
{
    bootMode();
    // No: nothing is sent and the terminal timer stays as it was.
    f3().Timer3.stop();
    dialogs.answers = {MsgBoxResult::No};
    ClickWidget(f3().Cmd3ClearObjDict);
    EXPECT_EQ(f3().Text3Status->text(), QStringLiteral("OBD Clear Cancelled"));
    EXPECT_FALSE(f3().Timer3.isActive());
    ASSERT_EQ(dialogs.boxes.size(), 1u);
    EXPECT_EQ(dialogs.boxes[0].title, QStringLiteral("Information"));
    EXPECT_EQ(MsgBoxButtonsOf(dialogs.boxes[0].buttons), MsgBoxButtons::YesNo);
    EXPECT_EQ(dialogs.boxes[0].prompt,
              QStringLiteral("Erase NVM (Non_Volatile Memory) will...\r\na) Clear the Object Dictionary. Therefore all "
                             "settings will go to default\r\nb) Clear the NodeId.\r\nc) Set Baud to 1MHz\r\n"
                             "              Do You Wish To Erase NVM? "));
    EXPECT_TRUE(takeSent().empty());

    // Yes: the advice, then both parts.
    dialogs.answers = {MsgBoxResult::Yes};
    ClickWidget(f3().Cmd3ClearObjDict);
    // The boxes are not cleared in between: one question from the refused attempt, then the second
    // question and the advice, which is therefore entry 2.
    ASSERT_EQ(dialogs.boxes.size(), 3u);
    EXPECT_EQ(dialogs.boxes[2].title, QStringLiteral("Action Needed"));
    EXPECT_EQ(dialogs.boxes[2].prompt,
              QStringLiteral("NodeId may need to be re-assigned via LSS.\r\nAfter Run Application step, Return to main "
                             "screen\r\nClick LSS button 'Set Node Id To' with desired NodeId."));
    EXPECT_EQ(f3().Text3Status->text(), QStringLiteral("OBD Cleared"));
    EXPECT_EQ(loader().nvmErased, 3);
    EXPECT_TRUE(f3().Timer3.isActive());

    // Only the first part acknowledged.
    loader().runApplication();
    dialogs.answers = {MsgBoxResult::Yes};
    injectReply("", {ACK, DC1, CR, LF});
    const double start = nowMs();
    ClickWidget(f3().Cmd3ClearObjDict);
    EXPECT_EQ(f3().Text3Status->text(), QStringLiteral("OBD Clear Failed"));
    // Milliseconds of the simulated clock. A shorter time would mean that the step gave up on the
    // second part early.
    EXPECT_GE(nowMs() - start, 2311); // the second part waited its whole time
}

TEST_F(UpgradeSteps, RunApplicationStartsOnlyALoadedImage)
{
    bootMode();
    // Nothing has been loaded yet, so the loader refuses to start and stays active.
    ClickWidget(f3().Cmd3RunApp);
    EXPECT_EQ(f3().Text3Status->text(), QStringLiteral("Run Failed"));
    EXPECT_TRUE(loader().active());
    chooseFile(writeFile("CAN_q7k.qrx", fwimg::ToHex(fwimg::Image(0, 64))));
    // The value the version step sets for the fast loaders; it is entered by hand because this
    // test does not run that step.
    f3().Text3InitialTxWaitCount->setText(QStringLiteral("0"));
    ClickWidget(f3().Cmd3Download);
    ClickWidget(f3().Cmd3RunApp);
    EXPECT_EQ(f3().Text3Status->text(), QStringLiteral("Run"));
    EXPECT_FALSE(loader().active());
}

TEST_F(UpgradeSteps, SetBusTo500kReopensTheAdapterThroughTheMainWindow)
{
    ASSERT_TRUE(f1().Label2->text().startsWith(QStringLiteral("Initted")));
    // The application does not answer: the advice names the button, which stands there to click.
    loader().versionObject = sim::BootLoader::Answer::Silence;
    ClickWidget(f3().Cmd1ReadWarmbootVersionIdx5018h0);
    ASSERT_EQ(f3().Text1WarmbootVersionFromBoot->text(), QStringLiteral("Timeout"));
    ASSERT_TRUE(f3().Label4->text().contains(QStringLiteral("\"SetBusTo500k\"")));
    EXPECT_TRUE(f3().Cmd3SetBaud500->isVisible());
    EXPECT_TRUE(f3().Cmd3SetBaud500->isEnabled());
    ClickWidget(f3().Cmd3SetBaud500);
    // 0x001C is the adapter's bit rate code for 500 kbit/s, in line with the "500K" in the label
    // below.
    EXPECT_EQ(bus.openedCode(), 0x001C);
    EXPECT_EQ(f1().Label2->text(), QStringLiteral("Initted, 0, 500K"));
    EXPECT_EQ(f3().Text3Status->text(), f1().Label2->text());
    EXPECT_TRUE(f3().Timer3.isActive());
}

TEST_F(UpgradeSteps, RestoreWritesNotesFollowTheUnitFamily)
{
    // Torvex gets the long notes with the file names; the two other types in the loop below get
    // the first line alone.
    app->st.glbUnitType = QStringLiteral("Torvex");
    ClickWidget(f3().Cmd3QvaRestoreWrites);
    Form16& help = app->forms.as<Form16>(16);
    EXPECT_TRUE(help.isVisible());
    const QString text = help.helpText();
    EXPECT_TRUE(text.startsWith(QStringLiteral("Consult Factory for Details")));
    EXPECT_TRUE(text.contains(QStringLiteral("BootRestoreQVA5_CAN.qrx")));
    EXPECT_TRUE(text.contains(QStringLiteral("CANopen_QVA_Release_v5p54.qrx")));
    EXPECT_TRUE(text.contains(QStringLiteral("3,2,2,7")));
    EXPECT_TRUE(text.trimmed().endsWith(QStringLiteral("04/18/2023")));
    EXPECT_EQ(help.outerWidthTwips(), 6705);
    EXPECT_EQ(help.outerHeightTwips(), 5610);
    // The window is already open with the long text from the first click, so an exact comparison
    // also proves that the text is replaced and not added to.
    for (const char* unit : {"ZRK_Open_Loop", "WPL"}) {
        app->st.glbUnitType = QString::fromLatin1(unit);
        ClickWidget(f3().Cmd3QvaRestoreWrites);
        EXPECT_EQ(help.helpText(), QStringLiteral("Consult Factory for Details")) << unit;
    }
}

// --- program steps ---

struct ProgramSteps : UpgradeSteps {
    // 200 bytes from address 0x100. The loader's memory is later compared with this map, address
    // by address and byte by byte.
    std::map<uint32_t, uint8_t> img = fwimg::Image(0x100, 200);
    void SetUp() override
    {
        UpgradeSteps::SetUp();
        // The loader is entered but not unlocked, because the program steps send the unlock line
        // ":ZumTok" themselves.
        loader().enter();
        loader().versionMinor = 0x16; // fast parameters
    }
};

TEST_F(ProgramSteps, MatchingUnitAndFileRunEveryStepToTheLoadedImage)
{
    chooseFile(writeFile("CAN_q7k_v6.qrx", fwimg::ToHex(img)));
    ClickWidget(f3().Cmd3PgmSteps);
    // Counting from 0 takes in the whole life of the loader in this test, so a doubled or
    // unexpected command would show.
    EXPECT_EQ(commandsSince(0), (QList<QByteArray>{":ZumTok", "::c", "::o", "::i", "::M"}));
    EXPECT_EQ(f3().Text3Status->text(), QStringLiteral("Application Download Complete"));
    EXPECT_EQ(loader().image(), img);
    EXPECT_TRUE(app->st.UnitFileMatch);
}

TEST_F(ProgramSteps, AMismatchRunsOnlyTheFirstThreeSteps)
{
    // The loader's configuration character becomes 0, which reads as Hybrid, while the name
    // CAN_q7k_v6 reads as Torvex.
    loader().configChar = '0'; // a Hybrid unit
    chooseFile(writeFile("CAN_q7k_v6.qrx", fwimg::ToHex(img)));
    ClickWidget(f3().Cmd3PgmSteps);
    // Compares the raw list and not just the commands, so it also rules out a firmware record.
    EXPECT_EQ(loader().lines, (std::vector<QByteArray>{":ZumTok", "::c", "::o"}));
    EXPECT_FALSE(app->st.UnitFileMatch);
    EXPECT_EQ(f3().Text3Status->text(), QStringLiteral("Caution: UnitType and FileType Mis-Match"));
    ASSERT_EQ(dialogs.boxes.size(), 1u);
    EXPECT_EQ(dialogs.boxes[0].title, QStringLiteral("Upgrade Warning"));
}

// A file that cannot be loaded whole (missing, or cut short) is named before anything goes to the
// unit: no unlock, no version or type question, no erase.
TEST_F(ProgramSteps, AFileThatFailsItsCheckSendsNothing)
{
    QByteArray cut = fwimg::ToHex(img);
    cut.chop(13); // no end record
    const QString cutPath = writeFile("CAN_q7k_cut.qrx", cut);
    const QString missing = QFileInfo(cutPath).absolutePath() + QStringLiteral("/CAN_q7k_none.qrx");
    const struct {
        QString path;
        QString status;
    } cases[] = {
        {cutPath, QStringLiteral("File ends without its end record (01)")},
        {missing, QStringLiteral("Cannot read file ") + missing},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        // Starts each case with an empty record, so that the check for no lines speaks of this
        // case alone.
        loader().lines.clear();
        chooseFile(c.path);
        ClickWidget(f3().Cmd3PgmSteps);
        EXPECT_TRUE(loader().lines.empty());
        EXPECT_EQ(f3().Text3Status->text(), c.status);
    }
}

TEST_F(ProgramSteps, ClicksDuringTheStepsWaitForTheirEnd)
{
    chooseFile(writeFile("CAN_q7k_v6.qrx", fwimg::ToHex(img)));
    bool clicked = false;
    // The pump calls this hook from inside the running steps, which is the one place where a click
    // can arrive in their middle. Two lines at the loader mean that the unlock and the version
    // step have already sent theirs.
    pump.onDoEvents = [&] {
        if (clicked || loader().lines.size() < 2) return;
        // Set before the clicks, because a click may pump events again and would otherwise enter
        // this block a second time.
        clicked = true;
        for (QPushButton* b : {f3().Cmd3EraseApps, f3().Cmd3RunApp, f3().Cmd3PgmSteps, f3().Cmd3Unlock,
                               f3().Cmd1WriteToCorruptIdx5300h0With6102})
            ClickWidget(b);
    };
    ClickWidget(f3().Cmd3PgmSteps);
    // The hook refers to local variables of the test and must be gone before they are.
    pump.onDoEvents = nullptr;
    EXPECT_TRUE(clicked);
    // The same list as in an undisturbed run: the five clicks added no command to the sequence and
    // did not repeat one.
    EXPECT_EQ(commandsSince(0), (QList<QByteArray>{":ZumTok", "::c", "::o", "::i", "::M"}));
    EXPECT_EQ(f3().Text3Status->text(), QStringLiteral("Application Download Complete"));
}

// --- the main window's Repeat Upgrade ---

struct RepeatUpgrade : UpgradeSteps {
    std::map<uint32_t, uint8_t> img;
    void SetUp() override
    {
        UpgradeSteps::SetUp();
        // The user closes the port and the upgrade window, and picks the new firmware.
        f1().CAN_CloseKey->click();
        f3().hide();
        img = fwimg::Image(0x2000, 600);
        const QByteArray version = "VERSION=V7.30.1";
        // The loop runs one past the text to write a closing zero: 15 characters fill 0x2100 to
        // 0x210E and the zero goes to 0x210F. This lies inside the 600 bytes from 0x2000, so no
        // gap arises, and it is the version the upgraded drive reports at the end.
        for (int i = 0; i <= version.size(); ++i)
            img[0x2100 + i] = i < version.size() ? static_cast<uint8_t>(version[i]) : 0;
        chooseFile(writeFile("CAN_q7k_v7p30.qrx", fwimg::ToHex(img)));
        takeSent();
    }
    QStringList prompts() { return dialogs.shown; }
};

TEST_F(RepeatUpgrade, ApplicationToLoaderToNewApplicationOnBothLoaderKinds)
{
    for (auto variant : {sim::BootLoader::Variant::Classic, sim::BootLoader::Variant::Specific}) {
        loader().useVariant(variant, variant == sim::BootLoader::Variant::Classic ? 18 : 20);
        // The first round leaves the drive with the new version, so the old one is put back to let
        // the second round start from the same state.
        drive->setVersion("V7.23.4");
        dialogs.shown.clear();
        const size_t from = loader().lines.size();
        ClickWidget(f1().CmdUpgradePt1);

        EXPECT_EQ(BackColourOf(f1().CmdUpgradePt1), colour::Apricot);
        EXPECT_EQ(f3().Text1ApplicationVersion->text(), QStringLiteral("V7.23.4"));
        EXPECT_EQ(f3().Text1Idx5300Rd->text(), QStringLiteral("6102"));
        // "::r" at the end starts the new application, a step that the program steps of the
        // upgrade window leave to the user.
        EXPECT_EQ(commandsSince(from), (QList<QByteArray>{":ZumTok", "::c", "::o", "::i", "::M", "::r"}));
        EXPECT_EQ(loader().image(), img);
        EXPECT_FALSE(loader().active());
        EXPECT_EQ(f3().Text3Status->text(), QStringLiteral("Run"));
        EXPECT_FALSE(f3().isVisible()); // closed as its close box does
        EXPECT_EQ(prompts(), QStringList({"Application Version Determined to be V7.30.1"}));
        EXPECT_TRUE(f1().Label2->text().startsWith(QStringLiteral("Closed")));
        EXPECT_FALSE(f1().CheckMonitorSdo->isChecked());
        // The drive is already in its loader when its version is asked for. The classic loader
        // does not answer SDO, so the read times out and the upgrade goes on over 7F8; the
        // specific one answers 20 and is addressed as 641.
        if (variant == sim::BootLoader::Variant::Classic) {
            EXPECT_EQ(f3().Text1WarmbootVersionFromBoot->text(), QStringLiteral("Timeout"));
            EXPECT_EQ(f3().Text1UpgradeCob[0]->text(), QStringLiteral("7F8"));
        } else {
            EXPECT_EQ(f3().Text1WarmbootVersionFromBoot->text(), QStringLiteral("20"));
            EXPECT_EQ(f3().Text1UpgradeCob[0]->text(), QStringLiteral("641"));
        }
    }
    // the window's block was written on the way
    QFile ini(workDir.filePath(QStringLiteral("VIZizadezez.ini")));
    ASSERT_TRUE(ini.open(QIODevice::ReadOnly));
    EXPECT_TRUE(ini.readAll().contains("PgmText="));
}

TEST_F(RepeatUpgrade, EveryWaitEndsAcrossMidnight)
{
    // A day has 86400 seconds, so the time of day falls back to 0 two seconds after the click. A
    // wait that compared plain times of day would then not reach its end.
    clock.set(86400.0 - 2.0); // midnight falls into the first waits
    ClickWidget(f1().CmdUpgradePt1);
    EXPECT_EQ(prompts(), QStringList({"Application Version Determined to be V7.30.1"}));
    // A reading below 60 shows both that midnight was passed and that the whole upgrade finished
    // within a minute of it.
    EXPECT_LT(clock.peek(), 60.0);
}

TEST_F(RepeatUpgrade, ClosingTheProgramEndsItWithoutFurtherSteps)
{
    // The closing begins as soon as the loader has its first line, in the middle of the sequence
    // and before the erase.
    pump.onDoEvents = [&] {
        if (!loader().lines.empty()) pump.setProgramClosing(true);
    };
    const double start = clock.peekMonotonic();
    ClickWidget(f1().CmdUpgradePt1);
    pump.onDoEvents = nullptr;
    // value(0) gives an empty array for an empty list, so a missing command fails the comparison
    // instead of stopping the program.
    EXPECT_EQ(commandsSince(0).value(0), QByteArray(":ZumTok"));
    EXPECT_FALSE(commandsSince(0).contains("::M"));
    EXPECT_TRUE(loader().image().empty());
    EXPECT_TRUE(dialogs.shown.isEmpty());
    // Ten seconds of simulated time: the remaining waits must break off rather than run to their
    // full length.
    EXPECT_LT(clock.peekMonotonic() - start, 10.0);
}

TEST_F(RepeatUpgrade, AMismatchAbortsBeforeAnyErase)
{
    loader().configChar = '0'; // a Hybrid unit, a Torvex file
    ClickWidget(f1().CmdUpgradePt1);
    EXPECT_EQ(commandsSince(0), (QList<QByteArray>{":ZumTok", "::c", "::o"}));
    // The first box is the warning of the configuration step, the second the abort of the upgrade
    // itself, so the user has to confirm both.
    ASSERT_EQ(dialogs.boxes.size(), 2u);
    EXPECT_EQ(dialogs.boxes[0].title, QStringLiteral("Upgrade Warning"));
    EXPECT_EQ(dialogs.boxes[1].prompt, QStringLiteral("Upgrade Aborted."));
    EXPECT_EQ(dialogs.boxes[1].title, QStringLiteral("Upgrade File MisMatch"));
    EXPECT_EQ(dialogs.boxes[1].buttons, MsgBoxButtons::OkOnly | MsgBoxIcon::Critical);
    EXPECT_TRUE(loader().active()); // the unit waits in its loader, its application not erased
}

TEST_F(RepeatUpgrade, ABrokenFileStopsItBeforeAnythingGoesToTheDrive)
{
    QByteArray badSum = fwimg::ToHex(img);
    badSum[20] = badSum[20] == 'A' ? 'B' : 'A'; // a checksum no longer fits
    const QByteArray whole = fwimg::ToHex(img);
    const QByteArray cutOdd = CutAfterOddDigits(whole, 3);
    struct Case {
        const char* what;
        QByteArray text;
        const char* status;
    } cases[] = {
        {"checksum", badSum, "Checksum wrong in line 2"},
        {"cut off after an odd digit", cutOdd, "Odd number of digits in line 3"},
        {"empty", QByteArray(), "File is empty"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The same name is written anew for each case, so the upgrade has to look at the present
        // content of the file and not at an earlier result for that path.
        chooseFile(writeFile("CAN_q7k_v7p30.qrx", c.text));
        dialogs.boxes.clear();
        takeSent();
        ClickWidget(f1().CmdUpgradePt1);
        EXPECT_TRUE(takeSent().empty()); // not even the version read: the drive is left alone
        EXPECT_TRUE(commandsSince(0).isEmpty());
        EXPECT_FALSE(loader().active());
        EXPECT_EQ(drive->mode(), sim::NodeMode::Application);
        EXPECT_EQ(f3().Text3Status->text(), QLatin1String(c.status));
        ASSERT_EQ(dialogs.boxes.size(), 1u);
        EXPECT_EQ(dialogs.boxes[0].title, QStringLiteral("Upgrade File Error"));
        EXPECT_EQ(dialogs.boxes[0].buttons, MsgBoxButtons::OkOnly | MsgBoxIcon::Critical);
        EXPECT_EQ(dialogs.boxes[0].prompt,
                  QLatin1String(c.status) + QStringLiteral("\r\nUpgrade Aborted. Nothing was erased."));
    }
    // Mended, the file goes through the whole upgrade.
    chooseFile(writeFile("CAN_q7k_v7p30.qrx", whole));
    // The failed attempts left their messages in this list, which the loop does not clear, so it
    // is emptied before the exact comparison below.
    dialogs.shown.clear();
    ClickWidget(f1().CmdUpgradePt1);
    EXPECT_EQ(prompts(), QStringList({"Application Version Determined to be V7.30.1"}));
    EXPECT_EQ(loader().image(), img);
}

TEST_F(RepeatUpgrade, ASecondClickWhileItRunsIsIgnored)
{
    bool clicked = false;
    pump.onDoEvents = [&] {
        // Three lines mean that unlock, version and configuration are done and the erase is still
        // to come. The flag is set ahead of the clicks so that events pumped by them do not repeat
        // the block.
        if (clicked || loader().lines.size() < 3) return;
        clicked = true;
        ClickWidget(f1().CmdUpgradePt1);
        ClickWidget(f3().Cmd3PgmSteps);
    };
    ClickWidget(f1().CmdUpgradePt1);
    pump.onDoEvents = nullptr;
    EXPECT_TRUE(clicked);
    EXPECT_EQ(commandsSince(0), (QList<QByteArray>{":ZumTok", "::c", "::o", "::i", "::M", "::r"}));
    // One closing message, so the second click neither started another upgrade nor queued one for
    // later.
    EXPECT_EQ(dialogs.shown, QStringList({"Application Version Determined to be V7.30.1"}));
}

} // namespace
