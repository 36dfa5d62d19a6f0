// The factory configuration window on the simulated drive: the option word and the unit type it
// decides, the identity texts with their write counters, the motor configuration, the key pad,
// the grid rows by unit family, the option boxes and texts, the presets, the samples and help.
#include <map>
#include <QApplication>
#include <QCheckBox>
#include <QDate>
#include <QKeyEvent>
#include <QPushButton>

#include "app/form16.h"
#include "app/layoutkit.h"
#include "app/modeltext.h"
#include "register_fixture.h"
#include "sim/factory/identity.h"
#include "windows/profile/form7.h"

namespace {

struct FactoryWindow : RegisterFixture {
    Form7* w = nullptr;
    sim::FactoryIdentity* identity = nullptr;

    // The base set-up has to come first because the lookup goes through drive. A fatal assertion
    // here keeps the test body from running, so the tests use identity without checking it again.
    void SetUp() override
    {
        RegisterFixture::SetUp();
        identity = drive->find<sim::FactoryIdentity>();
        ASSERT_NE(identity, nullptr);
    }
    // Opens the window from the main window's button, for a unit type.
    void open(const QString& unitType = QStringLiteral("Hybrid"))
    {
        // The unit type is set before the click because the window chooses its active rows and
        // boxes from it while opening.
        app->st.glbUnitType = unitType;
        ClickWidget(f1().findChild<QPushButton*>(QStringLiteral("Cmd1_MotorConfiguration")));
        w = &app->forms.as<Form7>(7);
        ASSERT_TRUE(w->isVisible());
    }
    // One pass stands for one refresh of window 7, which is when marked boxes are written or read
    // and the counters polled. Tests that count requests rely on this: two passes give two reads
    // of each active row.
    void turn(int n = 1)
    {
        for (int i = 0; i < n; ++i) app->RefreshWindow(7);
    }
    // Puts the access code straight into the drive's object 5007h.0, bypassing the key pad and the
    // bus, so tests of other features don't depend on the pad working. It is the same number that
    // the key sequence 0, 1, 2, 1, 3 produces.
    void openAccess() { drive->od().set(0x5007, 0, 41730); }
    // Empties the box first, since typed keys would otherwise be added to the text already there.
    // A combo box is cleared through its edit text, which leaves its item list alone. The final
    // Enter is what asks for the write; no transfer is expected before the next turn().
    static void retype(QWidget* box, const QString& text)
    {
        if (auto* e = qobject_cast<QLineEdit*>(box)) e->clear();
        if (auto* c = qobject_cast<QComboBox*>(box)) c->setEditText(QString());
        TypeKeys(box, text);
        PressEnter(box);
    }
    QString driveText(uint32_t index) { return QString::fromLatin1(drive->od().text(index, 1)); }
    // Matches on the start of a log entry such as "W5303.1=00001000", so the object is given as
    // index, dot and subindex without a value. Entries starting with "?" count as well, which
    // makes a false result the stricter statement that neither kind was logged.
    bool wrote(const QStringList& requests, const QString& object)
    {
        for (const QString& r : requests)
            if (r.startsWith(QStringLiteral("W") + object) || r.startsWith(QStringLiteral("?") + object)) return true;
        return false;
    }
};

TEST_F(FactoryWindow, OptionWordReadDecidesTheUnitTypeForEveryVersion)
{
    // The same word can mean different units: 00000004 gives ZRK_Closed_Loop under V7.23.4 but
    // Hybrid under V8.01. Each row therefore fixes both the word and the version.
    struct Case {
        uint32_t word;
        const char* version;
        const char* unitType;
        const char* shown;
    };
    const Case cases[] = {
        {0x00000004, "V7.23.4", "ZRK_Closed_Loop", "00000004"},
        {0x00000000, "V6.10", "ZRK_Open_Loop", "00000000"},
        {0x00000004, "V8.01", "Hybrid", "00000004"},
        {0x00000100, "V8.01", "Torvex", "00000100"},
        {0x00000104, "V9.20", "WPL", "00000104"},
        {0x00FFFFFE, "V7.23.4", "ZRK_Closed_Loop", "00FFFFFE"},
    };
    // Opening with an empty unit type means the first expected type can only come from the word
    // that was read, not from a value set beforehand.
    open(QStringLiteral(""));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.version);
        // The version must be in place before the read is handled, because the unit type is worked
        // out from both when the reply arrives.
        app->st.glbVersion = QString::fromLatin1(c.version);
        drive->od().set(0x5001, 1, c.word);
        ClickWidget(w->Cmd500xh0Read);
        turn();
        EXPECT_EQ(w->Text5001h1_ConfigOptions->text(), QString::fromLatin1(c.shown));
        EXPECT_EQ(app->st.glbUnitType, QString::fromLatin1(c.unitType));
        EXPECT_EQ(Tag(w->Text5001h1_ConfigOptions), QString()) << "read once per request";
        turn(); // the model text follows on the next turn
        EXPECT_EQ(w->Text7_UnitType_5001->text(), IdentityModelText(QString::fromLatin1(c.shown)));
    }
    // The loop leaves the last row's word, 00FFFFFE, in the box. Checking its literal model text
    // here covers IdentityModelText itself, which the loop only compares with the window.
    EXPECT_EQ(w->Text7_UnitType_5001->text(), QStringLiteral("Zrk17 Closed or Pdx1"));
}

