// A register row is written byte by byte, each byte's step (its address selected, its own access-
// code bracket, the saved code put back) a group of its own, and read so too (a byte's selection
// and its read): what the user does during a row's write or read waits for the end of one byte's
// step, not of the row, and whatever bus work it starts between two bytes leaves the row's write
// whole - every byte at its address, on the node the row began on, the access code put back, the
// row back to polling.
#include <functional>
#include <utility>
#include <vector>
#include <QPushButton>

#include "app/registers.h"
#include "register_fixture.h"
#include "window_input.h"
#include "windows/hardware/form24.h"

namespace {

// The "Q7k Motor Registers" window open beside the main window, on the simulated drive; its
// four-byte row 021Eh is the one written.
struct RowWriteSteps : RegisterWindowFixture<Form24, 24> {
    static constexpr uint32_t kFirst = 0x021E; // the row's first byte's address
    int row = -1;

    void SetUp() override
    {
        RegisterWindowFixture::SetUp();
        f1().show();
        ASSERT_NO_FATAL_FAILURE(openBy("CmdQ7kReg"));
        for (int k = 0; k < w->grid->rowCount() && row < 0; ++k)
            if (w->grid->LabelIdx[k]->text() == QStringLiteral("021Eh")) row = k;
        ASSERT_GE(row, 0);
        turn();
        registerMemory().writes.clear();
    }
    QLineEdit* cell() { return RegisterWindowFixture::cell(row); }
    // The user enters 305419896 (12345678h) into the row; the window's next turn writes it.
    void enterRow()
    {
        UserClick(cell());
        UserKey(cell(), Qt::Key_A, Qt::ControlModifier);
        UserTypes(cell(), QStringLiteral("305419896\n"));
        ASSERT_EQ(w->grid->state(row), u'W');
        takeSent();
    }
    // Requests sent so far matching `text`.
    long sentCount(const QString& text) const
    {
        long n = 0;
        for (const CanMsg& m : bus.sent)
            if (m.ID == 0x641 && SdoRequestText(m) == text) ++n;
        return n;
    }
    static QString selection(int byte)
    {
        return QStringLiteral("W5302.1=%1").arg(kFirst + static_cast<uint32_t>(byte - 1), 4, 16, QLatin1Char('0')).toUpper();
    }
    // Calls `input` once, while the `byte`-th step of the row's write holds the user's input
    // (its bracket has begun: the access code is being saved).
    void duringByte(int byte, const std::function<void()>& input)
    {
        bool done = false;
        pump.onDoEvents = [=, this, &done] {
            if (done || !pump.userInputHeld() || bus.sent.empty()) return;
            if (SdoRequestText(bus.sent.back()) != QStringLiteral("R5007.0")) return;
            if (sentCount(QStringLiteral("R5007.0")) != byte) return;
            done = true;
            input();
        };
        turn();
        pump.onDoEvents = nullptr;
        ASSERT_TRUE(done) << "byte " << byte << "'s step did not come";
        pump.DoEvents(); // the tick's next pump
    }
    // The row's four bytes reached the drive, in order, at their addresses, the access code put
    // back, and the row reads back what was entered.
    void expectRowWritten()
    {
        std::vector<std::pair<uint32_t, uint32_t>> written; // address, byte
        for (const auto& wr : registerMemory().writes)
            if (wr.object == regwin::kDataSpaceWindow && wr.address >= kFirst && wr.address < kFirst + 4)
                written.emplace_back(wr.address, wr.value);
        const std::vector<std::pair<uint32_t, uint32_t>> expected{
            {kFirst, 0x78}, {kFirst + 1, 0x56}, {kFirst + 2, 0x34}, {kFirst + 3, 0x12}};
        EXPECT_EQ(written, expected);
        EXPECT_EQ(drive->od().get(0x5007, 0), 7u) << "the access code put back";
        EXPECT_EQ(w->grid->state(row), u'R') << "the row is back to polling";
        turn();
        EXPECT_EQ(cell()->text(), QStringLiteral("305419896")) << "read back";
    }
};

// A key typed into the main window while a four-byte row is written, replies 120 ms late: it
// shows once the byte's step it came in has ended (five transfers), not after the row's twenty.
TEST_F(RowWriteSteps, AKeyTypedDuringARowsWriteWaitsForOneBytesStep)
{
    ASSERT_NO_FATAL_FAILURE(enterRow());
    QLineEdit* box = f1().Text1LssNodeId;
    UserClick(box);
    ASSERT_EQ(QApplication::focusWidget(), box);
    bus.replyDelayMs = 120;
    double typedAt = -1, shownAt = -1;
    long bracketsWhenShown = -1;
    QObject::connect(box, &QLineEdit::textEdited, box, [&] {
        shownAt = clock.peekMonotonic();
        bracketsWhenShown = sentCount(QStringLiteral("W5007.0=A302"));
    });
    double rowBegan = -1;
    pump.onDoEvents = [&] {
        if (rowBegan < 0 && !bus.sent.empty() && SdoRequestText(bus.sent.back()) == selection(1))
            rowBegan = clock.peekMonotonic();
    };
    ASSERT_NO_FATAL_FAILURE(duringByte(1, [&] {
        typedAt = clock.peekMonotonic();
        wsinput::Key(Qt::Key_7, Qt::NoModifier, QStringLiteral("7"));
    }));
    QObject::disconnect(box, nullptr, box, nullptr);
    ASSERT_GE(shownAt, 0) << "the key never showed";
    EXPECT_EQ(box->text(), QStringLiteral("7"));
    EXPECT_EQ(bracketsWhenShown, 1) << "the key waited for more than the byte's step";
    EXPECT_LT((shownAt - typedAt) * 1000, 1000) << "the key's wait, ms";
    const double rowMs = (clock.peekMonotonic() - rowBegan) * 1000;
    EXPECT_GT(rowMs, 2000) << "the whole row's write (the wait the key no longer has), ms";
    expectRowWritten();
}

// The same for the row's read: a key typed while its first byte is read shows before the second
// byte is selected.
TEST_F(RowWriteSteps, AKeyTypedDuringARowsReadWaitsForOneBytesStep)
{
    QLineEdit* box = f1().Text1LssNodeId;
    UserClick(box);
    ASSERT_EQ(QApplication::focusWidget(), box);
    bus.replyDelayMs = 120;
    takeSent();
    long secondSelectedWhenShown = -1;
    QObject::connect(box, &QLineEdit::textEdited, box,
                     [&] { secondSelectedWhenShown = sentCount(selection(2)); });
    bool typed = false;
    pump.onDoEvents = [&] {
        if (typed || !pump.userInputHeld() || bus.sent.empty()) return;
        if (SdoRequestText(bus.sent.back()) != QStringLiteral("R5302.2") || sentCount(selection(1)) != 1) return;
        typed = true;
        wsinput::Key(Qt::Key_7, Qt::NoModifier, QStringLiteral("7"));
    };
    turn();
    pump.onDoEvents = nullptr;
    QObject::disconnect(box, nullptr, box, nullptr);
    ASSERT_TRUE(typed);
    EXPECT_EQ(box->text(), QStringLiteral("7"));
    EXPECT_EQ(secondSelectedWhenShown, 0) << "the key waited for more than the byte's step";
}

// What the user does between two bytes of the row: bus work of its own, or a node id entered.
struct BetweenBytes {
    const char* name;
    int byte;                                     // the input comes during this byte's step
    std::function<void(RowWriteSteps&)> input;
    const char* ran;                              // a request the input's own work sent
};

const BetweenBytes kBetween[] = {
    {"store to non-volatile memory and its read-back", 2,
     [](RowWriteSteps& t) {
         wsinput::Activate(&t.f1());
         wsinput::Click(t.f1().Cmd1SaveWindow);
     },
     "R1010.1"},
    {"Read Ram: a dump through the row's own object", 3,
     [](RowWriteSteps& t) {
         wsinput::Activate(&t.f1());
         wsinput::Click(t.f1().CmdReadRam);
     },
     "W5302.1=1FFF"},
    {"a node id entered: the row stays on its node", 1,
     [](RowWriteSteps& t) {
         wsinput::Activate(&t.f1());
         wsinput::Click(t.f1().Text1_NodeId);
         wsinput::SelectAllAndType(QStringLiteral("7F\n"));
     },
     nullptr},
};

void PrintTo(const BetweenBytes& c, std::ostream* os) { *os << c.name; }

class InputBetweenBytes : public RowWriteSteps, public ::testing::WithParamInterface<BetweenBytes> {};

TEST_P(InputBetweenBytes, LeavesTheRowsWriteWhole)
{
    const BetweenBytes& c = GetParam();
    ASSERT_NO_FATAL_FAILURE(enterRow());
    bus.replyDelayMs = 5;
    const int lines = f1().List1->count();
    qsizetype inputAt = -1;
    ASSERT_NO_FATAL_FAILURE(duringByte(c.byte, [&] {
        inputAt = bus.sent.size();
        bus.replyDelayMs = 0; // a dump reads thousands of cells
        c.input(*this);
    }));
    // The input's work came after the byte's step, before the next byte's selection.
    QStringList after;
    for (size_t i = static_cast<size_t>(inputAt); i < bus.sent.size(); ++i)
        if (bus.sent[i].ID == 0x641) after << SdoRequestText(bus.sent[i]);
    const qsizetype restored = after.indexOf(QStringLiteral("W5007.0=0007"));
    const qsizetype next = after.indexOf(selection(c.byte + 1));
    ASSERT_GE(restored, 0);
    ASSERT_GT(next, restored) << "the next byte was not selected again on the row's node";
    if (c.ran) {
        const qsizetype work = after.indexOf(QString::fromLatin1(c.ran));
        EXPECT_GT(work, restored) << "the input's work ran inside the byte's step";
        EXPECT_LT(work, next) << "the input's work did not run between the bytes";
    } else {
        EXPECT_EQ(link().glbNodeId, 0x7F) << "the node id entered has taken effect after the row";
        link().glbNodeId = 0x41;
    }
    for (int i = lines; i < f1().List1->count(); ++i)
        EXPECT_FALSE(f1().List1->item(i)->text().startsWith(QStringLiteral("Register")))
            << f1().List1->item(i)->text().toStdString();
    expectRowWritten();
}

INSTANTIATE_TEST_SUITE_P(Cases, InputBetweenBytes, ::testing::ValuesIn(kBetween),
                         [](const ::testing::TestParamInfo<BetweenBytes>& i) { return std::to_string(i.index); });

} // namespace
