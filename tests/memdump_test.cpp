// The main window's memory dumps into the message screen's trace pane, and the parameter reads
// of "Read Parameters and Save to File", on the simulated drive's memories.
#include <QTimer>

#include "app/memdump.h"
#include "register_fixture.h"
#include "trace/form9.h"
#include "upgrade/form3.h"

namespace {

// Runs each dump by clicking its main window button, then checks the trace pane's lines against
// the simulated memory and the SDO requests against the expected traffic. A click returns only
// when its dump has ended, so whatever must happen in the middle of one is done from the pump's
// onDoEvents hook. The two helpers give both sides of the comparison: what the pane holds and what
// the memory says it should hold.
struct MemoryDumps : RegisterFixture {
    QStringList paneLines()
    {
        // Splitting text that ends in a line break yields an empty last piece, which is dropped so
        // that size() counts dump lines.
        QStringList l = app->forms.as<Form9>(9).RichTextBox1_MsgBd[1]->text().split(QStringLiteral("\r\n"));
        if (!l.isEmpty() && l.last().isEmpty()) l.removeLast();
        return l;
    }
    QString bytesAt(uint32_t a, int n)
    {
        QString s;
        // Each byte brings its own leading space, so "1000 " plus this string has two spaces after
        // the address.
        for (int i = 0; i < n; ++i) s += QStringLiteral(" %1").arg(mem->dataByte(a + i), 2, 16, QLatin1Char('0')).toUpper();
        return s;
    }
};

TEST_F(MemoryDumps, RamDumpWritesItsLinesAfterTheLastReadAndIgnoresASecondClick)
{
    app->forms.as<Form9>(9).RichTextBox1_MsgBd[1]->setText(QStringLiteral("old trace\r\n"));
    int clicksDuring = 0;
    QStringList captions;
    // The hook runs while the dump is reading. Its eleventh call clicks the button again; the
    // counter has already moved past 10 by then, so event handling inside that click cannot click
    // once more.
    pump.onDoEvents = [&] {
        captions << f1().CmdReadRam->text();
        if (clicksDuring++ == 10) {
            EXPECT_EQ(paneLines(), QStringList{"old trace"}) << "the pane is emptied only after the last read";
            ClickWidget(f1().CmdReadRam); // a second dump would start here
        }
    };
    ClickWidget(f1().CmdReadRam);
    // The hook refers to locals of this test, so it must not outlive them.
    pump.onDoEvents = nullptr;

    const QStringList lines = paneLines();
    // 4096 bytes at 16 a line make 256 lines, the last at 1000h + 255 * 16 = 1FF0h. The captions
    // count the same addresses in decimal, 4096 to 8191.
    ASSERT_EQ(lines.size(), 256);
    EXPECT_EQ(lines[0], QStringLiteral("1000 ") + bytesAt(0x1000, 16));
    EXPECT_TRUE(lines[0].startsWith(QStringLiteral("1000  ")));
    EXPECT_EQ(lines[255], QStringLiteral("1FF0 ") + bytesAt(0x1FF0, 16));
    EXPECT_EQ(f1().CmdReadRam->text(), QStringLiteral("Read Ram "));
    EXPECT_TRUE(captions.contains(QStringLiteral("Read Ram 4096")));
    EXPECT_TRUE(captions.contains(QStringLiteral("Read Ram 8191")));
    const QStringList sent = sdo();
    EXPECT_EQ(sent.count(QStringLiteral("R5302.2")), 4096) << "one dump, not two";
    EXPECT_EQ(sent[0], QStringLiteral("W5302.1=1000"));
    EXPECT_EQ(sent[1], QStringLiteral("R5302.2"));
}

TEST_F(MemoryDumps, FlashAndMicrocontrollerLinesShowWordsAndLongsAsRead)
{
    // Flash is addressed by word: 2001h is the second column of the first line, and 2048 lines of
    // four words end at 2000h + 2047 * 4 = 3FFCh.
    mem->setFlashWord(0x2001, 0x1234);
    ClickWidget(f1().CmdReadNvmFlash);
    QStringList lines = paneLines();
    ASSERT_EQ(lines.size(), 2048);
    EXPECT_EQ(lines[0], QStringLiteral("2000  %1 1234 %2 %3")
                            .arg(mem->flashWord(0x2000), 4, 16, QLatin1Char('0'))
                            .arg(mem->flashWord(0x2002), 4, 16, QLatin1Char('0'))
                            .arg(mem->flashWord(0x2003), 4, 16, QLatin1Char('0'))
                            .toUpper());
    EXPECT_EQ(lines[2047], QStringLiteral("3FFC  FFFF FFFF FFFF FFFF")) << "erased flash";
    EXPECT_EQ(f1().CmdReadNvmFlash->text(), QStringLiteral("Read Nvm Flash "));

    // Rising byte values make the byte order visible: 10 11 12 13 at 6FF0h must read as the long
    // 13121110, lowest address in the lowest byte.
    for (uint32_t i = 0; i < 16; ++i) mem->setMemByte(0x6FF0 + i, static_cast<uint8_t>(0x10 + i));
    takeSent();
    ClickWidget(f1().CmdReadRamRenesas);
    lines = paneLines();
    ASSERT_EQ(lines.size(), 1536);
    EXPECT_EQ(lines[1535], QStringLiteral("00006FF0  13121110 17161514 1B1A1918 1F1E1D1C"));
    EXPECT_TRUE(lines[0].startsWith(QStringLiteral("00001000  ")));
    EXPECT_EQ(f1().CmdReadRamRenesas->text(), QStringLiteral("Read Ram Renesas"));
    const QStringList sent = sdo();
    // The address is written again for each long and moves on by 4, the size of one read.
    EXPECT_EQ(sent.mid(0, 3), (QStringList{"W5303.1=00001000", "R5303.4", "W5303.1=00001004"}));
}

TEST_F(MemoryDumps, FailedReadsShowQuestionMarksAndASilentDriveEndsTheReading)
{
    drive->od().find(0x5302, 2)->access = sim::Access::WO; // every byte read aborts
    ClickWidget(f1().CmdReadRam);
    QStringList lines = paneLines();
    ASSERT_EQ(lines.size(), 256);
    EXPECT_EQ(lines[0], QStringLiteral("1000  ?? ?? ?? ?? ?? ?? ?? ?? ?? ?? ?? ?? ?? ?? ?? ??")) << "not 40, the abort value's byte";

    drive->od().find(0x5302, 2)->access = sim::Access::RW;
    takeSent();
    // The pane must still get its 256 lines, with question marks for the bytes that were not read.
    drive->sdoSilentRequests = -1;
    ClickWidget(f1().CmdReadRam);
    EXPECT_LT(sdo().count(QStringLiteral("R5302.2")), 20) << "the dump does not wait out 4096 silent reads";
    lines = paneLines();
    ASSERT_EQ(lines.size(), 256);
    EXPECT_EQ(lines[255], QStringLiteral("1FF0  ?? ?? ?? ?? ?? ?? ?? ?? ?? ?? ?? ?? ?? ?? ?? ??"));
    EXPECT_EQ(f1().CmdReadRam->text(), QStringLiteral("Read Ram "));
}

TEST_F(MemoryDumps, ClosingTheProgramEndsADump)
{
    int pumps = 0;
    pump.onDoEvents = [&] {
        // The program starts closing at the tenth pump, well inside the dump.
        if (++pumps == 10) pump.setProgramClosing(true);
    };
    ClickWidget(f1().CmdReadNvmFlash);
    pump.onDoEvents = nullptr;
    pump.setProgramClosing(false);
    EXPECT_LT(sdo().count(QStringLiteral("R5301.2")), 20);
    // The running mark has to be cleared on an early end too, not just after a full dump.
    EXPECT_FALSE(app->st.DumpRunning);
}

TEST_F(MemoryDumps, StoreSetupReadsTheParametersInOrderAndStartsTheUpgradeTimer)
{
    // Ticked first, so that the check after the click proves the button itself stops cycle
    // reading.
    f1().CheckMonitorSdo->setChecked(true);
    takeSent();
    ClickWidget(f1().Cmd1_StoreSetup);
    EXPECT_FALSE(f1().CheckMonitorSdo->isChecked());
    const QStringList sent = sdo();
    ASSERT_EQ(sent.size(), 44);
    EXPECT_EQ(sent.first(), QStringLiteral("R6007.0"));
    // Positions 30 and 31 of the 44 requests: an entry with subindexes is read one subindex at a
    // time, in rising order.
    EXPECT_EQ(sent.mid(30, 2), (QStringList{"R608F.1", "R608F.2"}));
    EXPECT_EQ(sent.last(), QStringLiteral("R6502.0"));
    EXPECT_TRUE(app->forms.as<Form3>(3).Timer3.isActive());
}

} // namespace