TEST_F(FactoryWindow, NoBoxIsWrittenFromAFailedRead)
{
    struct Case {
        const char* name;
        uint32_t object;
        std::function<QString(Form7*)> shown;
    };
    // Each row carries its own getter because the motor configuration sits in a combo box while
    // the others are line edits.
    const Case cases[] = {
        {"option word", 0x5001, [](Form7* f) { return f->Text5001h1_ConfigOptions->text(); }},
        {"serial number", 0x5002, [](Form7* f) { return f->Text5002h1_AsciiSerialNumber->text(); }},
        {"part number", 0x5003, [](Form7* f) { return f->Text5003h1_AsciiPartNum->text(); }},
        {"motor configuration", 0x5004, [](Form7* f) { return f->Combo5004h1_MotorConfigParam->currentText(); }},
    };
    // A version on which the abort value 0001E240h would make the unit "ZRK_Open_Loop".
    app->st.glbVersion = QStringLiteral("V7.23.4");
    open(QStringLiteral("Hybrid"));
    openAccess();
    // A good read comes first, so every box holds a real value that the failed read then has to
    // replace with the failure text.
    ClickWidget(w->Cmd500xh0Read);
    turn();
    app->st.glbUnitType = QStringLiteral("Hybrid");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString obj = QStringLiteral("%1.1").arg(c.object, 4, 16).toUpper();
        const uint32_t left = identity->writesLeft(c.object);
        app->st.glbUnitType = QStringLiteral("Hybrid");
        // The drive aborts the read of the object (the abort value 123456 = 0001E240h, or "").
        bus.replyFilter = [&c](CanMsg& m) {
            // Picks out the drive's replies for subindex 1 of this object. The index arrives low
            // byte first, so 5002h comes as 02 then 50. Replies starting with 60h confirm a write
            // and are let through, so a write sent by mistake would still complete and show up in
            // the checks.
            if (m.ID == 0x5C1 && static_cast<uint32_t>(m.DATA[1] | (m.DATA[2] << 8)) == c.object && m.DATA[3] == 1 && m.DATA[0] != 0x60) {
                // 80h turns the reply into an SDO abort, and the four bytes 00 00 02 06, low byte
                // first, carry the abort code 06020000h.
                m.DATA[0] = 0x80;
                m.DATA[4] = 0x00; m.DATA[5] = 0x00; m.DATA[6] = 0x02; m.DATA[7] = 0x06;
            }
            return true;
        };
        ClickWidget(w->Cmd500xh0Read);
        turn();
        // The filter holds c by reference, so it must be removed before this pass ends. Removing
        // it here also lets the read-back after the Write receive real replies.
        bus.replyFilter = nullptr;
        EXPECT_EQ(c.shown(w), QString::fromLatin1(Form7::kReadFailed));
        if (c.object == 0x5001) { EXPECT_EQ(app->st.glbUnitType, QStringLiteral("Hybrid")) << "unit type kept"; }
        // Clears the log of the read requests so that the check below sees only what the Write
        // click and its turn cause.
        sdo();
        ClickWidget(w->Cmd500xh0Write);
        turn();
        EXPECT_FALSE(wrote(sdo(), obj)) << "nothing written from the failed read";
        EXPECT_EQ(identity->writesLeft(c.object), left) << "no write counter used up";
        EXPECT_NE(c.shown(w), QString::fromLatin1(Form7::kReadFailed)) << "read back after the Write";
    }
    // After four rounds of failed read and Write, the drive must still hold the values it started
    // with.
    EXPECT_EQ(drive->od().get(0x5001, 1), 0u);
    EXPECT_EQ(drive->od().get(0x5004, 1), 0x2EAA5F11u);
}

