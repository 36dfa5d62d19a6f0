// The save/restore window (flash words through 5301h) and the two NVM record windows (records
// through 5303h) on the simulated drive's one non-volatile memory image: rows, active side,
// validity texts, the 6081h marks, record counts, record names, live objects, and the 1010h
// entries and save with their wait and read-back.
#include <QPushButton>

#include "app/colours.h"
#include "app/nvmrecords.h"
#include "register_fixture.h"
#include "sim/nvm/image.h"
#include "window_input.h"
#include "windows/multiturn/form29.h"
#include "windows/multiturn/form30.h"
#include "windows/profile/form5.h"

namespace {

using sim::NvmImage;

// NVM address n of sector s as a flash byte address.
uint32_t At(int sector, uint32_t n) { return NvmImage::nvmAddress(sector, n); }

struct NvmWindows : RegisterFixture {
    NvmImage* image = nullptr;
    void SetUp() override
    {
        RegisterFixture::SetUp();
        image = drive->find<NvmImage>();
        ASSERT_NE(image, nullptr);
        image->exposeViews(NvmImage::kBothViews);
        f1().show();
    }
    void open(const char* button) { ClickWidget(f1().findChild<QPushButton*>(QString::fromLatin1(button))); }
    Form5& f5() { return app->forms.as<Form5>(5); }
    Form29& f29() { return app->forms.as<Form29>(29); }
    Form30& f30() { return app->forms.as<Form30>(30); }
    void turn5()
    {
        if (!f5().isVisible()) open("CmdNVM");
        app->forms.runTurn(5);
    }
    void turn29()
    {
        if (!f29().isVisible()) open("CmdNVM_Renesas");
        app->forms.runTurn(29);
    }
    void turn30()
    {
        if (!f30().isVisible()) open("CmdNVM2_Renesas");
        app->forms.runTurn(30);
    }
    // How long a click took on the fake clock, in ms.
    double msTaken(QWidget* w)
    {
        const double before = clock.MonotonicMs();
        ClickWidget(w);
        return clock.MonotonicMs() - before;
    }
};

TEST_F(NvmWindows, SaveRestoreRowsReadBothSectorsWordByWord)
{
    takeSent();
    turn5();
    const QStringList sent = sdo();
    EXPECT_EQ(sent.count(QStringLiteral("R5301.2")), 80);
    EXPECT_EQ(sent.filter(QStringLiteral("W5301.1=")).size(), 80);
    EXPECT_EQ(sent.mid(0, 4), (QStringList{"W5301.1=2004", "R5301.2", "W5301.1=2005", "R5301.2"}));
    EXPECT_TRUE(sent.contains(QStringLiteral("W5301.1=3437"))) << "sector 2: 1000h words further";

    Form5& f = f5();
    EXPECT_EQ(f.TextFlash1[3]->text(), "0100 0000 0000 00FF");
    EXPECT_EQ(f.TextFlash2[7]->text(), "FFFF FFFF FFFF FFFF");
    EXPECT_EQ(f.TextFlash1[7]->text(), "FF00 FFFF FFFF FFFF");
    EXPECT_EQ(f.TextFlash2[1]->text(), "BF00 0000 0000 0041") << "node id record, the word at a+3 first";
    EXPECT_EQ(f.TextCurrentValue[7]->text(), "2");
    EXPECT_EQ(f.TextCurrentValue[8]->text(), "00000241") << "1400h.1: the first receive PDO's COB-ID of node 41h";
    for (int k : {0, 1, 2}) EXPECT_EQ(f.TextCurrentValue[k]->text(), "");
}

// Designate words and the validity records of one partition; what both windows make of them.
TEST_F(NvmWindows, DesignateWordMatrixAndFallBackToTheOtherSector)
{
    const uint16_t kFFFF = NvmImage::kActive, kFF00 = NvmImage::kBackup;
    enum Rec { Valid, Invalid, Neither, Blank };
    struct Case {
        uint16_t d1, d2;
        Rec r1, r2;
        const char* side5;
        const char* mark5;
        const char* side29;
        const char* mark29;
    };
    const Case cases[] = {
        {kFF00, kFFFF, Invalid, Valid, "2", "Valid", "2", "Valid"},
        {kFFFF, kFFFF, Invalid, Valid, "2", "Valid", "2", "Valid"},       // both active: sector 2 wins
        {kFFFF, kFFFF, Valid, Invalid, "2", "InValid", "2", "InValid"},
        {kFFFF, kFF00, Neither, Valid, "1", "Valid", "1", "Valid"},       // side 1 falls back to sector 2
        {kFFFF, kFF00, Valid, Invalid, "1", "Valid", "1", "Valid"},
        {kFF00, kFFFF, Valid, Blank, "2", "Valid", "2", "Valid"},         // side 2 falls back to sector 1
        {kFF00, kFFFF, Neither, Blank, "2", "InValid", "2", "InValid"},   // neither decides
        {kFF00, kFF00, Valid, Valid, "0", "NVM_Error", "2", "Valid"},     // no active side
    };
    const auto put = [&](uint32_t at, Rec r) {
        switch (r) {
        case Valid: image->setValueRecord(at, 0xFF); break;
        case Invalid: image->setValueRecord(at, 0); break;
        case Neither: image->setValueRecord(at, 0x12); break;
        case Blank: image->eraseRecord(at); break;
        }
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.d1 << "/" << c.d2 << " records " << c.r1 << "," << c.r2);
        image->setDesignate(1, c.d1);
        image->setDesignate(2, c.d2);
        put(At(1, 0x014), c.r1);
        put(At(2, 0x014), c.r2);
        turn5();
        turn29();
        EXPECT_EQ(f5().TextCurrentValue[7]->text(), c.side5);
        EXPECT_EQ(f5().TextCurrentValue[4]->text(), c.mark5);
        EXPECT_EQ(f29().rows.TextCurrentValue[7]->text(), c.side29);
        EXPECT_EQ(f29().rows.TextCurrentValue[4]->text(), c.mark29);
        if (c.d1 == kFF00 && c.d2 == kFF00) {
            for (int k = 3; k <= 6; ++k) EXPECT_EQ(f5().TextCurrentValue[k]->text(), "NVM_Error");
        }
        // one image: both windows show the same texts
        for (int k = 0; k < 10; ++k) {
            EXPECT_EQ(f5().TextFlash1[k]->text(), f29().rows.TextFlash1[k]->text()) << k;
            EXPECT_EQ(f5().TextFlash2[k]->text(), f29().rows.TextFlash2[k]->text()) << k;
        }
    }
}

