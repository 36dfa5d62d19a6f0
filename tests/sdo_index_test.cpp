// Numeric object access: request frames, reply decoding, aborts, counters and the waits.
#include "sdo_fixture.h"
#include "window_input.h"

#include <QLabel>
#include <QLineEdit>
#include <QListWidget>

using sim::Access;

// ---------------------------------------------------------------- request frames

struct RequestCase {
    const char* name;
    bool write;
    uint32_t index;
    int sub;
    int64_t value;
    int size;
    std::vector<int> data;
};

TEST_F(SdoLink, RequestFramesCarryCommandIndexAndValueLittleEndian)
{
    const RequestCase cases[] = {
        {"read", false, 0x6041, 0, 0, 0, {0x40, 0x41, 0x60, 0x00, 0, 0, 0, 0}},
        {"read sub 5", false, 0x1018, 5, 0, 0, {0x40, 0x18, 0x10, 0x05, 0, 0, 0, 0}},
        {"read index above 16 bits", false, 0x16041, 2, 0, 0, {0x40, 0x41, 0x60, 0x02, 0, 0, 0, 0}},
        {"write size 4", true, 0x607A, 0, 0x12345678, 4, {0x23, 0x7A, 0x60, 0, 0x78, 0x56, 0x34, 0x12}},
        {"write size 3", true, 0x2000, 1, 0xABCDEF, 3, {0x27, 0x00, 0x20, 1, 0xEF, 0xCD, 0xAB, 0}},
        {"write size 2", true, 0x6040, 0, 6, 2, {0x2B, 0x40, 0x60, 0, 6, 0, 0, 0}},
        {"write size 1", true, 0x6060, 0, 1, 1, {0x2F, 0x60, 0x60, 0, 1, 0, 0, 0}},
        {"write size 2 of -1 sends all four bytes", true, 0x6040, 0, -1, 2, {0x2B, 0x40, 0x60, 0, 0xFF, 0xFF, 0xFF, 0xFF}},
        {"write size 1 of 300 sends all four bytes", true, 0x6060, 0, 300, 1, {0x2F, 0x60, 0x60, 0, 0x2C, 0x01, 0, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        bus.sent.clear();
        trace.frames.clear();
        const uint32_t st = c.write ? link.SdoSendWriteRequest(0x05, c.index, c.sub, c.value, c.size, true)
                                    : link.SdoSendReadRequest(0x05, c.index, c.sub, true);
        EXPECT_EQ(st, 0u);
        ASSERT_EQ(bus.sent.size(), 1u);
        const CanMsg& m = bus.sent[0];
        EXPECT_EQ(uint32_t{m.ID}, 0x605u);
        EXPECT_EQ(m.LEN, 8);
        EXPECT_EQ(m.MSGTYPE, 0);
        EXPECT_EQ(bytesOf(m), c.data);
        ASSERT_EQ(trace.frames.size(), 1u);
        EXPECT_EQ(trace.frames[0].kind, 0);
        EXPECT_EQ(trace.frames[0].prefix, QStringLiteral(">> "));
    }
    bus.sent.clear();
    trace.frames.clear();
    link.SdoSendReadRequest(0x05, 0x6041, 0, false);
    EXPECT_EQ(bus.sent.size(), 1u);
    EXPECT_TRUE(trace.frames.empty()) << "untraced request reached the trace";
}

// ---------------------------------------------------------------- reads

struct ReadCase {
    const char* name;
    int size;
    uint32_t stored;
    bool isSigned;
    std::function<void(CanMsg&)> edit; // changes the drive's reply, or nothing
    double expected;
};

TEST_F(SdoLink, ReadDecodesRepliesOfAnyServer)
{
    const ReadCase cases[] = {
        {"2 bytes 4Bh", 2, 0x1237, false, nullptr, 4663},
        {"1 byte FFh unsigned", 1, 0xFF, false, nullptr, 255},
        {"1 byte FFh signed", 1, 0xFF, true, nullptr, -1},
        {"4 bytes unsigned", 4, 0xFFFFFFFF, false, nullptr, 4294967295.0},
        {"4 bytes signed", 4, 0xFFFFFFFF, true, nullptr, -1},
        {"2 bytes signed positive", 2, 0x7FFF, true, nullptr, 32767},
        {"2 bytes signed negative", 2, 0xF830, true, nullptr, -2000},
        {"size not indicated (42h) reads 4 bytes", 2, 0x1237, false,
         [](CanMsg& m) { m.DATA[0] = 0x42; m.DATA[6] = 0x01; }, 0x00011237},
        {"short reply: bytes past LEN read as 0", 4, 0x12345678, false, [](CanMsg& m) { m.LEN = 6; }, 0x5678},
        {"short reply of 4 bytes with LEN 5", 4, 0xFFFFFFFF, true, [](CanMsg& m) { m.LEN = 5; }, 255},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        drive.od().addNumber(0x2100, 3, c.size, c.stored);
        bus.sent.clear();
        if (c.edit) editReply(-1, [&](CanMsg& m) { c.edit(m); return true; });
        else bus.replyFilter = nullptr;
        link.SdoReadOk = false;
        EXPECT_EQ(link.SdoReadIndex(0x2100, 3, c.isSigned), c.expected);
        EXPECT_TRUE(link.SdoReadOk);
        EXPECT_EQ(requests().size(), 1u);
        EXPECT_EQ(uint32_t{link.LastSdoReply.ID}, 0x5C1u);
        EXPECT_EQ(link.LastSdoReply.DATA[1], 0x00);
        EXPECT_EQ(link.LastSdoReply.DATA[2], 0x21);
    }
    EXPECT_EQ(link.glbNoReplyTimeouts, 0);
    EXPECT_EQ(link.glbWrongIndexReply, 0);
    EXPECT_TRUE(ui.lines.isEmpty());
}

TEST_F(SdoLink, ReadAnsweredByAbortGivesAbortValueAndKeepsTheAbortFrame)
{
    drive.od().addNumber(0x6041, 0, 2, 0x0237);
    drive.od().addNumber(0x2200, 0, 4, 5, Access::WO);
    struct {
        uint32_t index;
        int sub;
        uint32_t code;
    } cases[] = {
        {0x6099, 0, 0x06020000}, // no such object
        {0x6041, 7, 0x06090011}, // no such sub-index
        {0x2200, 0, 0x06010001}, // write-only
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        EXPECT_EQ(link.SdoReadIndex(c.index, c.sub, false), Link::kAbortValue);
        EXPECT_FALSE(link.SdoReadOk);
        const CanMsg& r = link.LastSdoReply;
        EXPECT_EQ(bytesOf(r), (std::vector<int>{0x80, int(c.index & 0xFF), int(c.index >> 8), c.sub, int(c.code & 0xFF),
                                                int((c.code >> 8) & 0xFF), int((c.code >> 16) & 0xFF), int(c.code >> 24)}));
    }
    // The next good read is OK again.
    EXPECT_EQ(link.SdoReadIndex(0x6041, 0, false), 0x237);
    EXPECT_TRUE(link.SdoReadOk);
    EXPECT_EQ(link.glbNoReplyTimeouts + link.glbWrongIndexReply + link.glbRxOvertime, 0);
}

TEST_F(SdoLink, SilentNodeCostsTwoRequestsFourCountsAndAboutOnePointTwoSeconds)
{
    drive.od().addNumber(0x6041, 0, 2, 0x0237);
    drive.sdoSilentRequests = -1;
    double value = -1;
    const double ms = msTaken([&] { value = link.SdoReadIndex(0x6041, 0, false); });
    EXPECT_EQ(value, Link::kNoReplyValue);
    EXPECT_FALSE(link.SdoReadOk);
    EXPECT_EQ(requests().size(), 2u);
    EXPECT_EQ(link.glbNoReplyTimeouts, 4);
    EXPECT_EQ(ui.noReply, QStringLiteral("4"));
    EXPECT_GE(ms, 4 * 302.0);
    EXPECT_LT(ms, 1350.0);
    EXPECT_EQ(ui.overtime, QStringLiteral("311")) << "a pass of 151 ms is no over-time wait";
}

TEST_F(SdoLink, ReadWithoutReplyNeverDecodesAnotherFramesBytes)
{
    drive.od().addNumber(0x6041, 0, 2, 0x0237);
    drive.sdoSilentRequests = -1;
    // Frames of other kinds and other nodes pass by during the waits.
    bus.inject(makeCanMsg(0x181, 8, {0x43, 0x41, 0x60, 0x00, 0x11, 0x22, 0x33, 0x44}), 10);
    bus.inject(makeCanMsg(0x5C2, 8, {0x4B, 0x41, 0x60, 0x00, 0x55, 0x66, 0, 0}), 20);
    EXPECT_EQ(link.SdoReadIndex(0x6041, 0, false), Link::kNoReplyValue);
    EXPECT_FALSE(link.SdoReadOk);
    EXPECT_EQ(link.glbNoReplyTimeouts, 4);
}

TEST_F(SdoLink, WrongObjectIsWaitedOutWithoutNewRequest)
{
    drive.od().addNumber(0x6041, 0, 2, 0x0237);
    // The first reply names 6040h.0; the right one comes 200 ms later.
    editReply(0, [&](CanMsg& m) {
        bus.inject(m, 200);
        m.DATA[1] = 0x40;
        return true;
    });
    EXPECT_EQ(link.SdoReadIndex(0x6041, 0, false), 0x237);
    EXPECT_TRUE(link.SdoReadOk);
    EXPECT_EQ(requests().size(), 1u);
    EXPECT_EQ(link.glbWrongIndexReply, 1);
    EXPECT_EQ(ui.wrongIndex, QStringLiteral("1"));
    EXPECT_EQ(link.glbNoReplyTimeouts, 0);
    EXPECT_EQ(ui.lines, QStringList{QStringLiteral("Err=Mismatch, ExpIndex =6041h.0, ActIndex =6040h.0")});
}

TEST_F(SdoLink, ServerThatAlwaysNamesAnotherObjectGivesAFailedRead)
{
    drive.od().addNumber(0x6041, 0, 2, 0x0237);
    editReply(-1, [](CanMsg& m) {
        m.DATA[3] = 1;
        return true;
    });
    EXPECT_EQ(link.SdoReadIndex(0x6041, 0, false), Link::kNoReplyValue);
    EXPECT_FALSE(link.SdoReadOk);
    EXPECT_EQ(requests().size(), 2u); // passes 0 and 2
    EXPECT_EQ(link.glbWrongIndexReply, 2);
    EXPECT_EQ(link.glbNoReplyTimeouts, 2);
    EXPECT_EQ(ui.lines.size(), 2);
    EXPECT_EQ(ui.lines.value(0), QStringLiteral("Err=Mismatch, ExpIndex =6041h.0, ActIndex =6041h.1"));
}

TEST_F(SdoLink, OtherNodesAndUnsolicitedFramesDoNotDisturbARead)
{
    drive.od().addNumber(0x6041, 0, 2, 0x0237);
    // A reply of node 42h for the same object is parked from an earlier poll, and more frames
    // come before the drive's reply.
    link.FrameQueuePush(link.SdoQueue, makeCanMsg(0x5C2, 8, {0x4B, 0x41, 0x60, 0x00, 0x99, 0x99, 0, 0}));
    bus.inject(makeCanMsg(0x5C3, 8, {0x4B, 0x41, 0x60, 0x00, 0x88, 0x88, 0, 0}));
    bus.inject(makeCanMsg(0x741, 1, {0x05}));
    bus.inject(makeCanMsg(0x181, 2, {0x37, 0x02}));
    bus.inject(makeCanMsg(0x580, 8, {0x4B, 0x41, 0x60, 0x00, 0x77, 0x77, 0, 0}));
    EXPECT_EQ(link.SdoReadIndex(0x6041, 0, false), 0x237);
    EXPECT_TRUE(link.SdoReadOk);
    EXPECT_EQ(link.glbWrongIndexReply + link.glbNoReplyTimeouts, 0);
    // The frames that are no SDO replies wait in the receive ring for the polling tick.
    CanMsg m;
    double stamp;
    std::vector<uint32_t> parked;
    while (link.MiscRxQueue.pop(m, stamp)) parked.push_back(uint32_t{m.ID});
    EXPECT_EQ(parked, (std::vector<uint32_t>{0x741, 0x181, 0x580}));
}

TEST_F(SdoLink, FailedSendWritesErrRetLineAndStillWaits)
{
    drive.od().addNumber(0x6041, 0, 2, 0x0237);
    bus.writeStatus = 1;
    EXPECT_EQ(link.SdoReadIndex(0x6041, 0, false), Link::kNoReplyValue);
    ASSERT_FALSE(ui.lines.isEmpty());
    for (const QString& l : ui.lines) EXPECT_EQ(l, QStringLiteral("ErrRet= 1, Index =6041h.0"));
    EXPECT_EQ(link.glbNoReplyTimeouts, 4);
}

TEST_F(SdoLink, WaitLongerThanTheBoxRaisesItAndCountsOvertime)
{
    drive.od().addNumber(0x6041, 0, 2, 0x0237);
    ui.overtime = QStringLiteral("100 ms");
    bus.replyDelayMs = 200; // answered in the second wait of pass 0, which starts at about 151 ms
    EXPECT_EQ(link.SdoReadIndex(0x6041, 0, false), 0x237);
    EXPECT_EQ(link.glbRxOvertime, 1);
    EXPECT_EQ(ui.rxOvertime, QStringLiteral("1"));
    const int shown = ui.overtime.toInt();
    EXPECT_GE(shown, 151);
    EXPECT_LT(shown, 160);
    // The same wait again is no longer over the box.
    bus.replyDelayMs = 0;
    link.SdoReadIndex(0x6041, 0, false);
    EXPECT_EQ(link.glbRxOvertime, 1);
    EXPECT_EQ(link.glbNoReplyTimeouts, 0);
}

TEST_F(SdoLink, ReadAdapterAbortStatusEndsAWaitAtOnce)
{
    drive.od().addNumber(0x6041, 0, 2, 0x0237);
    drive.sdoSilentRequests = 1;        // pass 0 goes unanswered
    bus.readStatuses = {0x1C20};        // and its wait is cut short by the adapter
    double value = 0;
    const double ms = msTaken([&] { value = link.SdoReadIndex(0x6041, 0, false); });
    // Pass 0 ended at once; pass 1 waited its 302 ms; pass 2 asked again and got the value.
    EXPECT_EQ(value, 0x237);
    EXPECT_EQ(link.glbNoReplyTimeouts, 2);
    EXPECT_EQ(requests().size(), 2u);
    EXPECT_LT(ms, 400.0);
}

// ---------------------------------------------------------------- writes

struct IndexWriteCase {
    const char* name;
    uint32_t index;
    int sub;
    int64_t value;
    int size;
    std::function<bool(CanMsg&)> edit;
    int expected;
};

TEST_F(SdoLink, WriteResultCodes)
{
    drive.od().addNumber(0x6040, 0, 2, 0);
    drive.od().addNumber(0x1000, 0, 4, 0x20192, Access::RO);
    const IndexWriteCase cases[] = {
        {"accepted", 0x6040, 0, 6, 2, nullptr, 0},
        {"reply names sub 1", 0x6040, 0, 6, 2, [](CanMsg& m) { m.DATA[3] = 1; return true; }, 3},
        {"reply names another index", 0x6040, 0, 6, 2, [](CanMsg& m) { m.DATA[1] = 0x41; return true; }, 2},
        {"reply is no download reply", 0x6040, 0, 6, 2, [](CanMsg& m) { m.DATA[0] = 0x43; return true; }, 8},
        {"abort: no such sub-index", 0x6040, 5, 6, 2, nullptr, 7},
        {"abort: read-only", 0x1000, 0, 6, 4, nullptr, 7},
        {"abort: length mismatch", 0x6040, 0, 6, 4, nullptr, 7},
        {"abort: no such object", 0x6099, 0, 6, 2, nullptr, 7},
        {"short reply: stale bytes past LEN read as 0", 0x6040, 0, 6, 2,
         [](CanMsg& m) { m.LEN = 4; m.DATA[5] = 0x12; return true; }, 0},
        {"no reply", 0x6040, 0, 6, 2, [](CanMsg&) { return false; }, Link::kNoReplyWriteCode},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.edit) editReply(-1, c.edit);
        else bus.replyFilter = nullptr;
        EXPECT_EQ(link.SdoWriteIndex(c.index, c.sub, c.value, c.size, false), c.expected);
    }
    EXPECT_EQ(link.glbNoReplyTimeouts + link.glbWrongIndexReply + link.glbRxOvertime, 0);
    EXPECT_TRUE(ui.lines.isEmpty());
}

TEST_F(SdoLink, WriteChangesTheObjectAndKeepsItsReply)
{
    drive.od().addNumber(0x6040, 0, 2, 0);
    EXPECT_EQ(link.SdoWriteIndex(0x6040, 0, 0x0F, 2, true), 0);
    EXPECT_EQ(drive.od().get(0x6040, 0), 0x0Fu);
    EXPECT_EQ(bytesOf(link.LastSdoReply), (std::vector<int>{0x60, 0x40, 0x60, 0, 0, 0, 0, 0}));
    ASSERT_EQ(trace.frames.size(), 1u) << "the request is traced, the reply is not";
    EXPECT_EQ(trace.frames[0].prefix, QStringLiteral(">> "));
    EXPECT_LT(link.LastSdoWriteMs, 5.0);

    // An abort code with a zero top byte leaves the highest non-zero byte in DATA[6].
    editReply(0, [](CanMsg& m) {
        m = makeCanMsg(m.ID, 8, {0x80, 0x40, 0x60, 0, 0x00, 0x00, 0x22, 0x00});
        return true;
    });
    EXPECT_EQ(link.SdoWriteIndex(0x6040, 0, 1, 2, false), 6);
    EXPECT_EQ(link.LastSdoReply.DATA[0], 0x80);
}

TEST_F(SdoLink, WriteWithoutReplyEndsAfterItsWaitWithNonZeroCode)
{
    drive.od().addNumber(0x6040, 0, 2, 0);
    drive.sdoSilentRequests = -1;
    int code = 0;
    const double ms = msTaken([&] { code = link.SdoWriteIndex(0x6040, 0, 1, 2, false); });
    EXPECT_NE(code, 0);
    EXPECT_GE(link.LastSdoWriteMs, 151.0);
    EXPECT_LT(ms, 200.0);
    EXPECT_EQ(requests().size(), 1u);
    // A write counts nothing.
    EXPECT_EQ(link.glbNoReplyTimeouts, 0);
}

// A handler that runs long inside a wait's pump (160 ms) while the drive answers at once: the
// reply came in time and is taken, not left for the next request, whichever pump of the wait the
// handler runs in.
TEST_F(SdoLink, AReplyThatCameInWhileALongHandlerRanIsTaken)
{
    drive.od().addNumber(0x5302, 1, 2, 0);
    drive.od().addNumber(0x5302, 2, 1, 0x9D);
    bus.replyDelayMs = 1;
    for (int longPump = 1; longPump <= 3; ++longPump) {
        SCOPED_TRACE("long handler in pump " + std::to_string(longPump));
        ui.lines.clear();
        int pumps = 0;
        pump.onDoEvents = [&] {
            if (++pumps == longPump) clock.advance(0.160);
        };
        EXPECT_EQ(link.SdoWriteIndex(0x5302, 1, 0x022D, 2, false), 0) << "the address write";
        pump.onDoEvents = nullptr;
        EXPECT_EQ(link.SdoReadIndex(0x5302, 2, false), 0x9D) << "the data read";
        EXPECT_EQ(link.glbWrongIndexReply, 0);
        EXPECT_EQ(link.glbNoReplyTimeouts, 0);
        EXPECT_EQ(ui.lines, QStringList());
    }
}

// A reply that comes after its wait has ended names another object than the next read asks for:
// that read counts it and says so, and takes its own reply after it.
TEST_F(SdoLink, LateWriteReplyIsTakenByTheNextReadAsMismatch)
{
    drive.od().addNumber(0x6040, 0, 2, 0);
    drive.od().addNumber(0x6041, 0, 2, 0x0237);
    bus.replyDelayMs = 250;
    EXPECT_EQ(link.SdoWriteIndex(0x6040, 0, 1, 2, false), Link::kNoReplyWriteCode);
    clock.advance(0.150); // the late reply is in the adapter before the next request goes out
    bus.replyDelayMs = 0;
    EXPECT_EQ(link.SdoReadIndex(0x6041, 0, false), 0x237);
    EXPECT_EQ(link.glbWrongIndexReply, 1);
    EXPECT_EQ(ui.lines.value(0), QStringLiteral("Err=Mismatch, ExpIndex =6041h.0, ActIndex =6040h.0"));
}

// ---------------------------------------------------------------- main window

TEST_F(ProgramFixture, SdoCountersShowOnTheMainWindow)
{
    openPort();
    // an object of its own: the drive's live objects change under the test
    drive->od().addNumber(0x3041, 0, 2, 0x0237);
    EXPECT_EQ(f1().LblNoReply->text(), QStringLiteral("0"));
    EXPECT_EQ(f1().Text1Overtime->text(), QStringLiteral("311"));

    drive->sdoSilentRequests = -1;
    link().SdoReadIndex(0x3041, 0, false);
    EXPECT_EQ(f1().LblNoReply->text(), QStringLiteral("4"));

    drive->sdoSilentRequests = 0;
    int seen = 0;
    bus.replyFilter = [&](CanMsg& m) {
        if (m.ID == 0x5C1 && seen++ == 0) {
            bus.inject(m, 50);
            m.DATA[3] = 2;
        }
        return true;
    };
    EXPECT_EQ(link().SdoReadIndex(0x3041, 0, false), 0x237);
    EXPECT_EQ(f1().LblWrngIndx->text(), QStringLiteral("1"));
    ASSERT_GE(f1().List1->count(), 1);
    EXPECT_EQ(f1().List1->item(f1().List1->count() - 1)->text(),
              QStringLiteral("Err=Mismatch, ExpIndex =3041h.0, ActIndex =3041h.2"));

    // The user lowers the over-time box; a slow reply raises it again.
    f1().Text1Overtime->setText(QStringLiteral("120"));
    bus.replyFilter = nullptr;
    bus.replyDelayMs = 160;
    link().SdoReadIndex(0x3041, 0, false);
    EXPECT_EQ(f1().Lbl1RxOverTime->text(), QStringLiteral("1"));
    EXPECT_GE(f1().Text1Overtime->text().toInt(), 151);

    link().resetCounters();
    EXPECT_EQ(f1().LblNoReply->text(), QStringLiteral("0"));
    EXPECT_EQ(f1().LblWrngIndx->text(), QStringLiteral("0"));
    EXPECT_EQ(f1().Lbl1RxOverTime->text(), QStringLiteral("0"));
}

// ---------------------------------------------------------------- waits on a bus that keeps the wire's pace

// On the simulated bus as the program runs it (a reply crosses the wire after its request), the
// link reads no reply before it has crossed the wire: over a long run of transfers it keeps the
// wire's pace, and no exchange is quicker than its two frames on the wire. For each reply the wait
// rests in the event loop until the bus's alarm announces it, instead of pumping at every turn,
// and it pumps no more often than every Link::kPacedPumpMs. While the user's input waits for an
// exchange to end, its wait sleeps only until the reply has crossed. A wait with no reply on its
// way (a node that does not answer) rests in the event loop, as everywhere else.
TEST_F(SdoLink, OnABusThatKeepsTheWiresPaceNoReplyIsReadBeforeItHasCrossed)
{
    drive.od().addNumber(0x6041, 0, 2, 0x0237);
    bus.wireModel = true;
    bus.setInputAlarm(&pump); // as the program sets it up
    clock.setStep(1e-7); // the link's own work takes next to no time
    std::vector<double> pumpsAt;
    pump.onDoEvents = [&] { pumpsAt.push_back(clock.peekMonotonic() * 1000.0); };
    const double wireMs = 2 * sim::SimBus::FrameBits(8) * 1000.0 / BaudCodeToBitrate(0x14);
    const double start = clock.peekMonotonic() * 1000.0;
    int transfers = 0;
    double quickest = 1e9;
    while (clock.peekMonotonic() * 1000.0 - start < 200) {
        const double from = clock.peekMonotonic() * 1000.0;
        link.SdoReadIndex(0x6041, 0, false);
        ASSERT_TRUE(link.SdoReadOk);
        quickest = std::min(quickest, clock.peekMonotonic() * 1000.0 - from);
        ++transfers;
    }
    EXPECT_NEAR(transfers, 200 / wireMs, 0.05 * 200 / wireMs) << "the wire's pace";
    EXPECT_GE(quickest, wireMs - 1e-6) << "an exchange quicker than its frames on the wire";
    EXPECT_EQ(pump.sleeps, 0) << "no input waiting: the waits rest in the event loop";
    EXPECT_GE(pump.alarmWakes, transfers) << "a rest a transfer, ended by the bus's alarm";
    EXPECT_LE(pump.waits, transfers + 1) << "a rest a transfer";
    const double every = Link::kPacedPumpMs;
    ASSERT_GE(pumpsAt.size(), static_cast<size_t>(200 / (every + wireMs) - 1));
    for (size_t i = 1; i < pumpsAt.size(); ++i) {
        const double gap = pumpsAt[i] - pumpsAt[i - 1];
        EXPECT_GE(gap, every - 0.01) << "pump " << i;
        EXPECT_LE(gap, every + wireMs) << "pump " << i;
    }

    // With a key of the user's waiting at every exchange, no exchange rests: each sleeps until its
    // reply can be read.
    const long waits0 = pump.waits;
    const long sleeps0 = pump.sleeps;
    const double keysFrom = clock.peekMonotonic() * 1000.0;
    double longest = 0;
    while (clock.peekMonotonic() * 1000.0 - keysFrom < 50) {
        wsinput::Key(Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
        ASSERT_TRUE(UserInputWaiting());
        const double from = clock.peekMonotonic() * 1000.0;
        link.SdoReadIndex(0x6041, 0, false);
        ASSERT_TRUE(link.SdoReadOk);
        longest = std::max(longest, clock.peekMonotonic() * 1000.0 - from);
        QApplication::processEvents(); // the key is taken
    }
    EXPECT_EQ(pump.waits, waits0) << "no rest";
    EXPECT_GT(pump.sleeps, sleeps0);
    EXPECT_LE(longest, every + wireMs) << "the longest exchange";

    drive.sdoSilentRequests = -1; // the node stops answering
    const long sleeps = pump.sleeps;
    const size_t pumps = pumpsAt.size();
    const double silentFrom = clock.peekMonotonic();
    link.SdoReadIndex(0x6041, 0, false);
    EXPECT_FALSE(link.SdoReadOk);
    EXPECT_GT(clock.peekMonotonic() - silentFrom, 0.3) << "two requests, each waited out";
    EXPECT_EQ(pump.sleeps, sleeps) << "no frame on its way: no sleep";
    EXPECT_LE(static_cast<double>(pumpsAt.size() - pumps), (clock.peekMonotonic() - silentFrom) * 1000 / every)
        << "the waits rest in the event loop, not pump after pump";
}