// Write before any Read: the boxes hold nothing of the drive's, so none is written (the identity
// texts would go out empty and use up the drive's limited writes); the message list says so for
// each. After a Read, the same click writes what the boxes show.
TEST_F(FactoryWindow, WriteBeforeAnyReadLeavesTheIdentityAlone)
{
    struct Case {
        uint32_t object;
        const char* text; // the drive's identity text, or nothing for a number
    };
    const Case cases[] = {
        {0x5001, nullptr}, {0x5002, "SN0412345"}, {0x5003, "PN-2301-77"}, {0x5004, nullptr}, {0x5005, "MB0000001"},
    };
    open(QStringLiteral("WPL")); // the mother-board serial only on ZRK and WPL units
    // Opens the access through the pad, as a user would. With the drive willing to accept writes,
    // unchanged counters prove that the window held them back, not that the drive refused them.
    for (int k : {0, 1, 2, 1, 3}) ClickWidget(w->CmdKeyCode[k]);
    turn();
    ASSERT_EQ(drive->od().get(0x5007, 0), 41730u);
    std::map<uint32_t, uint32_t> left;
    for (const Case& c : cases) left[c.object] = identity->writesLeft(c.object);
    // Remembers the length of the message list so that only lines added by this Write are searched
    // for the "not written" messages.
    const int lines = f1().List1->count();
    ClickWidget(w->Cmd500xh0Write);
    sdo();
    turn();
    const QStringList sent = sdo();
    QStringList added;
    for (int i = lines; i < f1().List1->count(); ++i) added << f1().List1->item(i)->text();
    for (const Case& c : cases) {
        const QString obj = QStringLiteral("%1.1").arg(c.object, 4, 16).toUpper();
        SCOPED_TRACE(obj.toStdString());
        EXPECT_FALSE(wrote(sent, obj));
        EXPECT_EQ(identity->writesLeft(c.object), left[c.object]);
        if (c.text) { EXPECT_EQ(driveText(c.object), QString::fromLatin1(c.text)); }
        EXPECT_TRUE(added.contains(Form7::NotWrittenLine(c.object))) << added.join(QLatin1Char('|')).toStdString();
    }
    // The Write's read-back filled the boxes: the next Write sends what they show.
    EXPECT_EQ(w->Text5002h1_AsciiSerialNumber->text(), QStringLiteral("SN0412345"));
    ClickWidget(w->Cmd500xh0Write);
    turn();
    for (const Case& c : cases) {
        if (!c.text) continue;
        // Exactly one write is used per text: the counter drops by one even though the text sent
        // equals the one already stored.
        EXPECT_EQ(identity->writesLeft(c.object), left[c.object] - 1) << std::hex << c.object;
        EXPECT_EQ(driveText(c.object), QString::fromLatin1(c.text));
    }
}

TEST_F(FactoryWindow, IdentityTextsAreCutOnEnterWrittenAndRefusedAtCounterZero)
{
    struct Case {
        const char* name;
        uint32_t object;
        // A pointer to member, because the table is built before open() has set w; it is applied
        // to the window inside the loop.
        QLineEdit* Form7::*box;
        int cut;
    };
    const Case cases[] = {
        {"serial", 0x5002, &Form7::Text5002h1_AsciiSerialNumber, 14},
        {"part", 0x5003, &Form7::Text5003h1_AsciiPartNum, 30},
        {"mother board", 0x5005, &Form7::Text5005h1_MotherBd_AsciiSerialNumber, 14},
    };
    open(QStringLiteral("WPL")); // the mother-board serial only on ZRK and WPL units
    openAccess();
    // The text has 36 characters, longer than every limit. A cut at 14 leaves "ABCDEFGHIJKLMN",
    // and a cut at 30 leaves the alphabet followed by "0123".
    const QString typed = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QLineEdit* box = w->*c.box;
        const uint32_t left = identity->writesLeft(c.object);
        retype(box, typed);
        EXPECT_EQ(box->text(), typed.left(c.cut));
        // "W" marks the box as waiting to be written. The cut has already happened by now, so the
        // turn sends the shortened text.
        EXPECT_EQ(Tag(box), QStringLiteral("W"));
        turn();
        EXPECT_EQ(driveText(c.object), typed.left(c.cut));
        EXPECT_EQ(box->text(), typed.left(c.cut)) << "read back";
        EXPECT_EQ(identity->writesLeft(c.object), left - 1);

        // No writes left: the drive refuses, the box shows what the drive still holds.
        identity->setWritesLeft(c.object, 0);
        retype(box, QStringLiteral("NEW"));
        turn();
        EXPECT_EQ(driveText(c.object), typed.left(c.cut));
        EXPECT_EQ(box->text(), typed.left(c.cut));
        // Gives the object two writes again. The checks after the loop rely on this number for the
        // serial number's counter and its box.
        identity->setWritesLeft(c.object, 2);
    }
    // Without the access code nothing is accepted either.
    drive->od().set(0x5007, 0, 0);
    retype(w->Text5002h1_AsciiSerialNumber, QStringLiteral("SN-CLOSED"));
    turn();
    EXPECT_EQ(driveText(0x5002), typed.left(14));
    // A write refused for want of the access code must not use up the counter, so the 2 set in the
    // loop is still there.
    EXPECT_EQ(identity->writesLeft(0x5002), 2u);
    // The counters are read on every turn, in decimal.
    identity->setWritesLeft(0x5004, 7);
    turn();
    EXPECT_EQ(w->Text5004h2_MotorConfigWritesAvail->text(), QStringLiteral("7"));
    EXPECT_EQ(w->Text5002h2_SNWritesAvail->text(), QStringLiteral("2"));
    // No write in this test touches the option word, so its counter still shows the starting value
    // of 3.
    EXPECT_EQ(w->Text5001h2_ConfigWritesAvail->text(), QStringLiteral("3"));
}