TEST_F(NvmWindows, ProfileVelocityMarks)
{
    struct Case {
        int activeSector;
        uint32_t current, stored1, stored2;
        const char* row5;
        const char* row29;
    };
    const Case cases[] = {
        {2, 0x0007D000, 0x11, 0x0007D000, "0007D000 =Def =Nvm", "0007D000 =Default =Nvm"},
        {2, 0x0007D000, 0x11, 0x22, "0007D000 =Def", "0007D000 =Default"},
        {2, 0x00002710, 0x11, 0x22, "00002710", "00002710"},
        {2, 0x00002710, 0x2710, 0x22, "00002710 =Nvm", "00002710"}, // only sector 2's copy counts on side 2
        {1, 0x00002710, 0x2710, 0x22, "00002710 =Nvm", "00002710 =Nvm"},
        {1, 0x0007D000, 0x0007D000, 0x22, "0007D000 =Def =Nvm", "0007D000 =Default =Nvm"},
        {2, 0xFFFFFFF6, 0x11, 0xFFFFFFF6, "FFFFFFF6 =Nvm", "FFFFFFF6 =Nvm"}, // a negative value
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.current << " side " << c.activeSector);
        image->setActiveSector(c.activeSector);
        drive->od().set(0x6081, 0, c.current);
        image->setValueRecord(At(1, 0x434), c.stored1, 0x6081, 0);
        image->setValueRecord(At(2, 0x434), c.stored2, 0x6081, 0);
        turn5();
        turn29();
        EXPECT_EQ(f5().TextCurrentValue[9]->text(), c.row5);
        EXPECT_EQ(f29().rows.TextCurrentValue[9]->text(), c.row29);
    }
}

