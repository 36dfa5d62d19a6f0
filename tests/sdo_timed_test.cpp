// Single timed exchanges (one request, the first frame within the wait) and the report line.
#include "sdo_fixture.h"

// The first byte announces how many data bytes count, and they are read low byte first from byte
// 4. With 0x4B two bytes count: 0x30, 0xF8 give 0xF830 = 63536, or 63536 - 65536 = -2000 when
// signed. The 0xAA and 0xFF fillers past that size must not reach the result.
TEST(SdoReplyValue, DecodesTheAnnouncedBytes)
{
    struct {
        std::vector<int> data;
        // Both readings fit a double exactly, from 4294957296 unsigned down to negative values, so
        // exact comparison works.
        double unsignedValue, signedValue;
    } cases[] = {
        {{0x4B, 0, 0, 0, 0x30, 0xF8, 0xAA, 0xAA}, 63536, -2000},
        {{0x43, 0, 0, 0, 0xF0, 0xD8, 0xFF, 0xFF}, 4294957296.0, -10000},
        {{0x4F, 0, 0, 0, 0x80, 0xAA, 0xAA, 0xAA}, 128, -128},
        {{0x47, 0, 0, 0, 0x01, 0x02, 0x83, 0xAA}, 0x830201, 0x830201 - 16777216.0},
        {{0x4F, 0, 0, 0, 0x7F, 0xFF, 0xFF, 0xFF}, 127, 127},
    };
    for (const auto& c : cases) {
        CanMsg m;
        m.LEN = 8;
        for (int i = 0; i < 8; ++i) m.DATA[i] = static_cast<uint8_t>(c.data[i]);
        SCOPED_TRACE(c.data[0]);
        EXPECT_EQ(Link::SdoReplyValue(m, false), c.unsignedValue);
        EXPECT_EQ(Link::SdoReplyValue(m, true), c.signedValue);
    }
}

struct TimedDecodeCase {
    const char* name;
    uint32_t id;
    std::vector<int> data;
    // 0 is a usable value. 1 is an upload reply for another sub-index or node, 2 is a command byte
    // the decoder does not take, and 4 is an abort.
    int code;
    double value;
    const char* line; // nullptr: nothing written or counted
};