TEST_F(FactoryWindow, OptionWordEnterWritesItsFirstEightDigits)
{
    open(QStringLiteral("Hybrid"));
    openAccess();
    // Nine digits are typed. Keeping the first eight gives 00123456; keeping the last eight would
    // give 01234567, so the result shows which end is cut.
    retype(w->Text5001h1_ConfigOptions, QStringLiteral("001234567"));
    turn();
    EXPECT_EQ(drive->od().get(0x5001, 1), 0x00123456u);
    EXPECT_EQ(w->Text5001h1_ConfigOptions->text(), QStringLiteral("00123456"));
    EXPECT_EQ(identity->writesLeft(0x5001), 2u);
    // A word that is no hexadecimal number is read back instead.
    retype(w->Text5001h1_ConfigOptions, QStringLiteral("00FFBDxx"));
    sdo();
    turn();
    EXPECT_FALSE(wrote(sdo(), QStringLiteral("5001.1")));
    EXPECT_EQ(w->Text5001h1_ConfigOptions->text(), QStringLiteral("00123456"));
}

TEST_F(FactoryWindow, MotorConfigurationShowsTheLastItemOfItsCode)
{
    open();
    openAccess();
    struct Case {
        uint32_t code;
        const char* shown;
    };
    const Case cases[] = {
        {0x28AA5FCC, "28AA5FCC = ZRK34 all"}, // also "RXF34 all" earlier in the list
        {0x210A5FBA, "210A5FBA = QVA34 ac2404H120-35"},
        {0x12345678, "12345678"},
    };
    for (const Case& c : cases) {
        drive->od().set(0x5004, 1, c.code);
        ClickWidget(w->Cmd500xh0Read);
        turn();
        EXPECT_EQ(w->Combo5004h1_MotorConfigParam->currentText(), QString::fromLatin1(c.shown));
    }
    // Only the code is typed. The description "WPL all" appears because the read-back looks the
    // code up in the list.
    retype(w->Combo5004h1_MotorConfigParam, QStringLiteral("23AA5FAA"));
    EXPECT_EQ(Tag(w->Combo5004h1_MotorConfigParam), QStringLiteral("W"));
    turn();
    EXPECT_EQ(drive->od().get(0x5004, 1), 0x23AA5FAAu);
    EXPECT_EQ(w->Combo5004h1_MotorConfigParam->currentText(), QStringLiteral("23AA5FAA = WPL all"));
    EXPECT_EQ(w->Combo5004h1_MotorConfigParam->count(), 22) << "Enter adds no item";
    // The user types into the box itself: each key holds the box (a pending read no longer
    // replaces the typing), Enter asks for the write, and what is typed is what is written - the
    // list does not complete a typed "2" into an item's code.
    QComboBox* combo = w->Combo5004h1_MotorConfigParam;
    combo->setEditText(QString());
    // The read is requested but no turn follows, so it is still pending when the key arrives. The
    // empty tag checked below shows that the key cancelled it.
    ClickWidget(w->Cmd500xh0Read);
    w->activateWindow();
    combo->setFocus();
    TypeKeys(combo->lineEdit(), QStringLiteral("2"));
    EXPECT_EQ(Tag(combo), QString());
    EXPECT_EQ(combo->currentText(), QStringLiteral("2"));
    PressEnter(combo->lineEdit());
    EXPECT_EQ(Tag(combo), QStringLiteral("W"));
    turn();
    // The text is taken as hexadecimal, so "2" is written as the number 2 and comes back padded to
    // eight digits.
    EXPECT_EQ(drive->od().get(0x5004, 1), 2u);
    EXPECT_EQ(combo->currentText(), QStringLiteral("00000002"));
}