TEST_F(NvmWindows, SaveThroughTheDriveChangesTheImageAndBothWindowsShowIt)
{
    drive->od().set(0x6081, 0, 0x3000);
    turn5();
    turn29();
    EXPECT_EQ(f5().TextCurrentValue[9]->text(), "00003000");
    EXPECT_EQ(f29().rows.TextCurrentValue[9]->text(), "00003000");
    const QString before = f5().TextFlash2[9]->text();

    takeSent();
    ClickWidget(f5().Cmd5_SaveToNVM);
    const std::vector<CanMsg> sent = takeSent();
    ASSERT_FALSE(sent.empty());
    EXPECT_EQ(SdoRequestText(sent.front()), "W1010.1=65766173");
    EXPECT_EQ(f5().Text5SaveStatus->text(), "00000001");
    EXPECT_EQ(image->saves, 1);

    turn5();
    turn29();
    EXPECT_NE(f5().TextFlash2[9]->text(), before);
    EXPECT_EQ(StoredValueOf(f5().TextFlash2[9]->text()), "00003000");
    EXPECT_EQ(f5().TextCurrentValue[9]->text(), "00003000 =Nvm");
    EXPECT_EQ(f29().rows.TextCurrentValue[9]->text(), "00003000 =Nvm");
    EXPECT_EQ(f29().rows.TextFlash2[9]->text(), f5().TextFlash2[9]->text());
    EXPECT_EQ(BackColourOf(f29().rows.TextFlash2[9]), colour::LightGreen);
}

TEST_F(NvmWindows, TypingSixGivesTheSaveSignatureAndWriteSendsIt)
{
    Form5& f = f5();
    open("CmdNVM");
    QLineEdit* box = f.Text1010hWrite[1];
    EXPECT_EQ(box->text(), "65766173");
    EXPECT_EQ(f.Text1010hWrite[0]->text(), "");
    box->clear();
    TypeKeys(box, QStringLiteral("6"));
    EXPECT_EQ(box->text(), "65766173");
    EXPECT_EQ(Tag(box), "") << "the next key or Enter makes the request";
    PressEnter(box);
    EXPECT_EQ(Tag(box), "&h65766173");

    takeSent();
    EXPECT_LT(msTaken(f.Cmd5Write[1]), 511) << "a confirmed write waits for nothing";
    const QStringList sent = sdo();
    EXPECT_EQ(sent, (QStringList{"W1010.1=65766173", "R1010.1"}));
    EXPECT_EQ(box->text(), "00000001");
    EXPECT_EQ(Tag(box), "");

    // a "6" after a lone "6" gives the signature too; the next key makes the tag and lands where
    // the caret stands
    box->setText(QStringLiteral("6"));
    TypeKeys(box, QStringLiteral("6"));
    EXPECT_EQ(box->text(), "65766173");
    TypeKeys(box, QStringLiteral("x"));
    EXPECT_EQ(Tag(box), "&h65766173");
    EXPECT_EQ(box->text(), "6x5766173");
}

TEST_F(NvmWindows, WriteButtonServesOnlyItsTag)
{
    Form5& f = f5();
    open("CmdNVM");
    // no request: nothing happens
    takeSent();
    ClickWidget(f.Cmd5Write[2]);
    EXPECT_TRUE(sdo().isEmpty());
    // not a number: the tag is "R", the row is only read back
    QLineEdit* box = f.Text1010hWrite[1];
    box->clear();
    TypeKeys(box, QStringLiteral("xyz\n"));
    EXPECT_EQ(Tag(box), "R");
    ClickWidget(f.Cmd5Write[1]);
    EXPECT_EQ(sdo(), (QStringList{"R1010.1"}));
    EXPECT_EQ(box->text(), "00000001");
    // a write the drive refuses (sub 0 is read-only) waits 511 ms, then reads back
    QLineEdit* box0 = f.Text1010hWrite[0];
    TypeKeys(box0, QStringLiteral("5\n"));
    EXPECT_EQ(Tag(box0), "&h5");
    const double took = msTaken(f.Cmd5Write[0]);
    EXPECT_GE(took, 511);
    EXPECT_LT(took, 800);
    EXPECT_EQ(sdo(), (QStringList{"W1010.0=00000005", "R1010.0"}));
    EXPECT_EQ(box0->text(), "00000001");
    // a sub-index the drive lacks shows the abort value
    TypeKeys(f.Text1010hWrite[3], QStringLiteral("\n"));
    ClickWidget(f.Cmd5Write[3]);
    EXPECT_EQ(f.Text1010hWrite[3]->text(), "0001E240");
}

