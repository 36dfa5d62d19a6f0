// Node ids at the top of the range: the box takes any hexadecimal number, and every identifier
// built from it is computed without overflow.
#include "mainwin_helpers.h"
#include "link/textconv.h"
#include "trace/tracedecoder.h"

#include <limits>

namespace {

struct NodeIdRangeTest : MainWindowFixture {};

TEST_F(NodeIdRangeTest, TypedNodeIdsAtTheTopOfTheRangeAddressWrappedIdentifiers)
{
    struct Case {
        const char* typed;
        uint32_t requestId; // 600h + node id, modulo 2^32
    } cases[] = {
        {"7FFFFFFF", 0x800005FFu},
        {"80000000", 0x80000600u},
        {"FFFFFFFF", 0x000005FFu},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        f1().Text1_NodeId->clear();
        TypeKeys(f1().Text1_NodeId, QString::fromLatin1(c.typed) + QStringLiteral("\n"));
        takeSent();
        refreshTurn(); // no drive answers: every wait of the pass ends
        const auto sent = takeSent();
        ASSERT_FALSE(sent.empty());
        for (const CanMsg& m : sent) EXPECT_EQ(uint32_t{m.ID}, c.requestId);
        // The NMT buttons address the low byte of the node id.
        f1().CmdNmt[0]->click();
        const auto nmt = takeSent();
        ASSERT_EQ(nmt.size(), 1u);
        EXPECT_EQ(uint32_t{nmt[0].ID}, 0u);
        EXPECT_EQ(nmt[0].DATA[1], 0xFF & vb::ParseHex(QString::fromLatin1(c.typed)).value_or(0));
    }
}

// A drive at node 7Fh still answers when 7Fh is typed; node 0 keeps meaning all nodes.
TEST_F(NodeIdRangeTest, HighestAndLowestNodeIds)
{
    sim::SimDrive& high = bus.addDrive(0x7F);
    high.setVersion("V7.23.4");
    f1().Text1_NodeId->clear();
    TypeKeys(f1().Text1_NodeId, QStringLiteral("7F\n"));
    refreshTurn();
    EXPECT_EQ(app->st.glbVersion, QStringLiteral("V7.23.4"));

    f1().Text1_NodeId->clear();
    TypeKeys(f1().Text1_NodeId, QStringLiteral("0\n"));
    takeSent();
    f1().CmdNmt[1]->click();
    const auto nmt = takeSent();
    ASSERT_EQ(nmt.size(), 1u);
    EXPECT_EQ(nmt[0].DATA[1], 0);
}

TEST(TraceDecoderNodeIds, NodeIdsAtTheEndsOfTheRangeDecodeWithoutOverflow)
{
    TraceDecoder decoder;
    // A fourth transmit PDO of node 41h and a first one, with the current node at either end.
    const CanMsg pdo4 = makeCanMsg(0x4C1, 8, {1, 2, 3, 4, 5, 6, 7, 8});
    const CanMsg pdo1 = makeCanMsg(0x1C1, 2, {0x37, 0x02});
    struct Case {
        int node;
        const char* pdo4; // the node's distance from the current node
    } cases[] = {
        {std::numeric_limits<int>::max(), "'Pdo4Tx-2147483582"},
        {std::numeric_limits<int>::min(), "'Pdo4Tx2147483713"},
        {-1, "'Pdo4Tx66"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.node);
        TraceContext ctx;
        ctx.glbNodeId = c.node;
        ctx.modeOfOperation = [] { return 1; };
        EXPECT_TRUE(decoder.CanMsgTraceComment(pdo4, ctx).contains(QString::fromLatin1(c.pdo4)));
        EXPECT_TRUE(decoder.CanMsgTraceComment(pdo1, ctx).contains(QStringLiteral("'Pdo1Tx")));
    }
}

// With a node id above FFh, the sequence test sends its request on the identifier every SDO
// transfer uses and expects the reply and PDO of the whole node id; its NMT frames carry the low
// byte of the node id.
TEST_F(NodeIdRangeTest, SequenceTestAddressesTheNodeAsTheSdoClientDoes)
{
    struct Case {
        const char* typed;
        uint32_t requestId, replyId, pdoId;
        int nmtNode;
    } cases[] = {
        {"141", 0x741, 0x6C1, 0x2C1, 0x41},
        {"1FF", 0x7FF, 0x77F, 0x37F, 0xFF},
        {"41", 0x641, 0x5C1, 0x1C1, 0x41},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        f1().Text1_NodeId->clear();
        TypeKeys(f1().Text1_NodeId, QString::fromLatin1(c.typed) + QStringLiteral("\n"));
        refreshTurn(); // an SDO transfer of the cycle: the version read
        f1().CheckMonitorSdo->click();
        const auto sdo = takeSent();
        ASSERT_FALSE(sdo.empty());
        EXPECT_EQ(uint32_t{sdo.front().ID}, c.requestId);

        // The reply and the PDO of that node id come from the bus for the sequence test's burst.
        // (the drive at 41h stays quiet, so that only this node answers)
        bus.replyFilter = [](CanMsg&) { return false; };
        bus.onProgramFrame = [&](const CanMsg& m) {
            if (m.ID != c.requestId) return;
            bus.inject(makeCanMsg(c.replyId, 8, {0x60, 0x81, 0x60, 0, 0, 0, 0, 0}), 0);
            bus.inject(makeCanMsg(c.pdoId, 2, {0x37, 0x02}), 0);
        };
        dialogs.boxes.clear();
        dialogs.defaultAnswer = MsgBoxResult::Cancel;
        f1().Cmd_SequenceTest->click();
        bus.onProgramFrame = nullptr;
        bus.replyFilter = nullptr;
        EXPECT_TRUE(dialogs.boxes.empty()) << (dialogs.boxes.empty() ? "" : dialogs.boxes[0].prompt.toStdString());
        int requests = 0;
        for (const CanMsg& m : takeSent()) {
            if (m.ID == 0) {
                EXPECT_EQ(m.DATA[1], c.nmtNode);
            } else if (m.ID != 0x655) {
                EXPECT_EQ(uint32_t{m.ID}, c.requestId);
            }
            requests += m.ID == c.requestId;
        }
        EXPECT_EQ(requests, 1000);
    }
}

} // namespace