TEST_F(FactoryWindow, KeyPadOpensWithTheAccessCodeAndASixthCharacterWritesZero)
{
    open();
    turn();
    QLineEdit* cell = w->grid->TextOfIndex[0];
    auto keys = [&](std::initializer_list<int> seq) {
        for (int k : seq) ClickWidget(w->CmdKeyCode[k]);
    };
    // Key 1 is pressed twice, yet 41730 has no repeated digit, so a key does not stand for one
    // fixed digit. Completing the code marks row 0 for writing without Enter.
    keys({0, 1, 2, 1, 3});
    EXPECT_EQ(cell->text(), QStringLiteral("41730"));
    EXPECT_EQ(w->grid->state(0), u'W');
    turn();
    EXPECT_EQ(drive->od().get(0x5007, 0), 41730u);

    // Key 0 and four keys that do not make the code: held, nothing written.
    keys({0, 1, 1, 1, 1});
    EXPECT_EQ(cell->text().size(), 5);
    EXPECT_EQ(w->grid->state(0), u' ');
    sdo();
    turn();
    EXPECT_FALSE(wrote(sdo(), QStringLiteral("5007.0")));
    EXPECT_EQ(drive->od().get(0x5007, 0), 41730u);
    // A sixth character closes the drive: 0 to 5007h.0.
    keys({2});
    EXPECT_EQ(cell->text(), QStringLiteral("0"));
    turn();
    EXPECT_EQ(drive->od().get(0x5007, 0), 0u);
    // The code keyed in with key 3 not last does not count.
    keys({0, 1, 2, 3});
    EXPECT_EQ(w->grid->state(0), u' ');
}

TEST_F(FactoryWindow, GridRowsByUnitFamily)
{
    struct Case {
        const char* unitType;
        bool family;
    };
    for (const Case c : {Case{"WPL", true}, Case{"ZRK_Closed_Loop", true}, Case{"Hybrid", false}}) {
        SCOPED_TRACE(c.unitType);
        open(QString::fromLatin1(c.unitType));
        sdo();
        // Two turns give two reads for each active row, which tells steady polling from a single
        // read at opening.
        turn(2);
        const QStringList req = sdo();
        for (int k = 1; k <= 7; ++k) {
            // Rows 1 to 4 belong to units outside the family and rows 5 to 7 to those inside it.
            // For WPL, k = 5 gives true == true, so it is active; for Hybrid, k = 1 gives false ==
            // false, also active.
            const bool active = (k >= 5) == c.family;
            EXPECT_EQ(w->grid->TextOfIndex[k]->isEnabled(), active) << k;
            EXPECT_EQ(w->grid->LabelIdx[k]->isVisible(), active) << k;
            // Takes the object from the label itself: characters 3 to 6 are the index and
            // character 9 the subindex, so row 5 yields "5303.1". A change to the label format
            // breaks this check.
            const QString obj = w->grid->LabelIdx[k]->text().mid(3, 4) + QStringLiteral(".") +
                                w->grid->LabelIdx[k]->text().mid(9, 1);
            EXPECT_EQ(req.count(QStringLiteral("R") + obj), active ? 2 : 0) << obj.toStdString();
        }
        EXPECT_EQ(req.count(QStringLiteral("R5007.0")), 2);
        EXPECT_EQ(w->Text5005h1_MotherBd_AsciiSerialNumber->isEnabled(), c.family);
        EXPECT_EQ(w->CmdZrkSetByte3to0->isEnabled(), c.family);
        EXPECT_EQ(w->Label5005h_Title->isVisible(), c.family);
        EXPECT_EQ(req.count(QStringLiteral("R5005.2")), c.family ? 2 : 0);
        // Hidden so that the next pass opens the window afresh for its own unit type.
        w->hide();
    }
    // The rows follow the unit type each time the window is activated, not only when it is opened.
    open(QStringLiteral("Hybrid"));
    app->st.glbUnitType = QStringLiteral("ZRK_Closed_Loop");
    // The event is sent directly, so the test does not depend on the window system granting
    // activation.
    QEvent activate(QEvent::WindowActivate);
    QApplication::sendEvent(w, &activate);
    for (int k = 1; k <= 7; ++k) EXPECT_EQ(w->grid->TextOfIndex[k]->isEnabled(), k >= 5) << k;
    EXPECT_TRUE(w->Text5005h1_MotherBd_AsciiSerialNumber->isEnabled());
    w->hide();
    // Register objects are written as plain rows: one transfer, no access-code bracket.
    open(QStringLiteral("WPL"));
    sdo();
    // Row 5 is active only for the family, which is why the window was opened as WPL. The value
    // goes through the grid's own request, without typing.
    w->grid->requestWrite(5, QStringLiteral("00001000"));
    turn();
    const QStringList req = sdo();
    EXPECT_TRUE(req.contains(QStringLiteral("W5303.1=00001000")));
    EXPECT_FALSE(wrote(req, QStringLiteral("5007.0")));
}

