// The motion windows through their controls: device control, homing and I/O, cyclic sync
// timing and the graph, on the simulated drive.
#include <QComboBox>
#include <QLineSeries>

#include "app/colours.h"
#include "app/optioncombo.h"
#include "app/twipscanvas.h"
#include "app/indexgrid.h"
#include "fixture.h"
#include "sim/node/presets.h"
#include "windows/motion/form10.h"
#include "windows/motion/form20.h"
#include "windows/motion/form4.h"
#include "windows/motion/graph.h"

namespace {

// Clicks the controls of the motion windows or sets entries in the simulated drive, runs a
// window's refresh, and then checks two things: the SDO messages that went out, and the texts,
// colours and tags the window shows. The fixture opens the port, gives drive and program the same
// unit type and hands out the windows. Messages gather in one log that takeSent() empties, and
// downloads() empties it too, so a test clears the log just before the step it measures and takes
// the result once. Tags on the controls carry pending requests from a click to the refresh that
// serves it.
struct SentDownload {
    uint32_t index;
    int sub;
    // Bytes of value in use, 1 to 4, worked out from the SDO command byte.
    int size;
    // Put together from the four data bytes whatever the size, so a match on a one-byte value also
    // requires the unused bytes to be zero.
    uint32_t value;
};

struct MotionFixture : ProgramFixture {
    // The base fixture comes first because the main window and the port come from it. The last
    // step throws away the traffic of opening the port, so a test starts with an empty log.
    void SetUp() override
    {
        ProgramFixture::SetUp();
        f1().show();
        openPort();
        useUnit(sim::UnitModel::ZRK_Closed_Loop, "ZRK_Closed_Loop");
        takeSent();
    }
    // Changes the drive's preset and the program's copies of version and unit type together.
    // Windows go by those copies, so changing one side alone would test one family's rules against
    // another family's objects.
    void useUnit(sim::UnitModel model, const char* unitType)
    {
        sim::ApplyPreset(*drive, model);
        app->st.glbVersion = QString::fromLatin1(sim::PresetOf(model).version);
        app->st.glbUnitType = QString::fromLatin1(unitType);
    }
    // SDO downloads the program sent to the drive since the last call.
    std::vector<SentDownload> downloads()
    {
        std::vector<SentDownload> out;
        for (const CanMsg& m : takeSent()) {
            // 641h is an SDO request to node 41h. The mask keeps the command specifier and the
            // expedited and size-given bits, so 23h, 27h, 2Bh and 2Fh pass, while upload requests
            // (40h) and segmented transfers are skipped.
            if (m.ID != 0x641 || (m.DATA[0] & 0xE3) != 0x23) continue;
            // The top byte is cast before its shift, since 80h or more shifted by 24 does not fit
            // a signed int.
            const uint32_t v = m.DATA[4] | (m.DATA[5] << 8) | (m.DATA[6] << 16) | (uint32_t(m.DATA[7]) << 24);
            // Bits 3 and 2 of the command count the unused bytes: 2Bh gives 2 and so size 2, 2Fh
            // gives 3 and so size 1.
            out.push_back({uint32_t(m.DATA[1] | (m.DATA[2] << 8)), m.DATA[3], 4 - ((m.DATA[0] >> 2) & 3), v});
        }
        return out;
    }
    // Counts the read requests for an index, whatever the sub-index. It works on a log already
    // taken, so the same log can be asked about several objects.
    static int uploads(const std::vector<CanMsg>& sent, uint32_t index)
    {
        int n = 0;
        for (const auto& m : sent)
            n += m.ID == 0x641 && m.DATA[0] == 0x40 && m.DATA[1] == (index & 0xFF) && m.DATA[2] == (index >> 8);
        return n;
    }
    // The user picks an item from a drop-down list.
    static void pick(QComboBox* c, int item)
    {
        // Qt keeps activated() for the user's own choice and does not emit it here, so it is
        // emitted by hand. The item is set first, so that a handler finds the new item current.
        c->setCurrentIndex(item);
        emit c->activated(item);
    }
    Form10& f10() { return app->forms.as<Form10>(10); }
    Form4& f4() { return app->forms.as<Form4>(4); }
    // With reading on, a transition click leaves its request for the window's next turn; with it
    // off, the click is carried out at once. It therefore has to be set before the click.
    void cycleReading(bool on) { f1().CheckMonitorSdo->setChecked(on); }
};

// --- device control ---------------------------------------------------------------------------

TEST_F(MotionFixture, TransitionButtonsChangeTheControlwordJustRead)
{
    // A button changes its own bits in the word read and keeps the rest. Button 2 turns 0186h into
    // 010Fh: bit 7 is cleared, bits 0 and 3 are set, and bit 8 stays. Button 0 turns 008Fh into
    // 000Eh by clearing bits 7 and 0.
    struct Case {
        int button;
        uint32_t before, written;
    } const cases[] = {
        {0, 0x008F, 0x000E}, // Shutdown keeps bit 3
        {1, 0x0006, 0x0007}, // Switch On
        {3, 0x000F, 0x000D}, // Disable Voltage
        {4, 0x000F, 0x000B}, // Quick Stop
        {7, 0x0006, 0x0086}, // Fault Reset sets bit 7 and leaves it
        {2, 0x0186, 0x010F}, // upper bits (halt) are kept
    };
    cycleReading(false);
    f10().show();
    for (const Case& c : cases) {
        // The word is placed in the drive itself, so the expected result can come about only if
        // the click reads 6040h first.
        drive->od().set(0x6040, 0, c.before);
        takeSent();
        f10().CmdDsp402[c.button]->click();
        const auto d = downloads();
        // Stops the test here when nothing was sent, because front() on an empty vector is
        // undefined.
        ASSERT_FALSE(d.empty()) << c.button;
        EXPECT_EQ(d.front().index, 0x6040u);
        EXPECT_EQ(d.front().size, 2);
        EXPECT_EQ(d.front().value, c.written) << "button " << c.button;
        // An empty tag means that no request is left waiting for a later turn.
        EXPECT_EQ(Tag(f10().CmdDsp402[c.button]), QString());
    }
}

// DS402 tells the state by bits 0 to 3, 5 and 6. 0237h leaves 27h, Operation Enabled, on button 4;
// 0250h leaves 40h, Switch On Disabled, on button 1. 0001h fits no state, and its -1 equals no
// button number, so all eight must stay plain.
TEST_F(MotionFixture, StatuswordMarksItsStateButton)
{
    struct Case {
        uint32_t statusword;
        int state;
    } const cases[] = {{0x0237, 4}, {0x0250, 1}, {0x0218, 7}, {0x0221, 2}, {0x022F, 6}, {0x0001, -1}};
    f10().show();
    for (const Case& c : cases) {
        // The drive reports this statusword whatever its state machine holds.
        drive->od().find(0x6041, 0)->onRead = [sw = c.statusword](sim::OdEntry& e) { e.setU32(sw); };
        f10().RefreshDsp402ControlWindow();
        // The other buttons are checked as well, so the mark of the previous case has to be gone.
        for (int i = 0; i < 8; ++i)
            EXPECT_EQ(BackColourOf(f10().CmdDsp402FSA[i]), i == c.state ? colour::ButtonShadow : colour::ButtonFace)
                << std::hex << c.statusword << " button " << i;
    }
}

// A statusword or input read that fails shows no state: the abort value 123456 (0001E240h) would
// read as "Switch On Disabled" and as input 16 on.
TEST_F(MotionFixture, FailedStatuswordOrInputReadShowsNoState)
{
    // The bridge pin text checked below is shown for this family; a Hybrid unit leaves that label
    // empty.
    useUnit(sim::UnitModel::WPL, "WPL");
    f10().show();
    f4().show();
    for (const FailedReadCase& c : kFailedReads) {
        SCOPED_TRACE(c.name);
        // A turn with answers first: state 4 marked, inputs 17 and 19 lit, bridge pin disabled.
        drive->od().find(0x6041, 0)->onRead = [](sim::OdEntry& e) { e.setU32(0x0237); };
        // Lamp k stands for bit 16 + k. The upper half 000Ah has bits 1 and 3 set, which lights
        // lamps 1 and 3, and bit 3 of the lower half gives the bridge text.
        drive->od().set(0x60FD, 0, 0x000A0008);
        // Takes away the gates of the previous case, which would make this good reading fail too.
        for (uint32_t index : {0x6041u, 0x60FDu}) drive->od().find(index, 0)->readGate = nullptr;
        app->RefreshWindow(10);
        app->RefreshWindow(4);
        // The good state has to be on screen before the failure. Without that, plain buttons
        // afterwards would prove nothing.
        ASSERT_EQ(BackColourOf(f10().CmdDsp402FSA[4]), colour::ButtonShadow);
        ASSERT_EQ(f4().Text60FDh_ExtInputs->text(), QStringLiteral("h000A0008"));

        for (uint32_t index : {0x6041u, 0x60FDu})
            drive->od().find(index, 0)->readGate = [gate = c.gate] { return gate; };
        app->RefreshWindow(10);
        app->RefreshWindow(4);
        // A failed read clears the state marks and turns the input text to "na", while the lamps
        // and the bridge label keep the last good reading, so lamps 1 and 3 stay lit.
        for (int i = 0; i < 8; ++i) EXPECT_EQ(BackColourOf(f10().CmdDsp402FSA[i]), colour::ButtonFace) << "button " << i;
        EXPECT_EQ(f4().Text60FDh_ExtInputs->text(), QStringLiteral("na"));
        for (int k = 0; k < 8; ++k) EXPECT_EQ(f4().Shape4ExtInput[k]->isOn(), k == 1 || k == 3) << "lamp " << k << " kept";
        EXPECT_EQ(f4().Label60FD_Inputs->text(), QStringLiteral("Bit3=Bridge Pin Is Disabled")) << "kept";
    }
}

// While reading is on, a click just stores the button's number in its tag, and the turn then
// serves the tags from the lowest button up. The clicks are made in the opposite order to show
// this: served as clicked, the first word would be 000Dh.
TEST_F(MotionFixture, WithCycleReadingOnTransitionsWaitForTheTurnAndGoInIndexOrder)
{
    f10().show();
    cycleReading(true);
    drive->od().set(0x6040, 0, 0x000F);
    f10().CmdDsp402[3]->click(); // Disable Voltage
    f10().CmdDsp402[0]->click(); // Shutdown
    EXPECT_TRUE(downloads().empty());
    EXPECT_EQ(Tag(f10().CmdDsp402[3]), QStringLiteral("3"));
    EXPECT_EQ(Tag(f10().CmdDsp402[0]), QStringLiteral("0"));

    app->RefreshWindow(10);
    std::vector<uint32_t> controlwords;
    for (const SentDownload& d : downloads())
        if (d.index == 0x6040) controlwords.push_back(d.value);
    // Shutdown on 000Fh gives 000Eh; Disable Voltage then clears bit 1 of that: 000Ch.
    EXPECT_EQ(controlwords, (std::vector<uint32_t>{0x000E, 0x000C}));
    // The tags are emptied once served, or the next turn would send the same transitions again.
    EXPECT_EQ(Tag(f10().CmdDsp402[3]), QString());
    EXPECT_EQ(Tag(f10().CmdDsp402[0]), QString());
}

// Outside the turn a click reads 6040h once, to get the word it changes, and leaves the option
// rows unread. 605Ah, the object of row 0, stands for those rows here.
TEST_F(MotionFixture, WithCycleReadingOffATransitionIsSentAtOnceAndTheCombosAreNotRead)
{
    f10().show();
    cycleReading(false);
    f10().CmdDsp402[1]->click();
    const auto sent = takeSent();
    EXPECT_EQ(uploads(sent, 0x605A), 0);
    EXPECT_EQ(uploads(sent, 0x6040), 1);
}

// A transition keeps the bits it does not own, and without a good read there is nothing to keep
// them from. So the write is dropped and the failure is reported in the main window's list.
TEST_F(MotionFixture, NoControlwordIsWrittenAfterAFailedRead)
{
    f10().show();
    cycleReading(false);
    drive->od().remove(0x6040, 0); // every read of 6040h is aborted
    // Taken before the click, so the line added by the failed read can be told from older ones.
    const int lines = f1().List1->count();
    f10().CmdDsp402[0]->click();
    for (const SentDownload& d : downloads()) EXPECT_NE(d.index, 0x6040u);
    ASSERT_GT(f1().List1->count(), lines);
    EXPECT_TRUE(f1().List1->item(f1().List1->count() - 1)->text().contains(QStringLiteral("6040h")));

    // The same through a deferred request.
    cycleReading(true);
    f10().CmdDsp402[7]->click();
    app->RefreshWindow(10);
    for (const SentDownload& d : downloads()) EXPECT_NE(d.index, 0x6040u);
    // The request is cleared although it failed, so it is not tried again on later turns.
    EXPECT_EQ(Tag(f10().CmdDsp402[7]), QString());
}

TEST_F(MotionFixture, OptionCodesAreWrittenWithTheirSizeAndReadBack)
{
    // The size written depends on the family as well as the row. Item 2 of row 7 goes to 2711h as
    // one byte on Torvex but as two on ZRK_Closed_Loop, and 2712h takes two bytes on WPL but one
    // on Hybrid. In these cases the item's position is also the code sent.
    struct Case {
        sim::UnitModel model;
        const char* unit;
        int row;
        int item;
        uint16_t index;
        int size;
    } const cases[] = {
        {sim::UnitModel::Torvex, "Torvex", 7, 2, 0x2711, 1},
        {sim::UnitModel::ZRK_Closed_Loop, "ZRK_Closed_Loop", 7, 2, 0x2711, 2},
        {sim::UnitModel::WPL, "WPL", 8, 3, 0x2712, 2},
        {sim::UnitModel::Hybrid, "Hybrid", 8, 3, 0x2712, 1},
        {sim::UnitModel::Torvex, "Torvex", 0, 5, 0x605A, 2},
        {sim::UnitModel::Torvex, "Torvex", 6, 4, 0x2007, 1},
    };
    f10().show();
    for (const Case& c : cases) {
        useUnit(c.model, c.unit);
        QComboBox* combo = f10().ComboXXXXhX[c.row];
        pick(combo, c.item);
        // "W" marks the row for writing at the next refresh. That refresh writes the code, reads
        // the object back and returns the tag to "R".
        EXPECT_EQ(Tag(combo), QStringLiteral("W"));
        takeSent();
        f10().RefreshDsp402ControlWindow();
        const auto d = downloads();
        // Exactly one download: the rows the user did not touch are read but not written.
        ASSERT_EQ(d.size(), 1u) << c.unit << " row " << c.row;
        EXPECT_EQ(d[0].index, c.index);
        EXPECT_EQ(d[0].size, c.size) << c.unit;
        EXPECT_EQ(d[0].value, uint32_t(c.item));
        EXPECT_EQ(combo->currentText(), combo->itemText(c.item)) << "read back";
        EXPECT_EQ(Tag(combo), QStringLiteral("R"));
    }
}

// The window sends the picked code without checking its range and leaves the decision to the
// drive. 13 goes out, 2007h.1 stays 0, and the read-back in the same refresh puts the text of item
// 0 back in the box.
TEST_F(MotionFixture, OverRangeOptionIsSentRefusedAndTheDrivesValueShown)
{
    f10().show();
    QComboBox* inhibit = f10().ComboXXXXhX[6];
    f10().RefreshDsp402ControlWindow();
    const QString before = inhibit->currentText();
    ASSERT_EQ(before, inhibit->itemText(0));
    pick(inhibit, 13); // "13 = over range test case"
    f10().RefreshDsp402ControlWindow();
    const auto d = downloads();
    ASSERT_EQ(d.size(), 1u);
    EXPECT_EQ(d[0].value, 13u);
    EXPECT_EQ(drive->od().get(0x2007, 1), 0u);
    EXPECT_EQ(inhibit->currentText(), before);

    // A value no item stands for shows as its number; an old firmware without 2007h shows "na"
    // and never writes it.
    drive->od().set(0x605A, 0, 0xFFFF); // -1 as read signed
    f10().RefreshDsp402ControlWindow();
    EXPECT_EQ(f10().ComboXXXXhX[0]->currentText(), QStringLiteral("-1"));
    app->st.glbVersion = QStringLiteral("V5.30");
    // Leaves a write pending, so that the next refresh has something to drop.
    pick(inhibit, 2);
    takeSent();
    f10().RefreshDsp402ControlWindow();
    EXPECT_EQ(inhibit->currentText(), QStringLiteral("na"));
    EXPECT_TRUE(downloads().empty());
    pick(inhibit, 2);
    // The pick has marked the row for writing again. With "na" in the box, the click handler has
    // to take the mark back to "R", since "na" is no code to send.
    inhibit->setEditText(QStringLiteral("na"));
    OptionComboClick(inhibit);
    EXPECT_EQ(Tag(inhibit), QStringLiteral("R"));
}

TEST_F(MotionFixture, LockedRotorRowIsHiddenOnWplUnits)
{
    useUnit(sim::UnitModel::WPL, "WPL");
    f10().show();
    EXPECT_FALSE(f10().ComboXXXXhX[7]->isVisible());
    // The window is hidden and shown again so that it can set its rows for the new family. The
    // test expects nothing of a window that stays open across the change.
    f10().hide();
    useUnit(sim::UnitModel::Hybrid, "Hybrid");
    f10().show();
    EXPECT_TRUE(f10().ComboXXXXhX[7]->isVisible());
}

// --- homing and external I/O -------------------------------------------------------------------

TEST_F(MotionFixture, HiddenHomingWindowStillReadsInputsAndServesHoming)
{
    useUnit(sim::UnitModel::WPL, "WPL");
    drive->od().set(0x60FD, 0, 0x00050008);
    // click() works on a button whose window is hidden, so homing can be requested without showing
    // form 4.
    f4().Cmd4_StartStopHoming->click();
    // "W1" asks the next turn to start homing, "W0" to stop it.
    ASSERT_EQ(Tag(f4().Cmd4_StartStopHoming), QStringLiteral("W1"));
    ASSERT_FALSE(f4().isVisible());
    takeSent();
    app->RefreshWindow(4);

    const auto sent = takeSent();
    EXPECT_EQ(uploads(sent, 0x6098), 0); // the method and grid wait for the window
    EXPECT_EQ(uploads(sent, 0x2033), 0);
    EXPECT_EQ(uploads(sent, 0x60FD), 1);
    EXPECT_EQ(f4().Text60FDh_ExtInputs->text(), QStringLiteral("h00050008"));
    for (int k = 0; k < 8; ++k) EXPECT_EQ(f4().Shape4ExtInput[k]->isOn(), k == 0 || k == 2) << k;
    EXPECT_EQ(f4().Label60FD_Inputs->text(), QStringLiteral("Bit3=Bridge Pin Is Disabled"));
    EXPECT_EQ(BackColourOf(f4().Label60FD_Inputs), colour::LightRed);
    // Bit 4 of the controlword is the homing start bit. The turn sets it for "W1" and clears it
    // for "W0" further down.
    EXPECT_EQ(drive->od().get(0x6040, 0) & 0x10, 0x10u);
    EXPECT_EQ(Tag(f4().Cmd4_StartStopHoming), QString());
    // The caption follows the main window's copy of the controlword.
    app->st.ControlwordCopy = 0x1F;
    app->RefreshWindow(4);
    EXPECT_EQ(f4().Cmd4_StartStopHoming->text(), QStringLiteral("Stop Homing"));

    // Bridge pin enabled; another family has no bridge label.
    drive->od().set(0x60FD, 0, 0);
    app->RefreshWindow(4);
    EXPECT_EQ(f4().Label60FD_Inputs->text(), QStringLiteral("Bit3=Bridge Pin Is Enabled"));
    EXPECT_EQ(BackColourOf(f4().Label60FD_Inputs), colour::LightGreen);
    useUnit(sim::UnitModel::Hybrid, "Hybrid");
    app->RefreshWindow(4);
    EXPECT_EQ(f4().Label60FD_Inputs->text(), QString());
    EXPECT_EQ(BackColourOf(f4().Label60FD_Inputs), colour::LightGrey);

    // The copy of the controlword still holds 1Fh with bit 4 set, so the same button now asks for
    // a stop.
    f4().Cmd4_StartStopHoming->click();
    EXPECT_EQ(Tag(f4().Cmd4_StartStopHoming), QStringLiteral("W0"));
    app->RefreshWindow(4);
    EXPECT_EQ(drive->od().get(0x6040, 0) & 0x10, 0u);
    // The copy is set by hand because the turns run here are those of form 4, and the main window
    // is what keeps it.
    app->st.ControlwordCopy = 0x0F;
    app->RefreshWindow(4);
    EXPECT_EQ(f4().Cmd4_StartStopHoming->text(), QStringLiteral("Start Homing"));
}

// Box k is bit 16 + k. Of 12345678h the boxes show 34h, so 2, 4 and 5 are checked. Turning on
// boxes 0 and 7 makes that byte B5h, and the word sent is 12B55678h with the other three bytes as
// they were read.
TEST_F(MotionFixture, OutputBoxesChangeOnlyBits16To23)
{
    drive->od().set(0x60FE, 1, 0x12345678);
    f4().show();
    f4().RefreshHomingIoWindow();
    const int row = f4().outputsRow();
    ASSERT_EQ(f4().grid->LabelIdx[row]->text(), QStringLiteral("Idx60FEh.1"));
    EXPECT_EQ(f4().grid->TextOfIndex[row]->text(), QStringLiteral("12345678"));
    for (int k = 0; k < 8; ++k) EXPECT_EQ(f4().Check4ExtOutput[k]->isChecked(), ((0x34 >> k) & 1) != 0) << k;
    EXPECT_EQ(f4().grid->state(row), u'R') << "showing the read marks nothing for writing";
    takeSent();
    // A second refresh proves that checking the boxes from a reading is not taken for a user's
    // change, which would write the outputs back.
    f4().RefreshHomingIoWindow();
    for (const SentDownload& d : downloads()) EXPECT_NE(d.index, 0x60FEu);

    f4().Check4ExtOutput[0]->click(); // bit 16 on
    f4().Check4ExtOutput[7]->click(); // bit 23 on
    EXPECT_EQ(f4().grid->state(row), u'W');
    f4().RefreshHomingIoWindow();
    const auto d = downloads();
    ASSERT_FALSE(d.empty());
    EXPECT_EQ(d.front().index, 0x60FEu);
    EXPECT_EQ(d.front().value, 0x12B55678u);
    EXPECT_EQ(drive->od().get(0x60FE, 1), 0x12B55678u);
}

// Box k is bit 16 + k of 60FEh.1: the output and GPIO numbers the user reads over it name that
// bit (GPIOs 4..1 are bits 19..16, 12..9 bits 23..20), on the full size and on model size 17.
TEST_F(MotionFixture, OutputAndGpioNumbersStandOverTheirOwnBoxes)
{
    struct Case {
        const char* modelSize;
        const char* outputs[8]; // over box 0..7, "" for none
        const char* gpios[8];
    };
    const Case cases[] = {
        {"23", {"1", "2", "3", "", "", "", "", ""}, {"1", "2", "3", "4", "9", "10", "11", "12"}},
        {"17", {"1", "2", "", "", "", "", "", ""}, {"", "", "", "", "", "10", "11", "12"}},
    };
    for (const Case& c : cases) {
        app->st.glbModelSize = QString::fromLatin1(c.modelSize);
        f4().show();
        // In the second case the window is already visible and show() has no effect, so the
        // activation is called directly to make it take up the new model size.
        f4().Form_Activate();
        // Lets pending layout work finish, since the positions are measured next.
        QApplication::processEvents();
        for (int k = 0; k < 8; ++k) {
            const QCheckBox* box = f4().Check4ExtOutput[k];
            // Box and labels are both mapped to the window's coordinates, so they can be compared
            // even if their parents differ.
            const QRect at(box->mapTo(&f4(), QPoint(0, 0)), box->size());
            QStringList over; // the numbers over the box, top row first
            std::vector<std::pair<int, QString>> found;
            for (QLabel* l : box->parentWidget()->findChildren<QLabel*>()) {
                // Labels whose text is not a whole number are captions and are passed over.
                bool number = false;
                l->text().toInt(&number);
                const QRect text(l->mapTo(&f4(), QPoint(0, 0)), l->size());
                if (number && l->isVisibleTo(&f4()) && text.bottom() < at.top() && at.left() <= text.center().x() &&
                    text.center().x() <= at.right())
                    found.emplace_back(text.top(), l->text());
            }
            // Pairs sort by their top edge first, so the output number comes before the GPIO
            // number in whatever order the labels were found. Box 0 on size 23 gives "1 1"; box 5
            // on size 17 gives "10".
            std::sort(found.begin(), found.end());
            for (const auto& [top, t] : found) over << t;
            QStringList expected;
            for (const char* t : {c.outputs[k], c.gpios[k]})
                if (*t) expected << QString::fromLatin1(t);
            EXPECT_EQ(over.join(u' ').toStdString(), expected.join(u' ').toStdString()) << c.modelSize << " box " << k;
        }
    }
}

TEST_F(MotionFixture, HomingMethodBoxShowsItemsNumbersAndWritesThePick)
{
    // The object is one signed byte: F8h is -8 and has an item, while F7h is -9 and has none, so
    // its bare number is shown. 40 has no item either.
    struct Case {
        uint32_t raw;
        const char* text;
    } const cases[] = {
        {0xF8, "-8 = ->[IndexMark], <- or -> to Flat, (ZRK only)"},
        {0, "0 = None"},
        {35, "35 = Current Position"},
        {40, "40"},
        {0xF7, "-9"},
    };
    f4().show();
    QComboBox* combo = f4().Combo6098_HomingMode;
    // The 44 items run from method -8 to 35, so an item's position is its method plus 8. Item 13,
    // picked below, is method 5.
    EXPECT_EQ(combo->count(), 44);
    EXPECT_EQ(combo->currentText(), QStringLiteral("Select a Homing Mode"));
    for (const Case& c : cases) {
        drive->od().set(0x6098, 0, c.raw);
        f4().RefreshHomingIoWindow();
        EXPECT_EQ(combo->currentText(), QString::fromLatin1(c.text));
    }
    pick(combo, 13); // "5 = Home__, ->Index"
    takeSent();
    f4().RefreshHomingIoWindow();
    const auto d = downloads();
    ASSERT_FALSE(d.empty());
    EXPECT_EQ(d.front().index, 0x6098u);
    EXPECT_EQ(d.front().size, 1);
    EXPECT_EQ(d.front().value, 5u);
    EXPECT_EQ(combo->currentText(), QStringLiteral("5 = Home__, ->Index"));
}

TEST_F(MotionFixture, FilterCodeNamesItsTimeAfterTheEqualsSign)
{
    // The time is looked up by the text in the cell, read as a decimal number. Code 10 as "10"
    // gives "?", but as "0A" it is no number, and the label keeps 6.5us from the case before it.
    // The last two cases therefore depend on their order.
    struct Case {
        bool hex; // the row's display flag
        uint32_t code;
        const char* cell;
        const char* label;
    } const cases[] = {{false, 4, "4", "d Bridge and CaptureIn Pins Filter = 500ns"},
                       {false, 9, "9", "d Bridge and CaptureIn Pins Filter = 12.9us"},
                       {false, 10, "10", "d Bridge and CaptureIn Pins Filter = ?"},
                       {false, 0, "0", "d Bridge and CaptureIn Pins Filter = 50ns"},
                       // shown in hexadecimal, "08" is still a number; "0A" is none and leaves the text
                       {true, 8, "08", "h Bridge and CaptureIn Pins Filter = 6.5us"},
                       {true, 10, "0A", "h Bridge and CaptureIn Pins Filter = 6.5us"}};
    f4().show();
    QLabel* label = f4().grid->LabelOfIdx[0];
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cell);
        // the window has no caption click: the flag is set as the window's design would set it
        label->setText((c.hex ? QStringLiteral("h") : QStringLiteral("d")) + label->text().mid(1));
        // Row 0 of the grid shows 2033h.3.
        drive->od().set(0x2033, 3, c.code);
        f4().RefreshHomingIoWindow();
        EXPECT_EQ(f4().grid->TextOfIndex[0]->text(), QString::fromLatin1(c.cell));
        EXPECT_EQ(label->text(), QString::fromLatin1(c.label));
    }
}