TEST_F(NvmWindows, RefusedSaveWaitsThenShowsWhatTheDriveReports)
{
    drive->od().find(0x1010, 1)->access = sim::Access::RO;
    open("CmdNVM");
    const double took = msTaken(f5().Cmd5_SaveToNVM);
    EXPECT_GE(took, 511);
    EXPECT_LT(took, 800);
    EXPECT_EQ(f5().Text5SaveStatus->text(), "00000001");
    EXPECT_EQ(image->saves, 0);
}

TEST_F(NvmWindows, HiddenWindowsReadNothing)
{
    for (int n : {5, 29, 30}) {
        app->forms.get(n);
        takeSent();
        app->forms.runTurn(n);
        EXPECT_TRUE(sdo().isEmpty()) << n;
    }
    // The routine itself does nothing while its window is hidden.
    f5().RefreshSaveRestoreWindow();
    EXPECT_TRUE(sdo().isEmpty());
}

TEST_F(NvmWindows, RecordCountsRowsAndColoursOfNvm1)
{
    // sector 1's User part: two stored records, one with a bad checksum that counts nowhere
    image->setValueRecord(At(1, 0x508), 0x1234);
    image->setByte(At(1, 0x508) + 7, 0);
    takeSent();
    turn29();
    const QStringList sent = sdo();
    EXPECT_EQ(sent.filter(QStringLiteral("W5303.1=")).size(), 704 + 80);
    EXPECT_EQ(sent.count(QStringLiteral("R5303.5")), 704 + 20);
    EXPECT_EQ(sent.count(QStringLiteral("R5303.3")), 80);
    EXPECT_EQ(sent.count(QStringLiteral("R6081.0")), 1);
    EXPECT_EQ(sent.size(), 704 * 2 + 180 + 2);

    Form29& f = f29();
    EXPECT_EQ(f.TextNonBlankCount[3]->text(), "2");
    EXPECT_EQ(f.TextBlankCount[3]->text(), "61");
    EXPECT_EQ(f.TextTotal[3]->text(), "63");
    EXPECT_EQ(f.TextTotal[7]->text(), "64");
    EXPECT_EQ(f.TextTotal[4]->text(), "128") << "sector 2's Generic part";

    EXPECT_EQ(f.rows.TextFlash1[3]->text(), "0100 0000 0000 00FF");
    EXPECT_EQ(BackColourOf(f.rows.TextFlash1[3]), colour::LightGreen);
    EXPECT_EQ(BackColourOf(f.rows.TextFlash2[7]), colour::WindowBackground) << "blank designate: active";
    EXPECT_EQ(BackColourOf(f.rows.TextFlash1[7]), colour::LightGrey) << "FF00 without checksum";
    EXPECT_EQ(f.rows.TextCurrentValue[3]->text(), "Valid");
    EXPECT_EQ(f.rows.TextCurrentValue[0]->text(), "") << "rows without a decoder";

    // an aborted read shows E240 and, as a state, leaves the colour
    drive->od().find(0x5303, 3)->access = sim::Access::WO;
    drive->od().find(0x5303, 5)->access = sim::Access::WO;
    turn29();
    EXPECT_EQ(f.rows.TextFlash1[3]->text(), "E240 E240 E240 E240");
    EXPECT_EQ(BackColourOf(f.rows.TextFlash1[3]), colour::LightGreen);
    EXPECT_EQ(f.TextTotal[0]->text(), "0");
    EXPECT_EQ(f.rows.TextCurrentValue[7]->text(), "2");
}

