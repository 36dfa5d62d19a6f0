// Frame rings, adapter status texts, receive routines and the value helpers.
#include <limits>
#include <gtest/gtest.h>

#include "fixture.h"
#include "sdo_fixture.h"
#include "link/framequeue.h"
#include "link/link.h"
#include "link/textconv.h"
#include "link/valuehelpers.h"
#include "sim/simbus.h"

namespace {

// Checks the building blocks of the link layer from the ring buffer up: frame queue, status and
// bit-rate tables, number and text conversions, clock arithmetic, then the receive routines and
// the capped message list. The pure helpers are compared with tables of literal results. The
// receive tests inject frames into a simulated bus, call the link, and look both at what it
// returns and at what it parked in SdoQueue or MiscRxQueue. Time comes from a fake clock, so
// time-outs are measured in simulated time.
CanMsg queuedFrame(uint32_t id, int len = 8, int first = 0)
{
    CanMsg m;
    m.ID = id;
    m.LEN = static_cast<uint8_t>(len);
    m.DATA[0] = static_cast<uint8_t>(first);
    return m;
}

TEST(FrameQueue, HoldsFifteenDropsTheSixteenthAndKeepsOrder)
{
    // The queue accepts 15 frames, and a refused push must leave those 15 intact and in order.
    FrameQueue q;
    for (int i = 0; i < 15; ++i) EXPECT_TRUE(q.push(queuedFrame(0x100 + i), i));
    EXPECT_FALSE(q.push(queuedFrame(0x1FF), 99));
    for (int i = 0; i < 15; ++i) {
        CanMsg m;
        double stamp = -1;
        ASSERT_TRUE(q.pop(m, stamp));
        EXPECT_EQ(uint32_t{m.ID}, 0x100u + i);
        EXPECT_EQ(stamp, i);
    }
    // A pop from an empty queue must write to neither argument, so both start with recognisable
    // values.
    CanMsg untouched = queuedFrame(0x77);
    double stamp = 5;
    EXPECT_FALSE(q.pop(untouched, stamp));
    EXPECT_EQ(uint32_t{untouched.ID}, 0x77u);
    EXPECT_EQ(stamp, 5);
}

TEST(FrameQueue, IndicesWrapAndClearEmpties)
{
    FrameQueue q;
    CanMsg m;
    double s;
    // Each pass advances both indices by one. With 16 positions in the ring, 20 passes leave them
    // at 20 - 16 = 4, and equal indices mean empty.
    for (int i = 0; i < 20; ++i) {
        q.push(queuedFrame(i), 0);
        q.pop(m, s);
    }
    EXPECT_EQ(q.InIdx, 4);
    EXPECT_EQ(q.OutIdx, 4);
    EXPECT_TRUE(q.empty());
    q.push(queuedFrame(1), 0);
    // Clearing also puts the indices back to 0 rather than just making them equal.
    q.clear();
    EXPECT_EQ(q.InIdx, 0);
    EXPECT_EQ(q.OutIdx, 0);
    EXPECT_FALSE(q.pop(m, s));
}

TEST(AdapterTables, StatusTextsAndBitRates)
{
    // The texts are the status in unpadded hexadecimal followed by the names of the known bits,
    // joined without a separator. Bit 10000h is named before 20h, and 20h before 1h. Bits without
    // a name add nothing: 1C20h reads like 20h, and 80000000h leaves just the prefix with its
    // trailing blank.
    struct Row {
        uint32_t status;
        const char* text;
    } rows[] = {
        {0, "0h = ok"},
        {0x20, "20h = QRCVEMPTY"},
        {0x21, "21h = QRCVEMPTYTMXFULL "},
        {0x1C20, "1C20h = QRCVEMPTY"},
        {0x10020, "10020h = Port ClosedQRCVEMPTY"},
        {0x8100, "8100h = ILLPARAMVALREGTEST"},
        {0x80000000u, "80000000h = "},
    };
    for (const auto& r : rows) EXPECT_EQ(CanStatusText(r.status), QString::fromLatin1(r.text)) << r.status;

    // Indices 0 and 1 share code 14h, so a code cannot be turned back into a unique index.
    const uint16_t codes[10] = {0x14, 0x14, 0x1C, 0x11C, 0x31C, 0x432F, 0x472F, 0x532F, 0x672F, 0x7F7F};
    const char* texts[10] = {"1M", "1M", "500K", "250K", "125K", "100K", "50K", "20K", "10K", "5K"};
    for (int i = 0; i < 10; ++i) {
        EXPECT_EQ(BaudIndexToCode(i), codes[i]);
        EXPECT_EQ(BaudCodeToText(codes[i]), QString::fromLatin1(texts[i]));
    }
    // Starts as true so that the check proves the call cleared it. The flag is optional: index 10
    // is refused without one, and 0 is then the sole sign of failure.
    bool valid = true;
    EXPECT_EQ(BaudIndexToCode(-1, &valid), 0);
    EXPECT_FALSE(valid);
    EXPECT_EQ(BaudIndexToCode(10), 0);
    EXPECT_EQ(BaudCodeToText(0), QString());
    EXPECT_EQ(BaudCodeToText(0x1234), QString());
}

TEST(ValueHelpers, HexFixed)
{
    // The value is cut to the low bytes asked for, then padded with zeros. For example, 4660 is
    // 1234h, which in one byte gives "34", and 4294967314 is 2^32 + 18, which in four bytes gives
    // "00000012". Negative values appear in two's complement.
    struct Row {
        int64_t value;
        int bytes;
        const char* text;
    } rows[] = {
        {10, 1, "0A"}, {0, 4, "00000000"}, {74565, 4, "00012345"}, {4660, 1, "34"},
        {-1, 2, "FFFF"}, {-1, 4, "FFFFFFFF"}, {4294967295LL, 4, "FFFFFFFF"}, {4294967296LL, 4, "00000000"},
        {4294967314LL, 4, "00000012"}, {2147483648LL, 4, "80000000"}, {0x12345678, 6, "000012345678"}, {0x12, 8, "000000012"},
    };
    for (const auto& r : rows) EXPECT_EQ(HexFixed(r.value, r.bytes), QString::fromLatin1(r.text)) << r.value;
    // Just the low 16 bits survive here, even though the text is padded to eight digits.
    EXPECT_EQ(HexFixed16(-1, 4), QStringLiteral("0000FFFF"));
}

TEST(ValueHelpers, SignedReadingsAndTables)
{
    EXPECT_EQ(ToSignedBySize(255, 1, true), -1);
    EXPECT_EQ(ToSignedBySize(255, 1, false), 255);
    // 511 is 1FFh; the low byte FFh alone decides, giving -1.
    EXPECT_EQ(ToSignedBySize(511, 1, true), -1);
    EXPECT_EQ(ToSignedBySize(32768, 2, true), -32768);
    EXPECT_EQ(ToSignedBySize(4294967295.0, 4, false), 4294967295.0);
    EXPECT_EQ(ToSignedBySize(8388608, 3, false), 8388608);
    EXPECT_EQ(ToSignedBySize(8388608, 3, true), 0); // not defined: the empty value
    // Values beyond 64-bit integers keep their low bits; no number gives nothing.
    EXPECT_EQ(ToSignedBySize(1e20, 4, false), 1661992960.0);
    // The negative value wraps modulo 2^32: 4294967296 - 1661992960 = 2632974336.
    EXPECT_EQ(ToSignedBySize(-1e20, 4, false), 2632974336.0);
    // A double this large is a multiple of a high power of two, so its low byte is zero.
    EXPECT_EQ(ToSignedBySize(1e300, 1, true), 0);
    EXPECT_EQ(ToSignedBySize(std::numeric_limits<double>::infinity(), 2, true), 0);
    EXPECT_EQ(ToSignedBySize(std::numeric_limits<double>::quiet_NaN(), 4, false), 0);

    EXPECT_EQ(Hex48ToSigned(QStringLiteral("FFFFFFFFFF"), 5, true), -1);
    EXPECT_EQ(Hex48ToSigned(QStringLiteral("8000000000"), 5, false), 549755813888.0);
    EXPECT_EQ(Hex48ToSigned(QStringLiteral("1"), 2, false), 1);
    // Short text is not padded to the width before the signed reading. The result is the digits'
    // value less 16 to the power of the digit count: "1" gives 1 - 16 = -15, and "7F" below gives
    // 127 - 256 = -129.
    EXPECT_EQ(Hex48ToSigned(QStringLiteral("1"), 2, true), -15);
    EXPECT_EQ(Hex48ToSigned(QStringLiteral("7F"), 2, true), -129);
    // Unsigned readings of 1 to 4 bytes are the digits' value, three bytes included; three signed
    // bytes have no rule.
    struct Width {
        const char* text;
        int bytes;
        bool isSigned;
        double value;
    } widths[] = {
        {"123456", 3, false, 0x123456}, {"12", 3, false, 0x12},      {"FFFFFF", 3, false, 16777215},
        {"9ABCDEF0", 4, false, 0x9ABCDEF0}, {"80", 1, false, 128}, {"123456", 3, true, 0},
        {"123456", 0, false, 0},        {"123456", 6, false, 0},
    };
    for (const auto& w : widths)
        EXPECT_EQ(Hex48ToSigned(QString::fromLatin1(w.text), w.bytes, w.isSigned), w.value)
            << w.text << " " << w.bytes << (w.isSigned ? " signed" : " unsigned");

    EXPECT_EQ(StepResolutionFromCode(7), 256);
    EXPECT_EQ(StepResolutionFromCode(13), 250);
    EXPECT_EQ(StepResolutionFromCode(16), 1);
    EXPECT_EQ(StepResolutionFromCode(21), 108);
    // Codes in the gap at 14 and 15, and those outside the table, give 0, so callers must check
    // before dividing by the result.
    for (int c : {14, 15, 22, -1, 1000}) EXPECT_EQ(StepResolutionFromCode(c), 0) << c;

    // Control codes and everything from 127 up become hexadecimal in angle brackets; line feed and
    // carriage return, checked below, pass through unchanged.
    struct Row {
        int b;
        const char* text;
    } rows[] = {{0, "<00>"}, {14, "<0E>"}, {27, "<1B>"}, {65, "A"}, {126, "~"}, {127, "<7F>"}, {255, "<FF>"}};
    for (const auto& r : rows) EXPECT_EQ(ByteToPrintable(r.b), QString::fromLatin1(r.text)) << r.b;
    EXPECT_EQ(ByteToPrintable(10), QStringLiteral("\n"));
    EXPECT_EQ(ByteToPrintable(13), QStringLiteral("\r"));
}

TEST(TextConversions, EntriesAndSafeSubstrings)
{
    EXPECT_EQ(vb::ParseHex(QStringLiteral("41")), 0x41u);
    EXPECT_EQ(vb::ParseHex(QStringLiteral(" 7f ")), 0x7Fu);
    EXPECT_EQ(vb::ParseHex(QStringLiteral("FFFFFFFF")), 0xFFFFFFFFu);
    // Nine digits exceed 32 bits, and prefixes, signs and trailing characters are refused. The
    // result is then empty, which keeps bad input distinct from a valid 0.
    for (const char* bad : {"", "  ", "4G", "123456789", "-1", "0x10", "abc!"})
        EXPECT_FALSE(vb::ParseHex(QString::fromLatin1(bad)).has_value()) << bad;
    EXPECT_EQ(vb::ParseDecimal(QStringLiteral("  1000 ")), 1000.0);
    EXPECT_EQ(vb::ParseDecimal(QStringLiteral("-12.5")), -12.5);
    EXPECT_EQ(vb::ParseDecimal(QStringLiteral("1e3")), 1000.0);
    for (const char* bad : {"", "-", ".", "12a", "1e", "1 2", "nan", "inf"})
        EXPECT_FALSE(vb::ParseDecimal(QString::fromLatin1(bad)).has_value()) << bad;
    // Unlike ParseDecimal, Val takes the leading number and ignores the rest, and gives 0 where
    // there is none.
    EXPECT_EQ(vb::Val(QStringLiteral("311 ms")), 311);
    EXPECT_EQ(vb::Val(QStringLiteral("ms")), 0);
    // Non-negative numbers keep a leading blank in the place of the sign.
    EXPECT_EQ(vb::Str(32), QStringLiteral(" 32"));
    EXPECT_EQ(vb::Str(-5), QStringLiteral("-5"));
    // Positions count from 1, so 4 is the character after "Idx". A start of 0 is treated as 1, and
    // a start past the end gives an empty string.
    EXPECT_EQ(vb::Mid(QStringLiteral("Idx6041h.0"), 4, 4), QStringLiteral("6041"));
    EXPECT_EQ(vb::Mid(QStringLiteral("abc"), 10, 2), QString());
    EXPECT_EQ(vb::Mid(QStringLiteral("abc"), 0, 2), QStringLiteral("ab"));
    EXPECT_EQ(vb::Left(QStringLiteral("abc"), -3), QString());
    EXPECT_EQ(vb::Right(QStringLiteral("abc"), 10), QStringLiteral("abc"));
}

TEST(Clock, TimeStampsAndPausesAcrossMidnight)
{
    FakeClock clock(86400.0 - 0.25, 0);
    EXPECT_DOUBLE_EQ(clock.TimeStampSeconds(), 86400.0 - 0.25);
    // 86399.75 + 0.27 passes 86400, so the time of day restarts at 0.02.
    clock.advance(0.27);
    EXPECT_NEAR(clock.TimeStampSeconds(), 0.02, 1e-9);

    // A 100 ms pause started at 23:59:59.950 ends at about 00:00:00.050, not a day later.
    FakeClock c2(86400.0 - 0.05, 0.001);
    FakeEventPump pump(c2);
    DelayMs(c2, pump, 100);
    EXPECT_GT(c2.peek(), 0.049);
    EXPECT_LT(c2.peek(), 0.06);
    // 0 ms still pumps events once.
    const long before = pump.doEventsCount;
    DelayMs(c2, pump, 0);
    EXPECT_EQ(pump.doEventsCount, before + 1);
}

// The receive routines over the simulated bus, on the link alone.
using ReceiveFixture = SdoLink;

TEST_F(ReceiveFixture, SdoWaitReplyParksOtherTrafficAndDropsOtherNodes)
{
    // For node 3 the awaited reply is 580h + 3 = 583h. The reply 585h of another node is
    // discarded, while 183h and 580h, which are not replies of a node, move to MiscRxQueue in
    // order of arrival.
    for (uint32_t id : {0x183u, 0x585u, 0x580u, 0x583u}) bus.inject(queuedFrame(id, 8, 0x43));
    CanMsg got;
    EXPECT_EQ(link.SdoWaitReply(3, got), 0u);
    EXPECT_EQ(uint32_t{got.ID}, 0x583u);
    CanMsg m;
    double s;
    ASSERT_TRUE(link.MiscRxQueue.pop(m, s));
    EXPECT_EQ(uint32_t{m.ID}, 0x183u);
    ASSERT_TRUE(link.MiscRxQueue.pop(m, s));
    EXPECT_EQ(uint32_t{m.ID}, 0x580u);
    EXPECT_TRUE(link.MiscRxQueue.empty());

    // A reply of another node parked earlier is handed out at once.
    link.SdoQueue.push(queuedFrame(0x585), 0);
    // The node number filters frames read from the bus, not those already in SdoQueue, so a caller
    // must still check the identifier it receives.
    EXPECT_EQ(link.SdoWaitReply(3, got), 0u);
    EXPECT_EQ(uint32_t{got.ID}, 0x585u);
}

TEST_F(ReceiveFixture, SdoWaitReplyTimesOutOrEndsOnTheAbortStatus)
{
    CanMsg got;
    const double start = clock.peek();
    EXPECT_EQ(link.SdoWaitReply(3, got), CanStatusBits::QRCVEMPTY);
    // An unanswered wait lasts about 151 ms of simulated time.
    EXPECT_NEAR((clock.peek() - start) * 1000, 151, 2);

    // A scripted abort status must end the wait immediately instead of being retried until the
    // time-out.
    bus.readStatuses.push_back(CanStatusBits::READ_ABORT);
    const double s2 = clock.peek();
    EXPECT_EQ(link.SdoWaitReply(3, got), CanStatusBits::READ_ABORT);
    EXPECT_LT((clock.peek() - s2) * 1000, 2);
}

TEST_F(ReceiveFixture, ReadNextFrameDivertsSdoRepliesAndFiltersNodes)
{
    bus.inject(queuedFrame(0x583));
    bus.inject(queuedFrame(0x181));
    CanMsg got;
    double stamp;
    // One call moves 583h into SdoQueue and carries on to 181h. Node 0 means no filtering.
    EXPECT_EQ(link.CanReadNextFrame(0, 0, got, stamp), 0u);
    EXPECT_EQ(uint32_t{got.ID}, 0x181u);
    EXPECT_FALSE(link.SdoQueue.empty());

    link.SdoQueue.clear();
    bus.inject(queuedFrame(0x583));
    // With nothing but an SDO reply on the bus the call reports no frame, yet the reply is kept
    // for the SDO routines.
    EXPECT_NE(link.CanReadNextFrame(0, 0, got, stamp), 0u);
    EXPECT_FALSE(link.SdoQueue.empty());

    // The loop below stops at the first non-zero status, so frames of other nodes must be skipped
    // inside a call. Otherwise 184h would end it before 183h and 703h were reached.
    for (uint32_t id : {0x184u, 0x705u, 0x183u, 0x0u, 0x703u}) bus.inject(queuedFrame(id, 2));
    std::vector<uint32_t> taken;
    while (link.CanReadNextFrame(0, 3, got, stamp) == 0) taken.push_back(uint32_t{got.ID});
    EXPECT_EQ(taken, (std::vector<uint32_t>{0x183u, 0x703u}));
}

TEST_F(ReceiveFixture, PlainReadersHandOutBytesOfTheFirstFrame)
{
    CanMsg big = queuedFrame(0x7F9, 12, 0x55); // a record claiming more than 8 bytes
    bus.inject(big);
    uint32_t id = 1;
    int type = 1, len = -1;
    uint8_t data[8] = {};
    EXPECT_EQ(link.CanReadFrameBytes(151, id, type, data, len), 0u);
    EXPECT_EQ(id, 0x7F9u);
    EXPECT_EQ(len, 8); // never more than the record holds
    EXPECT_EQ(data[0], 0x55);

    // A failed read resets the identifier and length, so values from the previous frame cannot be
    // mistaken for new ones.
    EXPECT_NE(link.CanReadFrameBytes(20, id, type, data, len), 0u);
    EXPECT_EQ(id, 0u);
    EXPECT_EQ(len, 0);

    int first = -1;
    EXPECT_NE(link.CanReadFirstByte(first), 0u);
    EXPECT_EQ(first, 0);
}

TEST(CanIdMatches, MaskOrExact)
{
    // With a mask, just the masked bits are compared: 181h and 101h both give 1 under 7Fh. A mask
    // of 0 demands equality, since masking with it would make every pair match.
    EXPECT_TRUE(Link::CanIdMatches(0x181, 0x101, 0x7F));
    EXPECT_FALSE(Link::CanIdMatches(0x181, 0x1FF, 0x7F));
    EXPECT_FALSE(Link::CanIdMatches(0x181, 0x182, 0));
    EXPECT_TRUE(Link::CanIdMatches(0x181, 0x181, 0));
}

TEST_F(ProgramFixture, MessageListCap)
{
    auto* list = f1().List1;
    // Fills rows 0 to 32698, so the next line lands in row 32699 and is the last to keep its own
    // text.
    for (int i = 0; i < 32699; ++i) list->addItem(QString());
    f1().AddMsgListLine(QStringLiteral("last text"));
    EXPECT_EQ(list->item(32699)->text(), QStringLiteral("last text"));
    // Of these 12 lines, ten become warnings in rows 32700 to 32709 and the last two add nothing,
    // so the count stops at 32710.
    for (int i = 0; i < 12; ++i) f1().AddMsgListLine(QStringLiteral("more"));
    EXPECT_EQ(list->count(), 32710);
    EXPECT_EQ(list->item(32700)->text(), QStringLiteral("End of the list warning"));
    EXPECT_EQ(list->item(32709)->text(), QStringLiteral("End of the list warning"));
    EXPECT_EQ(list->currentRow(), 32709);
}

} // namespace