TEST_F(MotionFixture, HomingGridReadOnlyRowsAreTheSubIndexZeroRowsOfTheIoObjects)
{
    f4().show();
    // Only the entry counts of 2000h, 2002h, 2004h and 2006h are read-only; every other row
    // (2035h.0 among them) takes an entry and sends it.
    for (int k = 0; k < f4().grid->rowCount(); ++k) {
        const QString address = f4().grid->LabelIdx[k]->text();
        const bool readOnly = address == QStringLiteral("Idx2000h.0") || address == QStringLiteral("Idx2002h.0") ||
                              address == QStringLiteral("Idx2004h.0") || address == QStringLiteral("Idx2006h.0");
        EXPECT_EQ(Tag(f4().grid->TextOfIndex[k]), readOnly ? QStringLiteral("ROR") : QStringLiteral("RWR")) << address.toStdString();
    }
    // The row is looked up by its address and not by a fixed number. The check that follows keeps
    // -1 from being used as an index.
    int row = -1;
    for (int k = 0; k < f4().grid->rowCount(); ++k)
        if (f4().grid->LabelIdx[k]->text() == QStringLiteral("Idx2035h.0")) row = k;
    ASSERT_GE(row, 0);
    QLineEdit* cell = f4().grid->TextOfIndex[row];
    // The cell is emptied before typing, so that the entry is "3" alone; Enter then hands it over
    // for the next refresh to write.
    cell->clear();
    TypeKeys(cell, QStringLiteral("3"));
    PressEnter(cell);
    takeSent();
    f4().RefreshHomingIoWindow();
    const auto d = downloads();
    ASSERT_FALSE(d.empty());
    EXPECT_EQ(d.front().index, 0x2035u);
    EXPECT_EQ(d.front().sub, 0);
    EXPECT_EQ(d.front().value, 3u);
    EXPECT_EQ(cell->text(), QStringLiteral("2")) << "the drive refuses; the read-back shows its value";
}