TEST_F(FactoryWindow, OptionBoxesAndTexts)
{
    struct Case {
        const char* unitType;
        const char* word;
        const char* label0;
        const char* label1;
    };
    // For ZRK and WPL, boxes 0 and 1 are read together as one size: 3, 2 and 1 each put the same
    // text on both labels. For Hybrid each box has a text of its own. The value 1 is Size34 on
    // ZRK_Open_Loop but an error on WPL.
    const Case cases[] = {
        {"ZRK_Closed_Loop", "00000003", "=Size23", "=Size23"},
        {"WPL", "00000003", "=Baseline Size23", "=Baseline Size23"},
        {"Hybrid", "00000003", "=IO1 to IO5 Only", "=NO TemptureChip"},
        {"ZRK_Open_Loop", "00000002", "=Size17", "=Size17"},
        {"ZRK_Open_Loop", "00000001", "=Size34", "=Size34"},
        {"WPL", "00000001", "=Error", "=Error"},
    };
    open();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.unitType);
        app->st.glbUnitType = QString::fromLatin1(c.unitType);
        // The first three rows use the same word, and setting a line edit to the text it already
        // has emits no change signal. Without the clear, the labels of the previous unit type
        // would remain.
        w->Text5001h1_ConfigOptions->clear(); // the boxes are redrawn when the text changes
        w->Text5001h1_ConfigOptions->setText(QString::fromLatin1(c.word));
        EXPECT_EQ(w->LabelConfig[0]->text(), QString::fromLatin1(c.label0));
        EXPECT_EQ(w->LabelConfig[1]->text(), QString::fromLatin1(c.label1));
        const uint32_t word = QString::fromLatin1(c.word).toUInt(nullptr, 16);
        // Box i mirrors bit i of the word, counted from the lowest bit.
        for (int i = 0; i < 32; ++i) EXPECT_EQ(w->Check5001h1_ConfigOptions[i]->isChecked(), ((word >> i) & 1) != 0) << i;
    }
    app->st.glbUnitType = QStringLiteral("Torvex");
    w->Text5001h1_ConfigOptions->setText(QStringLiteral("FFFFFFFF"));
    for (QCheckBox* b : w->Check5001h1_ConfigOptions) EXPECT_TRUE(b->isChecked());
    EXPECT_EQ(w->LabelConfig[8]->text(), QStringLiteral("=Torvex"));
    EXPECT_EQ(w->LabelConfig[14]->text(), QStringLiteral("=tag as 1st Generation"));
    // Clearing box 31 takes the top bit off FFFFFFFF, so the text is rebuilt from the boxes as
    // 7FFFFFFF. The tag then holds the text and not "W", so a turn leaves the box alone.
    ClickWidget(w->Check5001h1_ConfigOptions[31]);
    EXPECT_EQ(w->Text5001h1_ConfigOptions->text(), QStringLiteral("7FFFFFFF"));
    EXPECT_EQ(Tag(w->Text5001h1_ConfigOptions), QStringLiteral("&h7FFFFFFF")) << "held until Enter";
    sdo();
    turn();
    EXPECT_FALSE(wrote(sdo(), QStringLiteral("5001.1")));
    // Bit 8 is worth 100h, so 7FFFFFFF becomes 7FFFFEFF. The label changes at once, without a turn
    // or a reply from the drive.
    ClickWidget(w->Check5001h1_ConfigOptions[8]);
    EXPECT_EQ(w->Text5001h1_ConfigOptions->text(), QStringLiteral("7FFFFEFF"));
    EXPECT_EQ(w->LabelConfig[8]->text(), QStringLiteral("=Hybrid"));

    // A text that is no hexadecimal word leaves boxes and texts as they were.
    TypeKeys(w->Text5001h1_ConfigOptions, QStringLiteral("Q"));
    EXPECT_FALSE(w->Check5001h1_ConfigOptions[8]->isChecked());
    EXPECT_TRUE(w->Check5001h1_ConfigOptions[0]->isChecked());
    EXPECT_EQ(w->LabelConfig[8]->text(), QStringLiteral("=Hybrid"));

    // The model text is compared as it stands: lower-case digits name no model.
    w->Text5001h1_ConfigOptions->setText(QStringLiteral("00fffffe"));
    turn();
    EXPECT_EQ(w->Text7_UnitType_5001->text(), QStringLiteral("Unknown"));
    EXPECT_EQ(IdentityModelText(QStringLiteral("00FFFFFE")), QStringLiteral("Zrk17 Closed or Pdx1"));
}