TEST_F(SdoLink, DecodeUploadReplyCodes)
{
    // The command byte is judged before the address: the download reply also carries another
    // index, yet gives 2 and not 1. A three-byte reply is refused here although SdoReplyValue can
    // decode one.
    const TimedDecodeCase cases[] = {
        {"right reply", 0x5C1, {0x43, 0x64, 0x60, 0, 0xF0, 0xD8, 0xFF, 0xFF}, 0, -10000, nullptr},
        {"one byte", 0x5C1, {0x4F, 0x64, 0x60, 0, 0xFE, 0, 0, 0}, 0, -2, nullptr},
        {"another sub-index", 0x5C1, {0x43, 0x64, 0x60, 1, 0xF0, 0xD8, 0xFF, 0xFF}, 1, 0,
         "Err=Mismatch, ExpIndex =6064h0, ActIndex =6064h1"},
        {"another node", 0x5C2, {0x43, 0x64, 0x60, 0, 1, 0, 0, 0}, 1, 0, "Err=Mismatch, ExpIndex =6064h0, ActIndex =6064h0"},
        {"download reply", 0x5C1, {0x60, 0x40, 0x60, 0, 0, 0, 0, 0}, 2, 0, "Err=Mismatch, ExpIndex =6064h0, ActIndex =6040h0"},
        {"three-byte reply", 0x5C1, {0x47, 0x64, 0x60, 0, 1, 2, 3, 0}, 2, 0, "Err=Mismatch, ExpIndex =6064h0, ActIndex =6064h0"},
        {"size not indicated", 0x5C1, {0x42, 0x64, 0x60, 0, 1, 2, 3, 4}, 2, 0, "Err=Mismatch, ExpIndex =6064h0, ActIndex =6064h0"},
        {"abort", 0x5C1, {0x80, 0x64, 0x60, 0, 0, 0, 2, 6}, 4, 0, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ui.lines.clear();
        // One link serves all the cases and its counter keeps growing, so each case checks the
        // difference.
        const long before = link.glbWrongIndexReply;
        CanMsg m;
        m.ID = c.id;
        m.LEN = 8;
        for (int i = 0; i < 8; ++i) m.DATA[i] = static_cast<uint8_t>(c.data[i]);
        // 99 is no case's result, so the 0 expected with codes 1, 2 and 4 proves that the decoder
        // overwrites the value on failure too.
        double value = 99;
        EXPECT_EQ(link.SdoDecodeUploadReply(m, 0x5C1, 0x6064, 0, true, value), c.code);
        EXPECT_EQ(value, c.value);
        if (c.line) {
            EXPECT_EQ(link.glbWrongIndexReply, before + 1);
            EXPECT_EQ(ui.wrongIndex, QString::number(before + 1));
            EXPECT_EQ(ui.lines, QStringList{QString::fromLatin1(c.line)});
        } else {
            EXPECT_EQ(link.glbWrongIndexReply, before);
            EXPECT_TRUE(ui.lines.isEmpty());
        }
    }
}

TEST_F(SdoLink, UploadExpeditedTracesAndDecodesTheReply)
{
    // The object holds -10000 as 0xFFFFD8F0, and only the signed flag of the upload turns it back
    // into a negative number.
    drive.od().addNumber(0x6064, 0, 4, static_cast<uint32_t>(-10000));
    double value = 0;
    EXPECT_EQ(link.SdoUploadExpedited(true, kNode, 0x6064, 0, 311, true, value), 0u);
    EXPECT_EQ(value, -10000);
    ASSERT_EQ(trace.frames.size(), 2u);
    EXPECT_EQ(trace.frames[0].kind, 0);
    EXPECT_EQ(trace.frames[0].prefix, QStringLiteral(">> "));
    // A request goes out on 0x600 plus the node number and its reply comes on 0x580 plus the same
    // number, so node 0x41 gives 0x641 and 0x5C1.
    EXPECT_EQ(uint32_t{trace.frames[0].msg.ID}, 0x641u);
    EXPECT_EQ(trace.frames[1].kind, 1);
    EXPECT_EQ(trace.frames[1].prefix, QStringLiteral("<< "));
    EXPECT_EQ(uint32_t{trace.frames[1].msg.ID}, 0x5C1u);

    // Untraced, a short reply: the bytes past LEN read as 0.
    trace.frames.clear();
    // Six bytes leave room for the four header bytes and only F0 D8 of the value, hence 0xD8F0 =
    // 55536 in the unsigned reading below.
    drive.sdoReplyLen = 6;
    EXPECT_EQ(link.SdoUploadExpedited(false, kNode, 0x6064, 0, 311, false, value), 0u);
    EXPECT_EQ(value, 0xD8F0);
    EXPECT_TRUE(trace.frames.empty());
    EXPECT_EQ(link.glbWrongIndexReply, 0);
}

TEST_F(SdoLink, UploadExpeditedTakesTheFirstFrameWhateverItIs)
{
    drive.od().addNumber(0x6064, 0, 4, 1234);
    // The heartbeat has to be queued before the upload starts, so that it is read ahead of the
    // drive's reply.
    bus.inject(makeCanMsg(0x741, 1, {0x05})); // a heartbeat is first in line
    double value = 77;
    // Status 0 says only that a frame arrived within the wait. The mismatch shows in the value 0,
    // the counter and the written line.
    EXPECT_EQ(link.SdoUploadExpedited(false, kNode, 0x6064, 0, 311, false, value), 0u);
    EXPECT_EQ(value, 0);
    EXPECT_EQ(link.glbWrongIndexReply, 1);
    EXPECT_EQ(ui.lines, QStringList{QStringLiteral("Err=Mismatch, ExpIndex =6064h0, ActIndex =0000h0")});
    // The real reply is still waiting for the next reader.
    CanMsg m;
    // A wait of 0 is enough because the reply is already queued.
    ASSERT_EQ(link.CanReadWait(0, m), 0u);
    EXPECT_EQ(uint32_t{m.ID}, 0x5C1u);
}

TEST_F(SdoLink, UploadExpeditedFailures)
{
    drive.od().addNumber(0x6064, 0, 4, 1234);
    double value = 77;
    // An abort: value 0, nothing counted.
    EXPECT_EQ(link.SdoUploadExpedited(false, kNode, 0x6099, 0, 311, false, value), 0u);
    EXPECT_EQ(value, 0);
    EXPECT_EQ(link.glbWrongIndexReply, 0);
    // Nothing within the wait: the status, value untouched, nothing written; the wait is the caller's.
    drive.sdoSilentRequests = -1;
    // Resetting to 77 separates the two failures: an abort sets the value to 0, while a timeout
    // leaves it alone and returns a nonzero status.
    value = 77;
    uint32_t st = 0;
    const double ms = msTaken([&] { st = link.SdoUploadExpedited(false, kNode, 0x6064, 0, 311, false, value); });
    EXPECT_NE(st, 0u);
    EXPECT_EQ(value, 77);
    // The lower bound shows that the full 311 ms are waited; the upper one leaves 19 ms of slack.
    EXPECT_GE(ms, 311.0);
    EXPECT_LT(ms, 330.0);
    EXPECT_TRUE(ui.lines.isEmpty());
    EXPECT_EQ(link.glbWrongIndexReply + link.glbNoReplyTimeouts + link.glbRxOvertime, 0);
}

TEST_F(SdoLink, DownloadExpeditedAlwaysTracesTheRequestAndIgnoresTheReply)
{
    drive.od().addNumber(0x6040, 0, 2, 0);
    // The flag is false and the request is traced all the same, unlike in the upload; here it
    // decides only whether the reply is traced.
    link.SdoDownloadExpedited(false, kNode, 0x6040, 0, 311, 0x0F, 2);
    EXPECT_EQ(drive.od().get(0x6040, 0), 0x0Fu);
    ASSERT_EQ(trace.frames.size(), 1u);
    EXPECT_EQ(trace.frames[0].prefix, QStringLiteral(">> "));
    // 0x2B announces a two-byte write, followed by index 0x6040 low byte first, the sub-index and
    // the value 0x0F.
    EXPECT_EQ(bytesOf(trace.frames[0].msg), (std::vector<int>{0x2B, 0x40, 0x60, 0, 0x0F, 0, 0, 0}));

    trace.frames.clear();
    link.SdoDownloadExpedited(true, kNode, 0x6099, 0, 311, 1, 2); // answered by an abort
    ASSERT_EQ(trace.frames.size(), 2u);
    EXPECT_EQ(trace.frames[1].kind, 1);
    EXPECT_EQ(trace.frames[1].prefix, QStringLiteral("<< "));
    // The abort is visible only in the trace: no counter moves and no line is written.
    EXPECT_EQ(trace.frames[1].msg.DATA[0], 0x80);
    EXPECT_EQ(link.glbWrongIndexReply, 0);
    EXPECT_TRUE(ui.lines.isEmpty());
}

// The part before the label is padded to 50 characters: the first case has 39, so 11 spaces
// follow. At 50 or more nothing is added or cut, and the label follows directly, as with 123
// (exactly 50) and 1234 (51). A number of 0 is left out of the line.
TEST(FormatPassFail, ReportLine)
{
    struct {
        double number, expected, actual;
        const char* label;
        QString line;
    } cases[] = {
        {1, -10000, -10000, "start position units",
         QStringLiteral("1  Pass: Expect =-10000, Actual =-10000") + QString(11, ' ') + "start position units\r\n"},
        {0, 5, 5, "x", QStringLiteral("  Pass: Expect =5, Actual =5") + QString(22, ' ') + "x\r\n"},
        {12, 5, 6, "y", QStringLiteral("12  Fail: Expect =5, Actual =6") + QString(20, ' ') + "y\r\n"},
        {3, 0.5, 1.25, "z", QStringLiteral("3  Fail: Expect =0.5, Actual =1.25") + QString(16, ' ') + "z\r\n"},
        {123, 1234567890, -1234567890, "long",
         QStringLiteral("123  Fail: Expect =1234567890, Actual =-1234567890long\r\n")},
        {1234, 1234567890, -1234567890, "longer",
         QStringLiteral("1234  Fail: Expect =1234567890, Actual =-1234567890longer\r\n")},
        {7, 12345678, 12345678, "exact",
         QStringLiteral("7  Pass: Expect =12345678, Actual =12345678") + QString(7, ' ') + "exact\r\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(Link::FormatPassFail(c.number, c.expected, c.actual, QString::fromLatin1(c.label)), c.line);
    }
    // The label starts in column 51 whenever the first part is shorter than 50 characters.
    EXPECT_EQ(Link::FormatPassFail(1, 2, 2, QStringLiteral("L")).indexOf('L'), 50);
}