TEST_F(MotionFixture, HomingHelpButtonsFillTheHelpWindow)
{
    f4().show();
    f4().Cmd4TimingDiagram->click();
    EXPECT_TRUE(app->forms.isVisible(17));
    f4().Cmd1Help_HomingMethods->click();
    EXPECT_TRUE(app->forms.isVisible(16));
}

// --- cyclic synchronous position ---------------------------------------------------------------

TEST_F(MotionFixture, CyclicSyncRowsReadBySignAndSizeAndWriteTheEntry)
{
    auto& f20 = app->forms.as<Form20>(20);
    f20.show();
    // The two values show the sign each row is read with: 200 would be -56 as a signed byte, and
    // FFh would be 255 as an unsigned one.
    drive->od().set(0x60C2, 1, 200);
    drive->od().set(0x60C2, 2, 0xFF);
    drive->od().set(0x1005, 0, 0x40000080);
    f20.RefreshCspWindow();
    EXPECT_EQ(f20.grid->TextOfIndex[0]->text(), QStringLiteral("40000080"));
    EXPECT_EQ(f20.grid->TextOfIndex[2]->text(), QStringLiteral("200"));
    EXPECT_EQ(f20.grid->TextOfIndex[3]->text(), QStringLiteral("-1"));

    QLineEdit* cob = f20.grid->TextOfIndex[0];
    cob->setFocus();
    cob->selectAll();
    // The selected text is replaced, and the line break commits the entry as Enter does. The row
    // is hexadecimal, so "80" is sent as 80h, which also clears bit 30 of the old value.
    TypeKeys(cob, QStringLiteral("80\n"));
    takeSent();
    f20.RefreshCspWindow();
    const auto d = downloads();
    ASSERT_EQ(d.size(), 1u);
    EXPECT_EQ(d[0].index, 0x1005u);
    EXPECT_EQ(d[0].value, 0x80u);
    EXPECT_EQ(d[0].size, 4);
    EXPECT_EQ(cob->text(), QStringLiteral("00000080"));

    // Hidden: no traffic.
    f20.hide();
    takeSent();
    app->RefreshWindow(20);
    EXPECT_TRUE(takeSent().empty());
}