TEST_F(FactoryWindow, ByteThreeToZeroAndPresets)
{
    open(QStringLiteral("ZRK_Closed_Loop"));
    // The button clears only the top byte: 12345678 becomes 00345678 and the lower three bytes
    // stay.
    w->Text5001h1_ConfigOptions->setText(QStringLiteral("12345678"));
    ClickWidget(w->CmdZrkSetByte3to0);
    EXPECT_EQ(w->Text5001h1_ConfigOptions->text(), QStringLiteral("00345678"));

    struct Case {
        const char* button;
        const char* word;
        const char* part;
        const char* motor;
    };
    const Case cases[] = {
        {"CmdZrkSetZrk23Open", "00FFFFFB", "ZRKOA57x-xxx-xx", "22AF5AAA = ZRK23 all"},
        {"CmdZrkSetZrk34Absolute", "00FFFCDD", "ZRKAA85x-xxx-xx", "28AA5FCC = ZRK34 all"},
        {"CmdZrkSetWpl", "00FFFFEF", "WPL-15-A", "2EAA5F11 = ZRK17 all"},
        {"CmdQvaSetQva17Bd514", "00FFBDxx", "QVAxCCB17C4-xx", "24AA5F99 = ZRK17 '514Bd"},
    };
    openAccess();
    // A preset fills three boxes at once but requests no write. The turn after the loop confirms
    // this with the access open, when a stray write would have been accepted and logged.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.button);
        ClickWidget(w->findChild<QPushButton*>(QString::fromLatin1(c.button)));
        EXPECT_EQ(w->Text5001h1_ConfigOptions->text(), QString::fromLatin1(c.word));
        EXPECT_EQ(w->Text5003h1_AsciiPartNum->text(), QString::fromLatin1(c.part));
        EXPECT_EQ(w->Combo5004h1_MotorConfigParam->currentText(), QString::fromLatin1(c.motor));
    }
    EXPECT_EQ(w->presetButtons.size(), 13u);
    const QString pdx = w->findChild<QPushButton*>(QStringLiteral("CmdZrkSetPdx1"))->text();
    EXPECT_EQ(pdx, QStringLiteral("PDX1"));
    sdo();
    turn();
    QStringList req = sdo();
    EXPECT_FALSE(wrote(req, QStringLiteral("5001.1")));
    EXPECT_FALSE(wrote(req, QStringLiteral("5003.1")));
    EXPECT_FALSE(wrote(req, QStringLiteral("5004.1")));
    // Write: the QVA word with its placeholder is refused and read back; the others go out.
    ClickWidget(w->findChild<QPushButton*>(QStringLiteral("CmdZrkSetZrk23Open")));
    // The ZRK23 preset picked just before has replaced the boxes left by the loop, so the word
    // sent is the complete number 00FFFFFB.
    ClickWidget(w->Cmd500xh0Write);
    turn();
    EXPECT_EQ(drive->od().get(0x5001, 1), 0x00FFFFFBu);
    EXPECT_EQ(driveText(0x5003), QStringLiteral("ZRKOA57x-xxx-xx"));
    EXPECT_EQ(drive->od().get(0x5004, 1), 0x22AF5AAAu);
}