TEST_F(NvmWindows, Nvm2NamesRecordsOnlyFromAGreenSide)
{
    // the memory window's state of block 15's indicator can be made to read "bad checksum"
    bool badState = false;
    sim::OdEntry* stateEntry = drive->od().find(0x5303, 5);
    auto readState = stateEntry->onRead;
    stateEntry->onRead = [&, readState](sim::OdEntry& e) {
        readState(e);
        const uint32_t a = drive->od().get(0x5303, 1);
        if (badState && a >= 0x107800 && a < 0x107808) e.setU32(1);
    };
    enum Ind { Upgrade, Done, BadSum, Empty };
    struct Case {
        int activeBlock; // 14 or 15
        Ind b14, b15;
        bool b15StateBad;
        const char* shown;
    };
    const Case cases[] = {
        {15, Upgrade, Done, false, "UG_DONE"},
        {14, Upgrade, Done, false, "UPGRADE"},
        {15, Done, Upgrade, true, "UG_DONE"},  // reads "F845 4441 5247 5055" but grey: the other side
        {15, Empty, Upgrade, true, "InValid"},
        {15, Done, BadSum, false, "UG_DONE"},  // a bad checksum byte: no name, grey
        {14, Empty, Empty, false, "InValid"},
    };
    const auto put = [&](uint32_t at, Ind i) {
        switch (i) {
        case Upgrade: image->setTextRecord(at, "UPGRADE"); break;
        case Done: image->setTextRecord(at, "UG DONE"); break;
        case BadSum:
            image->setTextRecord(at, "UPGRADE");
            image->setByte(at + 7, 0xF9);
            break;
        case Empty: image->eraseRecord(at); break;
        }
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.activeBlock << " " << c.b14 << "," << c.b15 << " " << c.b15StateBad);
        image->eraseRecord(0x1077F8);
        image->eraseRecord(0x107FF8);
        image->setWord((c.activeBlock == 14 ? 0x107FF8 : 0x1077F8) + 6, NvmImage::kBackup);
        put(0x107000, c.b14);
        put(0x107800, c.b15);
        badState = c.b15StateBad;
        turn30();
        EXPECT_EQ(f30().rows.TextCurrentValue[7]->text(), c.activeBlock == 14 ? "1" : "2");
        EXPECT_EQ(f30().rows.TextCurrentValue[0]->text(), c.shown);
        EXPECT_EQ(f30().rows.TextCurrentValue[1]->text(), "KVTORB ");
        if (c.b15StateBad) { EXPECT_EQ(BackColourOf(f30().rows.TextFlash2[0]), colour::LightGrey); }
    }
    EXPECT_EQ(f30().rows.TextFlash1[1]->text(), "0820 4252 4F54 564B");
}

TEST_F(NvmWindows, Nvm2LiveObjects)
{
    struct Case {
        uint32_t fpga, pvlMap;
        const char* row8;
        const char* row9;
    };
    const Case cases[] = {
        {250, 10, "00FA = 2.50", "000A = 10"},
        {5, 0, "0005 = .05", "0000 = 0"},
        {0xFFFF, 0xFFFE, "FFFF = -.01", "FFFE = -2"}, // signed reads
    };
    drive->od().addNumber(0x5161, 0, 2, 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.row8);
        drive->od().set(0x5161, 0, c.fpga);
        drive->od().set(0x5511, 0, c.pvlMap);
        turn30();
        EXPECT_EQ(f30().rows.TextCurrentValue[8]->text(), c.row8);
        EXPECT_EQ(f30().rows.TextCurrentValue[9]->text(), c.row9);
    }
}

} // namespace