// --- graph ---------------------------------------------------------------------------------------

TEST_F(MotionFixture, GraphSamplesEveryHundredMsAndPlotsOnlyWhileRemoveGraph)
{
    // 16777216 is 2^24, so one count of the object is about 0.596 steps/s.
    drive->od().set(0x5215, 0, 16777216); // 10000000 steps/s after the scale
    // One sampling step: the simulated clock moves by 100 ms before the turn. Without the move the
    // turn reads nothing, as is checked further down.
    auto sample = [&] {
        clock.advance(0.1);
        app->RefreshWindow(2);
    };
    takeSent();
    sample();
    EXPECT_TRUE(takeSent().empty()) << "no sampling while the graph is not displayed";
    EXPECT_FALSE(app->forms.exists(2)) << "the turn does not make the window";

    f1().Cmd1DisplayForm2->click();
    ASSERT_EQ(f1().Cmd1DisplayForm2->text(), QStringLiteral("Remove Graph"));
    auto& f2 = app->forms.as<Form2>(2);
    EXPECT_TRUE(f2.isVisible());
    for (int i = 0; i < 10; ++i) sample();
    EXPECT_EQ(f1().Text2VelAct->text(), QStringLiteral("10000000.0"));
    EXPECT_EQ(f2.samples().points.size(), 10u);
    EXPECT_GT(f2.positionSeries->count(), 0);

    // Within 100 ms of a sample nothing is read.
    takeSent();
    app->RefreshWindow(2);
    EXPECT_TRUE(takeSent().empty());

    // A long run keeps the buffer and the plotted series bounded.
    for (size_t i = 0; i < GraphSamples::kCapacity + 50; ++i) sample();
    // 10 + kCapacity + 50 samples have been taken by now, 60 more than the buffer holds.
    EXPECT_EQ(f2.samples().points.size(), GraphSamples::kCapacity);
    EXPECT_LE(f2.positionSeries->count(), int(GraphSamples::kCapacity));

    f1().Cmd1DisplayForm2->click();
    EXPECT_FALSE(f2.isVisible());
    // The buffer is full, so its size would not change even if a point were added. The time of the
    // last point is compared instead.
    const double last = f2.samples().points.back().seconds;
    sample();
    EXPECT_EQ(f2.samples().points.back().seconds, last) << "nothing added after Remove Graph";
}

