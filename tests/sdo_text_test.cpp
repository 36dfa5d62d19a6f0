// Text transfers: expedited and segmented upload, segmented download, and their failures.
#include "sdo_fixture.h"

using sim::Access;

namespace {
// Takes the bytes as one parenthesised call because the commas of a bare brace list would split
// the arguments of EXPECT_EQ. The result has the type bytesOf() returns, so the two compare
// directly.
std::vector<int> frame(std::initializer_list<int> d) { return std::vector<int>(d); }
} // namespace

// ---------------------------------------------------------------- upload

struct ExpeditedTextCase {
    const char* name;
    QByteArray stored;
    // Changes the drive's reply in place; null leaves it as the drive built it.
    std::function<void(CanMsg&)> edit;
    QString expected;
};

TEST_F(SdoLink, ReadStringFromExpeditedReplies)
{
    // Bits 2 and 3 of the command byte count the unused data bytes: 47h has one unused and so
    // carries three characters, 4Fh has three unused and carries one. 42h lacks the size bit, so
    // all four data bytes count as text and "V7" comes back with two zero characters behind it.
    const ExpeditedTextCase cases[] = {
        {"43h: four characters", "V7.2", nullptr, QStringLiteral("V7.2")},
        {"47h: three", "V7.", nullptr, QStringLiteral("V7.")},
        {"4Fh: one", "V", nullptr, QStringLiteral("V")},
        {"42h: size not indicated gives four", "V7", [](CanMsg& m) { m.DATA[0] = 0x42; }, QString::fromLatin1("V7\0\0", 4)},
        {"code 0 is a character", QByteArray("A\0B", 3), nullptr, QString::fromLatin1("A\0B", 3)},
        {"Latin-1", QByteArray("\xB5\xE9", 2), nullptr, QString::fromLatin1("\xB5\xE9", 2)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        drive.od().addText(0x100A, 0, c.stored);
        // The wrapper returns true because editReply() drops a reply whose edit returns false. It
        // holds c by reference, so a later case without an edit has to clear the filter, which the
        // else branch does.
        if (c.edit) editReply(-1, [&](CanMsg& m) { c.edit(m); return true; });
        else bus.replyFilter = nullptr;
        bus.sent.clear();
        EXPECT_EQ(link.SdoReadString(0x100A, 0, false), c.expected);
        ASSERT_EQ(requests().size(), 1u);
        // 40h starts an upload; the index 100Ah follows low byte first, then the sub-index.
        EXPECT_EQ(bytesOf(requests()[0]), frame({0x40, 0x0A, 0x10, 0, 0, 0, 0, 0}));
    }
    EXPECT_TRUE(ui.lines.isEmpty());
    EXPECT_TRUE(trace.frames.empty());
}

TEST_F(SdoLink, ReadStringSegmentedTenCharacters)
{
    // Ten characters do not fit the four data bytes of an expedited reply, so the text comes in
    // two segments, seven characters and then three.
    drive.od().addText(0x1008, 0, "Vantor-X10");
    EXPECT_EQ(link.SdoReadString(0x1008, 0, true), QStringLiteral("Vantor-X10"));
    const auto req = requests();
    ASSERT_EQ(req.size(), 3u);
    EXPECT_EQ(bytesOf(req[0]), frame({0x40, 0x08, 0x10, 0, 0, 0, 0, 0}));
    // Segment requests alternate the toggle bit 10h, starting with it clear: 60h for the first
    // segment, 70h for the second.
    EXPECT_EQ(bytesOf(req[1]), frame({0x60, 0, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(bytesOf(req[2]), frame({0x70, 0, 0, 0, 0, 0, 0, 0}));
    for (const CanMsg& m : req) EXPECT_EQ(m.LEN, 8);
    // Traced requests only; the replies are not traced.
    ASSERT_EQ(trace.frames.size(), 3u);
    for (const auto& t : trace.frames) EXPECT_EQ(t.prefix, QStringLiteral(">> "));
    EXPECT_TRUE(ui.lines.isEmpty());
    EXPECT_EQ(link.glbRxOvertime, 0);
}

TEST_F(SdoLink, ReadStringOfTheDrivesIdentityTexts)
{
    // Seventy characters fill ten segments of seven exactly. The size is used up with the tenth,
    // so no eleventh request may follow.
    const QByteArray longText(70, 'x');
    drive.od().addText(0x1009, 0, longText);
    EXPECT_EQ(link.SdoReadString(0x1009, 0, false), QString::fromLatin1(longText));
    EXPECT_EQ(requests().size(), 1u + 10u);
    // The test adds neither this text nor the next one; both come with the simulated drive.
    EXPECT_EQ(link.SdoReadString(0x100A, 0, false), QStringLiteral("V7.23.4"));
    EXPECT_EQ(link.SdoReadString(0x1008, 0, false), QStringLiteral("Vantor sim drive"));
}

struct SegmentedCase {
    const char* name;
    QByteArray stored;
    // Runs after the object is stored and the reply filter is cleared, so it may remove the object
    // or set a filter of its own. Null means an undisturbed transfer.
    std::function<void(SdoLink&)> arrange;
    QString expected;
    // Segment requests alone; the initiate request is added in the check.
    size_t segmentRequests;
};

TEST_F(SdoLink, ReadStringSegmentedEdgeCases)
{
    // editReply() counts from the initiate: reply 0 answers it, reply 1 carries the first segment
    // and reply 2 the second. An abort in mid-transfer does not discard the text, so the
    // characters received before it are still returned.
    const SegmentedCase cases[] = {
        {"empty text: no segment request", "", nullptr, QString(), 0},
        {"abort at the second segment keeps the first seven", "ABCDEFGHIJKLMNOP",
         [](SdoLink& f) { f.drive.sdoAbortAtSegment = 2; }, QStringLiteral("ABCDEFG"), 2},
        {"abort to the initiate", "ABCDEFGHIJ", [](SdoLink& f) { f.drive.od().remove(0x2300, 0); }, QString(), 0},
        {"last bit ends the upload early", "ABCDEFGHIJKLMNOP",
         [](SdoLink& f) {
             // Bit 0 of a segment reply marks the last one. Setting it on the first segment ends
             // the read after seven of the sixteen characters, although the announced size is not
             // reached.
             f.editReply(1, [](CanMsg& m) { m.DATA[0] |= 1; return true; });
         },
         QStringLiteral("ABCDEFG"), 1},
        {"more characters than announced stay", "ABCDEFGHIJ",
         [](SdoLink& f) {
             // Lowers the announced size from 10 to 3. The first segment still brings seven
             // characters: they cover the size, so no second request goes out, and none of the
             // seven is cut off.
             f.editReply(0, [](CanMsg& m) { m.DATA[4] = 3; return true; });
         },
         QStringLiteral("ABCDEFG"), 1},
        {"short segment reply: bytes past LEN read as 0", "ABCDEFGHIJ",
         [](SdoLink& f) {
             // 19h means toggle set, four bytes unused, last segment, so three characters are due.
             // With LEN 2 only 'H' is there, and the other two become zero characters, which keeps
             // the length at ten.
             f.editReply(2, [](CanMsg& m) { m.LEN = 2; return true; }); // 19h 'H' ('I' 'J' cut off)
         },
         QString::fromLatin1("ABCDEFGH\0\0", 10), 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Storing the object anew also brings it back after the case that removed it.
        drive.od().addText(0x2300, 0, c.stored, Access::RW);
        bus.replyFilter = nullptr;
        if (c.arrange) c.arrange(*this);
        bus.sent.clear();
        EXPECT_EQ(link.SdoReadString(0x2300, 0, false), c.expected);
        const auto req = requests();
        ASSERT_EQ(req.size(), 1 + c.segmentRequests);
        for (size_t i = 1; i < req.size(); ++i)
            EXPECT_EQ(req[i].DATA[0], (i % 2) ? 0x60 : 0x70) << "segment request " << i;
        // The lines are not cleared between the cases, so this also shows that an abort by the
        // node writes no line.
        EXPECT_TRUE(ui.lines.isEmpty()) << ui.lines.join('|').toStdString();
        // The drive keeps this setting, and the next case would be aborted too.
        drive.sdoAbortAtSegment = 0;
    }
}

TEST_F(SdoLink, ReadStringWithoutInitiateReplyGivesOneLineAndEndsAfterAboutTwoPointThreeSeconds)
{
    drive.sdoSilentRequests = -1;
    // Starts non-empty, so the check below fails unless the call really returned an empty text.
    QString text = QStringLiteral("x");
    const double ms = msTaken([&] { text = link.SdoReadString(0x100A, 0, false); });
    EXPECT_TRUE(text.isEmpty());
    EXPECT_EQ(ui.lines, QStringList{QStringLiteral("ErrRet= 32, Index =100Ah.0")});
    EXPECT_GE(ms, 2311.0);
    EXPECT_LT(ms, 2700.0);
    // Unlike the numeric read, which asks a silent node twice, the text read sends its initiate
    // once and waits one long time.
    EXPECT_EQ(requests().size(), 1u);
    EXPECT_EQ(link.glbRxOvertime, 0) << "no over-time check after a missing initiate reply";
    EXPECT_EQ(link.glbNoReplyTimeouts + link.glbWrongIndexReply, 0);
}

TEST_F(SdoLink, ReadStringUsesAReplyNamingAnotherObject)
{
    drive.od().addText(0x100A, 0, "V7.2");
    // Turns the index in the reply from 100Ah into 1008h. The text read reports the mismatch in a
    // line but takes the data all the same, and it leaves the wrong-index counter alone; the
    // numeric read would count it and wait on.
    editReply(0, [](CanMsg& m) { m.DATA[1] = 0x08; return true; });
    EXPECT_EQ(link.SdoReadString(0x100A, 0, false), QStringLiteral("V7.2"));
    EXPECT_EQ(ui.lines, QStringList{QStringLiteral("Err=Mismatch, ExpIndex =100Ah.0, ActIndex =1008h.0")});
    EXPECT_EQ(link.glbWrongIndexReply, 0);
}

TEST_F(SdoLink, ReadStringEndsWhenASegmentGetsNoReply)
{
    // Twenty-one characters need three segments. The loss of the second reply must end the read,
    // so the third is never requested.
    drive.od().addText(0x1008, 0, "ABCDEFGHIJKLMNOPQRSTU");
    editReply(2, [](CanMsg&) { return false; }); // the second segment's reply is lost
    QString text;
    const double ms = msTaken([&] { text = link.SdoReadString(0x1008, 0, false); });
    EXPECT_EQ(text, QStringLiteral("ABCDEFG"));
    EXPECT_EQ(requests().size(), 3u);
    EXPECT_EQ(ui.lines, QStringList{QStringLiteral("ErrRet= 32, Index =1008h.0")});
    // The silent wait counts as over time.
    EXPECT_EQ(link.glbRxOvertime, 1);
    EXPECT_GE(ui.overtime.toInt(), 2311);
    EXPECT_LT(ms, 2700.0);
}

TEST_F(SdoLink, ReadStringRequestsNoMoreSegmentsThanTheSizeNeeds)
{
    drive.od().addText(0x1008, 0, "ABCDEFGHIJ");
    // A server that answers every segment with no characters and never the last bit.
    editReply(-1, [](CanMsg& m) {
        // A segment reply has its top three bits clear, while the initiate reply has 40h among
        // them and passes unchanged. The new command byte keeps the toggle bit; 0Eh says that all
        // seven bytes are unused and that more segments follow.
        if ((m.DATA[0] & 0xE0) == 0x00) m.DATA[0] = static_cast<uint8_t>((m.DATA[0] & 0x10) | 0x0E);
        return true;
    });
    EXPECT_TRUE(link.SdoReadString(0x1008, 0, false).isEmpty());
    EXPECT_EQ(requests().size(), 1u + 3u); // two segments for ten characters, plus one
}

// ---------------------------------------------------------------- download

TEST_F(SdoLink, WriteStringTenCharactersLeavesOldBytesInTheLastSegment)
{
    drive.od().addText(0x2301, 0, "", Access::RW);
    EXPECT_EQ(link.SdoWriteString(0x2301, 0, QStringLiteral("ABCDEFGHIJ")), 0);
    const auto req = requests();
    ASSERT_EQ(req.size(), 3u);
    // 21h starts a segmented download with the size given in the last four bytes, low byte first:
    // ten is 0Ah, 0, 0, 0.
    EXPECT_EQ(bytesOf(req[0]), frame({0x21, 0x01, 0x23, 0, 0x0A, 0, 0, 0}));
    EXPECT_EQ(bytesOf(req[1]), frame({0x00, 'A', 'B', 'C', 'D', 'E', 'F', 'G'}));
    EXPECT_EQ(bytesOf(req[2]), frame({0x19, 'H', 'I', 'J', 'D', 'E', 'F', 'G'}));
    EXPECT_EQ(drive.od().text(0x2301, 0), QByteArray("ABCDEFGHIJ"));
    // Every download frame is traced, whatever the caller.
    ASSERT_EQ(trace.frames.size(), 3u);
    EXPECT_TRUE(ui.lines.isEmpty());
}

struct WriteFramesCase {
    const char* name;
    QString text;
    // Every request expected on the bus, the initiate first.
    std::vector<std::vector<int>> frames;
};

TEST_F(SdoLink, WriteStringSegmentFrames)
{
    // The last segment's command byte holds the unused count: 0Fh is seven unused, 0Dh six, 0Bh
    // five, and 1Dh is six with the toggle set. An empty text still sends one segment, to carry
    // the last bit. In the short texts the byte after the fourth data position is left over from
    // the size in the initiate: "A" leaves its 1 there.
    const WriteFramesCase cases[] = {
        {"empty", QString(), {{0x21, 0x01, 0x23, 0, 0, 0, 0, 0}, {0x0F, 0, 0, 0, 0, 0, 0, 0}}},
        {"one", QStringLiteral("A"), {{0x21, 0x01, 0x23, 0, 1, 0, 0, 0}, {0x0D, 'A', 0, 0, 1, 0, 0, 0}}},
        {"seven in one", QStringLiteral("1234567"),
         {{0x21, 0x01, 0x23, 0, 7, 0, 0, 0}, {0x01, '1', '2', '3', '4', '5', '6', '7'}}},
        {"eight in two", QStringLiteral("12345678"),
         {{0x21, 0x01, 0x23, 0, 8, 0, 0, 0},
          {0x00, '1', '2', '3', '4', '5', '6', '7'},
          {0x1D, '8', '2', '3', '4', '5', '6', '7'}}},
        {"Latin-1 one byte each", QString::fromLatin1("\xB5\xE9"), {{0x21, 0x01, 0x23, 0, 2, 0, 0, 0}, {0x0B, 0xB5, 0xE9, 0, 2, 0, 0, 0}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A different text beforehand, so that the empty case also has to change the object.
        drive.od().addText(0x2301, 0, "old", Access::RW);
        bus.sent.clear();
        EXPECT_EQ(link.SdoWriteString(0x2301, 0, c.text), 0);
        const auto req = requests();
        ASSERT_EQ(req.size(), c.frames.size());
        for (size_t i = 0; i < req.size(); ++i) EXPECT_EQ(bytesOf(req[i]), c.frames[i]) << "frame " << i;
        EXPECT_EQ(drive.od().text(0x2301, 0), c.text.toLatin1());
        EXPECT_EQ(link.SdoReadString(0x2301, 0, false), c.text) << "read back";
    }
}

TEST_F(SdoLink, WriteStringAnnouncesLongSizes)
{
    drive.od().addText(0x2301, 0, "", Access::RW);
    // 300 is 12Ch, sent as 2Ch, 01h: the size must not be cut to one byte.
    const std::pair<int, std::vector<int>> cases[] = {{200, {0xC8, 0, 0, 0}}, {300, {0x2C, 0x01, 0, 0}}};
    for (const auto& [len, size] : cases) {
        bus.sent.clear();
        const QString text(len, QLatin1Char('z'));
        EXPECT_EQ(link.SdoWriteString(0x2301, 0, text), 0);
        const auto req = requests();
        ASSERT_FALSE(req.empty());
        EXPECT_EQ(std::vector<int>(req[0].DATA + 4, req[0].DATA + 8), size);
        // Rounds up to whole segments: 200 characters give 206 / 7 = 29, and 300 give 306 / 7 =
        // 43.
        EXPECT_EQ(req.size(), 1u + (len + 6) / 7);
        EXPECT_EQ(link.SdoReadString(0x2301, 0, false), text);
    }
}

struct WriteFaultCase {
    const char* name;
    // Called without a null check, so each case must supply one.
    std::function<void(SdoLink&)> arrange;
    int expected;       // 0: any non-zero status
    size_t frames;      // requests sent before the routine gave up
    QStringList lines;
};

TEST_F(SdoLink, WriteStringReportsFailures)
{
    // The text written has fourteen characters, so a complete transfer takes three frames. An
    // initiate reply with the wrong index or sub-index does not stop the download: all three
    // frames go out, and the result code tells of the mismatch afterwards. An abort or a missing
    // reply stops it at that frame.
    const WriteFaultCase cases[] = {
        {"read-only object aborts the initiate", [](SdoLink& f) { f.drive.od().addText(0x2301, 0, "x", Access::RO); },
         Link::kStringWriteAborted, 1, {}},
        {"abort at the second segment", [](SdoLink& f) { f.drive.sdoAbortAtSegment = 2; }, Link::kStringWriteAborted, 3, {}},
        {"initiate reply names another index",
         [](SdoLink& f) { f.editReply(0, [](CanMsg& m) { m.DATA[1] = 0x02; return true; }); },
         Link::kStringWriteOtherIndex, 3, {QStringLiteral("Err=Mismatch, ExpIndex =2301h.0, ActIndex =2302h.0")}},
        {"initiate reply names another sub-index",
         [](SdoLink& f) { f.editReply(0, [](CanMsg& m) { m.DATA[3] = 0x04; return true; }); },
         Link::kStringWriteOtherSub, 3, {QStringLiteral("Err=Mismatch, ExpIndex =2301h.0, ActIndex =2301h.4")}},
        {"silent node", [](SdoLink& f) { f.drive.sdoSilentRequests = -1; }, 0, 1, {QStringLiteral("ErrRet= 32, Index =2301h.0")}},
        {"segment without reply", [](SdoLink& f) { f.editReply(1, [](CanMsg&) { return false; }); }, 0, 2,
         {QStringLiteral("ErrRet= 32, Index =2301h.0")}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Makes the object writable again after the read-only case; the settings below are
        // likewise undone before the next case arranges its own fault.
        drive.od().addText(0x2301, 0, "", Access::RW);
        bus.replyFilter = nullptr;
        drive.sdoSilentRequests = 0;
        drive.sdoAbortAtSegment = 0;
        c.arrange(*this);
        bus.sent.clear();
        ui.lines.clear();
        const int result = link.SdoWriteString(0x2301, 0, QStringLiteral("0123456789ABCD"));
        if (c.expected) EXPECT_EQ(result, c.expected);
        else EXPECT_NE(result, 0);
        EXPECT_EQ(requests().size(), c.frames);
        EXPECT_EQ(ui.lines, c.lines);
    }
}

TEST_F(SdoLink, SimulatedServerChecksTheAnnouncedSize)
{
    drive.od().addText(0x2301, 0, "keep", Access::RW);
    // Announce 5 characters, send 3.
    link.CanWriteMsg(0x641, 0, false, 8, 0x21, 0x01, 0x23, 0, 5, 0, 0, 0);
    // 09h is four bytes unused and last segment, so three characters end a download announced with
    // five.
    link.CanWriteMsg(0x641, 0, false, 8, 0x09, 'a', 'b', 'c', 0, 0, 0, 0);
    CanMsg m;
    ASSERT_EQ(link.CanReadWait(10, m), 0u);
    EXPECT_EQ(m.DATA[0], 0x60);
    ASSERT_EQ(link.CanReadWait(10, m), 0u);
    // The first reply accepted the initiate; this one aborts with code 06070010h, length mismatch,
    // low byte first. The object must keep its old text, so nothing is stored before the size has
    // been checked.
    EXPECT_EQ(bytesOf(m), frame({0x80, 0x01, 0x23, 0, 0x10, 0x00, 0x07, 0x06}));
    EXPECT_EQ(drive.od().text(0x2301, 0), QByteArray("keep"));
}

TEST_F(SdoLink, WaitsOfASilentNodeEndInTimeAcrossMidnight)
{
    drive.od().addNumber(0x6041, 0, 2, 0x0237);
    drive.sdoSilentRequests = -1;
    struct {
        const char* name;
        std::function<void()> call;
        double minMs, maxMs;
    } cases[] = {
        {"numeric read", [&] { link.SdoReadIndex(0x6041, 0, false); }, 1200, 1350},
        {"numeric write", [&] { link.SdoWriteIndex(0x6041, 0, 1, 2, false); }, 151, 200},
        {"text read", [&] { link.SdoReadString(0x100A, 0, false); }, 2311, 2700},
        {"text write", [&] { link.SdoWriteString(0x100A, 0, QStringLiteral("abc")); }, 2311, 2700},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A tenth of a second before midnight, set anew for each case because the previous one ran
        // past it. Even the shortest wait, 151 ms, therefore crosses the point where the time of
        // day starts again at 0.
        clock.set(86399.9);
        const double ms = msTaken(c.call);
        EXPECT_GE(ms, c.minMs);
        EXPECT_LT(ms, c.maxMs);
    }
}

// ---------------------------------------------------------------- misbehaving nodes

// A node that announces a text of FFFFFFFFh bytes and answers every segment: the upload ends at
// the cap with an abort to the node and one "ErrRet" line.
TEST_F(SdoLink, ReadStringEndsAtTheCapOfATextThatNeverEnds)
{
    drive.od().addText(0x1008, 0, QByteArray(100000, 'A'));
    // Only the announced size in bytes 4 to 7 is changed; the segments that follow are the drive's
    // own.
    editReply(0, [](CanMsg& m) {
        for (int i = 4; i < 8; ++i) m.DATA[i] = 0xFF;
        return true;
    });
    const QString text = link.SdoReadString(0x1008, 0, false);
    EXPECT_EQ(text.size(), Link::kMaxTextBytes);
    EXPECT_EQ(text, QString(static_cast<qsizetype>(Link::kMaxTextBytes), u'A'));
    const auto sent = requests();
    ASSERT_FALSE(sent.empty());
    EXPECT_EQ(bytesOf(sent.back()), frame({0x80, 0x08, 0x10, 0x00, 0x05, 0x00, 0x04, 0x05})) << "abort: out of memory";
    // The segment count is rounded up to whole sevens; the two added ones are the initiate and the
    // abort.
    EXPECT_EQ(sent.size(), static_cast<size_t>(1 + (Link::kMaxTextBytes + 6) / 7 + 1)) << "initiate, the segments up to the cap, abort";
    // 84148229 is the abort code 05040005h in decimal, the same code as in the abort frame above.
    EXPECT_EQ(ui.lines, QStringList{QStringLiteral("ErrRet= 84148229, Index =1008h.0")});

    // A text of its announced size just under the cap is read whole, with no line.
    ui.lines.clear();
    bus.replyFilter = nullptr;
    drive.od().addText(0x1009, 0, QByteArray(Link::kMaxTextBytes - 1, 'B'));
    EXPECT_EQ(link.SdoReadString(0x1009, 0, false).size(), Link::kMaxTextBytes - 1);
    EXPECT_TRUE(ui.lines.isEmpty());
}

// An adapter whose every read ends at once with status 1C20h: the text reply wait rests instead of
// asking the adapter thousands of times, and still ends after about 2.3 s.
TEST_F(SdoLink, ReadStringWaitOnStatus1C20RestsInsteadOfSpinning)
{
    drive.sdoSilentRequests = -1;
    // Far more statuses than a resting wait can use up, so the number taken from the queue tells
    // how often the adapter was read.
    constexpr size_t kQueued = 100000;
    bus.readStatuses.assign(kQueued, CanStatusBits::READ_ABORT);
    const double ms = msTaken([&] { link.SdoReadString(0x100A, 0, false); });
    const size_t reads = kQueued - bus.readStatuses.size();
    EXPECT_LT(reads, 50u) << "the wait kept reading the adapter";
    // The early status must not shorten the wait either: it lasts as long as for a node that is
    // merely silent.
    EXPECT_GE(ms, 2311.0);
    EXPECT_LT(ms, 2700.0);
    EXPECT_EQ(ui.lines.size(), 1);
    bus.readStatuses.clear();
}

TEST_F(SdoLink, ReadStringTellsWhetherTheTextCameWhole)
{
    struct Case {
        const char* name;
        QByteArray stored;
        std::function<void(SdoLink&)> arrange;
        bool ok;
    };
    // An empty result alone is ambiguous: an object with an empty text and a failed read both give
    // one. A part of a text looks like a whole one too, so the flag has to tell these apart.
    const Case cases[] = {
        {"whole segmented text", "ABCDEFGHIJKLMNOP", nullptr, true},
        {"expedited text", "ABC", nullptr, true},
        {"empty text is the object's own", "", nullptr, true},
        {"abort to the initiate", "ABCDEFGHIJ", [](SdoLink& f) { f.drive.od().remove(0x2300, 0); }, false},
        {"abort at the second segment", "ABCDEFGHIJKLMNOP", [](SdoLink& f) { f.drive.sdoAbortAtSegment = 2; }, false},
        {"a segment without reply", "ABCDEFGHIJKLMNOP",
         [](SdoLink& f) { f.editReply(2, [](CanMsg&) { return false; }); }, false},
        {"no reply at all", "ABC", [](SdoLink& f) { f.drive.sdoSilentRequests = -1; }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        drive.od().addText(0x2300, 0, c.stored, Access::RW);
        bus.replyFilter = nullptr;
        drive.sdoSilentRequests = 0;
        if (c.arrange) c.arrange(*this);
        // Preset to the opposite of what is expected, so a call that leaves the flag untouched
        // fails in either direction.
        link.SdoTextReadOk = !c.ok;
        link.SdoReadString(0x2300, 0, false);
        EXPECT_EQ(link.SdoTextReadOk, c.ok);
        drive.sdoAbortAtSegment = 0;
        drive.sdoSilentRequests = 0;
    }
}