namespace {

// A drive that stops answering ends a turn of the NVM windows after a few unanswered reads, not
// after hundreds of them; the texts not read keep what they showed. A drive that misses a reply or
// two is read to the end.
TEST_F(NvmWindows, SilentDriveEndsTheTurn)
{
    turn5();
    turn29();
    turn30();
    struct Case {
        int window;
        QLineEdit* probe;
    };
    const Case cases[] = {{5, f5().TextFlash2[9]}, {29, f29().rows.TextFlash2[9]}, {30, f30().rows.TextFlash2[9]}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.window);
        const QString before = c.probe->text();
        drive->sdoSilentRequests = -1;
        takeSent();
        const double start = clock.MonotonicMs();
        app->forms.runTurn(c.window);
        EXPECT_LT(clock.MonotonicMs() - start, 10000) << "three unanswered reads, not hundreds";
        EXPECT_LT(sdo().size(), 20);
        EXPECT_EQ(c.probe->text(), before);

        drive->sdoSilentRequests = 2; // two requests go unanswered, then the drive answers again
        image->setValueRecord(At(2, 0x434), 0x1234, 0x6081, 0);
        image->setValueRecord(0x107880, 0x1234, 0x5511, 0);
        app->forms.runTurn(c.window);
        EXPECT_NE(c.probe->text(), before) << "read to the end";
        drive->sdoSilentRequests = 0;
        image->setValueRecord(At(2, 0x434), 0x2710, 0x6081, 0);
        image->setValueRecord(0x107880, 10, 0x5511, 0);
    }
}

// A key typed into the main window while a window's turn reads a record (replies 120 ms late)
// shows once the step of the word it came in has ended, before the next word is selected: each
// word's selection and read is a group of its own (a record's state read goes with its last word).
struct RecordWordCase {
    const char* name;
    const char* button;
    int window;
    const char* read;   // a word's read
    const char* select; // a word's selection
};
const RecordWordCase kRecordWords[] = {
    {"save/restore: flash words", "CmdNVM", 5, "R5301.2", "W5301.1="},
    {"Renesas NVM: record words", "CmdNVM_Renesas", 29, "R5303.3", "W5303.1="},
};

void PrintTo(const RecordWordCase& c, std::ostream* os) { *os << c.name; }

class RecordWordSteps : public NvmWindows, public ::testing::WithParamInterface<RecordWordCase> {};

TEST_P(RecordWordSteps, AKeyTypedDuringARecordsReadWaitsForOneWordsStep)
{
    const RecordWordCase& c = GetParam();
    open(c.button);
    ASSERT_TRUE(app->forms.get(c.window).isVisible());
    QLineEdit* box = f1().Text1LssNodeId;
    UserClick(box);
    ASSERT_EQ(QApplication::focusWidget(), box);
    bus.replyDelayMs = 120;
    takeSent();
    const auto selections = [&] {
        long n = 0;
        for (const CanMsg& m : bus.sent)
            if (m.ID == 0x641 && SdoRequestText(m).startsWith(QString::fromLatin1(c.select))) ++n;
        return n;
    };
    long typedAfter = -1, shownAfter = -1;
    QObject::connect(box, &QLineEdit::textEdited, box, [&] {
        shownAfter = selections();
        bus.replyDelayMs = 0; // the rest of the turn at once
    });
    pump.onDoEvents = [&] {
        if (typedAfter >= 0 || !pump.userInputHeld() || bus.sent.empty()) return;
        if (SdoRequestText(bus.sent.back()) != QString::fromLatin1(c.read)) return;
        typedAfter = selections();
        wsinput::Key(Qt::Key_7, Qt::NoModifier, QStringLiteral("7"));
    };
    app->forms.runTurn(c.window);
    pump.onDoEvents = nullptr;
    QObject::disconnect(box, nullptr, box, nullptr);
    ASSERT_GE(typedAfter, 1) << "no word read in the turn";
    EXPECT_EQ(shownAfter, typedAfter) << "the key waited past its word's step";
    EXPECT_EQ(box->text(), QStringLiteral("7"));
}

INSTANTIATE_TEST_SUITE_P(Windows, RecordWordSteps, ::testing::ValuesIn(kRecordWords),
                         [](const ::testing::TestParamInfo<RecordWordCase>& i) { return std::to_string(i.index); });

} // namespace