TEST_F(MotionFixture, ClosingTheGraphWindowRemovesTheGraphAsItsButtonDoes)
{
    auto sample = [&] {
        clock.advance(0.1);
        app->RefreshWindow(2);
    };
    f1().Cmd1DisplayForm2->click();
    auto& f2 = app->forms.as<Form2>(2);
    ASSERT_TRUE(f2.isVisible());
    sample();
    const size_t taken = f2.samples().points.size();
    ASSERT_GT(taken, 0u);

    f2.close(); // the window's own close box
    EXPECT_FALSE(f2.isVisible());
    // Closing hides the window but does not destroy it, so f2 and its samples can still be used
    // below.
    EXPECT_TRUE(app->forms.exists(2));
    EXPECT_EQ(f1().Cmd1DisplayForm2->text(), QStringLiteral("Display Graph"));
    takeSent();
    sample();
    EXPECT_TRUE(takeSent().empty()) << "a closed graph reads nothing";
    EXPECT_EQ(f2.samples().points.size(), taken);

    // One click shows it again, with the samples it had.
    f1().Cmd1DisplayForm2->click();
    EXPECT_TRUE(f2.isVisible());
    EXPECT_EQ(f1().Cmd1DisplayForm2->text(), QStringLiteral("Remove Graph"));
    // Showing the graph again does not start a new run: the points taken before the close are
    // kept.
    EXPECT_EQ(f2.samples().points.size(), taken);
}

} // namespace