// Whatever model a preset picks, the model text and the option texts show whole in the window.
TEST_F(FactoryWindow, ModelAndOptionTextsShowWholeForEveryPreset)
{
    open(QStringLiteral("ZRK_Closed_Loop"));
    for (QPushButton* preset : w->presetButtons) {
        SCOPED_TRACE(preset->objectName().toStdString());
        ClickWidget(preset);
        // The model text is updated on a turn and not by the click, so measuring earlier would
        // check the previous preset's text.
        turn();
        QApplication::processEvents();
        QLineEdit* model = w->Text7_UnitType_5001;
        EXPECT_LE(layoutkit::TextRoom(model, model->text()), model->width()) << model->text().toStdString();
        for (QLabel* l : w->LabelConfig) {
            // Labels hidden for the current unit type are passed over, since their width does not
            // matter to the user.
            if (l->isVisibleTo(w)) {
                EXPECT_LE(l->sizeHint().width(), l->width()) << l->text().toStdString();
            }
        }
    }
}

TEST_F(FactoryWindow, DoubleClickSamplesAndHelp)
{
    open(QStringLiteral("ZRK_Open_Loop"));
    const QDate today = QDate::currentDate();
    // One event object serves every box: it is delivered directly to the widget, and the point (2,
    // 2) lies just inside the corner.
    QMouseEvent dbl(QEvent::MouseButtonDblClick, QPointF(2, 2), QPointF(2, 2), Qt::LeftButton, Qt::LeftButton,
                    Qt::NoModifier);
    QApplication::sendEvent(w->Text5002h1_AsciiSerialNumber, &dbl);
    const QString sn = w->Text5002h1_AsciiSerialNumber->text();
    EXPECT_EQ(sn, Form7::SampleSerialNumber(today));
    // A fixed date checks the format independently of today: 26 for the year, 034 for the day of
    // the year (31 days of January plus 3), then 0001FT.
    EXPECT_EQ(Form7::SampleSerialNumber(QDate(2026, 2, 3)), QStringLiteral("260340001FT"));
    EXPECT_EQ(Tag(w->Text5002h1_AsciiSerialNumber), QString()) << "not written until Enter";
    QApplication::sendEvent(w->Text5003h1_AsciiPartNum, &dbl);
    EXPECT_TRUE(w->Text5003h1_AsciiPartNum->text().startsWith(QStringLiteral("ZRKxA")));
    // The sample follows the unit type at the time of the double click, so changing it in the
    // application is enough; the window need not be reopened.
    app->st.glbUnitType = QStringLiteral("WPL");
    QApplication::sendEvent(w->Text5003h1_AsciiPartNum, &dbl);
    EXPECT_EQ(w->Text5003h1_AsciiPartNum->text(), QStringLiteral("WPL-15-A"));
    app->st.glbUnitType = QStringLiteral("Torvex");
    QApplication::sendEvent(w->Text5003h1_AsciiPartNum, &dbl);
    EXPECT_EQ(w->Text5003h1_AsciiPartNum->text(), QStringLiteral("QVA1PCB23A7-EQ"));

    // The same help window is reused by each button, so every check must follow its own click,
    // before the next one replaces the text.
    auto& help = app->forms.as<Form16>(16);
    app->st.glbUnitType = QStringLiteral("WPL");
    ClickWidget(w->CmdHelp1);
    EXPECT_TRUE(help.helpText().contains(QStringLiteral("Consult Factory for Details")));
    EXPECT_TRUE(help.helpText().contains(QStringLiteral("  App Checksum Address = FFFEFFC8")));
    EXPECT_TRUE(help.helpText().contains(QStringLiteral("  Boot Version Address = FFFFFF00")));
    // FFBA is the checksum address shown for Hybrid. Its absence here shows that the WPL help does
    // not mix in the other family's text.
    EXPECT_FALSE(help.helpText().contains(QStringLiteral("FFBA")));
    app->st.glbUnitType = QStringLiteral("Hybrid");
    ClickWidget(w->CmdHelp1);
    EXPECT_TRUE(help.helpText().contains(QStringLiteral("  Checksum Address = FFBA")));
    ClickWidget(w->CmdHelp7_514bd);
    EXPECT_TRUE(help.helpText().contains(QStringLiteral("'514")));
    EXPECT_TRUE(help.helpText().contains(QStringLiteral("'525")));
    ClickWidget(w->Cmd3QvaRestoreWrites);
    EXPECT_TRUE(help.helpText().contains(QStringLiteral("\"3,2,2,7\"")));
}

} // namespace
