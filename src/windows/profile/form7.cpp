/*
 * Builds the factory configuration window and carries its values between the boxes and the drive's
 * objects 5001h to 5005h. Buttons and keys do not talk to the drive: they leave "R" or "W" as a
 * request on a box or grid row, and the next RefreshFactoryConfigWindow serves it, a write before
 * the read that shows its result. A second mark, the HoldsValue property, keeps a box that was
 * never filled, or whose read failed, from being written. The option word also sets the
 * application's unit type, which selects the option texts and the family's controls.
 */
#include "windows/profile/form7.h"

#include <QDate>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include "app/controls.h"
#include "app/help.h"
#include "app/modeltext.h"
#include "app/registers.h"
#include "app/optioncombo.h"
#include "app/unitfamily.h"
#include "app/layoutkit.h"
#include "app/vantor.h"
#include "link/format.h"
#include "link/link.h"
#include "link/textconv.h"
#include "link/valuehelpers.h"
#include "windows/profile/factorytables.h"

namespace {

constexpr const char* kFlashTip = "Flash Address in Words";
// The mask with kAllUnits keeps the complement from setting bits that belong to no unit.
constexpr UnitSet kNotZrkOrWpl = kAllUnits & ~kZrkOrWpl;

// The access row comes first and is there for all units. The word-addressed 5301h and 5302h rows
// and the 5303h rows exclude each other by unit set, so a unit gets one group or the other.
const GridRowDef kForm7Rows[] = {
    {"Idx5007h.0", "U2", "", "RWR", "0", nullptr, false, kAllUnits},
    {"Idx5301h.1", "U2", "h Flash (word) Address", "RWR", "0", kFlashTip, false, kNotZrkOrWpl},
    {"Idx5301h.2", "U2", "h Flash Value", "RWR", "0", nullptr, false, kNotZrkOrWpl},
    {"Idx5302h.1", "U2", "h DataSpace (word) Address", "RWR", "0", kFlashTip, false, kNotZrkOrWpl},
    {"Idx5302h.2", "U1", "h DataSpace Value", "RWR", "0", nullptr, false, kNotZrkOrWpl},
    {"Idx5303h.1", "U4", "h Memory Address", "RWR", "0", kFlashTip, false, kZrkOrWpl},
    {"Idx5303h.4", "U4", "h Memory Value 4 Bytes", "RWR", "0", nullptr, false, kZrkOrWpl},
    {"Idx5303h.5", "U1", "h = 00 blank, 01=Not Blank, 03=CheckSumOk and Not Blank", "RWR", "0", nullptr, false,
     kZrkOrWpl},
};

// Index into kForm7Rows; it has to follow the Idx5007h.0 row if that row is moved, or the password
// display and the key pad would act on another cell.
constexpr int kAccessRow = 0;
// Length at which the key pad gives up an entry and puts 0 in its place.
constexpr int kKeyPadMaxLength = 6;
// Characters that Enter leaves in a box: a serial number of 20 characters is cut to its first 14.
constexpr int kSerialCut = 14, kPartCut = 30;

// The word of an option or motor configuration text: its first 8 characters as hexadecimal
// ("&h" & text, cut to 10 characters); nothing when they are no hexadecimal number.
std::optional<uint32_t> WordOf(const QString& text)
{
    // The cut lets a combo item serve as input, since its code is followed by a description. The
    // mark of a failed read gives "Read fai", which is no hexadecimal number, so no word comes
    // from it.
    const QString digits = vb::Left(text, 8);
    // Blank text is turned away before parsing, so an empty box can never stand for the word 0.
    if (digits.trimmed().isEmpty()) return std::nullopt;
    return vb::ParseHex(digits);
}

// Makes a counter box that asks to be read from the start. serveCounters tests the "R" without
// taking it away, so the count is read again on each pass.
QLineEdit* Counter(QWidget* parent)
{
    auto* t = new QLineEdit(parent);
    t->setToolTip(QStringLiteral("Writes Available"));
    t->setMaximumWidth(50);
    SetTag(t, QStringLiteral("R"));
    return t;
}

} // namespace

// Must not begin with eight hexadecimal digits, or WordOf would take the mark for a word.
const char* const Form7::kReadFailed = "Read failed";

// Builds the controls first and connects the handlers last, so that filling the combo here does
// not mark it as holding a value.
Form7::Form7(Vantor& app) : VForm(app, 7, QStringLiteral("Factory Unit Configuration"))
{
    auto* top = new QVBoxLayout(this);

    // --- option word ---
    auto* options = new QGroupBox(QStringLiteral("Configuration_Bits"), this);
    auto* og = new QGridLayout(options);
    auto* optionAddress = new QLabel(QStringLiteral("Idx5001h1"), options);
    og->addWidget(optionAddress, 0, 0);
    Text5001h1_ConfigOptions = new QLineEdit(options); // empty until read: a Write before the first read sends no word
    Text5001h1_ConfigOptions->setObjectName(QStringLiteral("Text5001h1_ConfigOptions"));
    Text5001h1_ConfigOptions->setToolTip(QStringLiteral("Click Check Boxes for Options, Hit ENTER to write!"));
    og->addWidget(Text5001h1_ConfigOptions, 0, 1);
    // Sizes the box for eight wide hexadecimal digits, the full 32-bit word.
    layoutkit::FitValues(Text5001h1_ConfigOptions, {QStringLiteral("DDDDDDDD")});
    layoutkit::Pair(optionAddress, Text5001h1_ConfigOptions);
    Text7_UnitType_5001 = new QLineEdit(options);
    og->addWidget(Text7_UnitType_5001, 0, 2, 1, 2);
    // Bit 17 lands in row 1, column 4, and bit 31 in row 5, column 2; row 0 is taken by the word
    // and the unit type.
    for (int i = 0; i < 32; ++i) {
        auto* c = new QCheckBox(QString::number(i), options);
        Check5001h1_ConfigOptions[i] = c;
        // bits 0..14 down the left beside their option texts, bits 15..31 four to a row beside them
        og->addWidget(c, 1 + (i < 15 ? i : (i - 15) / 4), i < 15 ? 0 : 2 + (i - 15) % 4);
        // The clicked signal comes from the user and not from setChecked, so
        // Idx5001h1_Display_Buttons can set the boxes without running this handler again.
        connect(c, &QCheckBox::clicked, this, [this, i] { Check5001h1_ConfigOptions_Click(i); });
    }
    for (int i = 0; i < 15; ++i) {
        LabelConfig[i] = new QLabel(options);
        og->addWidget(LabelConfig[i], 1 + i, 1);
        layoutkit::Pair(LabelConfig[i], Check5001h1_ConfigOptions[i], layoutkit::Side::Right, false);
    }
    // the option word on the left; the identity texts, the grid and its buttons beside it
    auto* upper = new QHBoxLayout;
    upper->addWidget(options);
    auto* right = new QVBoxLayout;
    upper->addLayout(right, 1);
    top->addLayout(upper);

    // --- identity texts and counters ---
    auto* ids = new QWidget(this);
    auto* ig = new QGridLayout(ids);
    Text5002h1_AsciiSerialNumber = new QLineEdit(ids);
    Text5002h1_AsciiSerialNumber->setToolTip(QStringLiteral("Double click for sample S/N, Upto 15 Characters"));
    Text5003h1_AsciiPartNum = new QLineEdit(ids);
    Text5003h1_AsciiPartNum->setToolTip(QStringLiteral("Double click for sample Part Number, Upto 31 Characters"));
    Combo5004h1_MotorConfigParam = new OptionBox(ids); // what it shows is written on Enter
    Combo5004h1_MotorConfigParam->setCompleter(nullptr); // a typed code is written as typed, not completed to an item's
    Combo5004h1_MotorConfigParam->setToolTip(QStringLiteral("Select a parameter, Hit ENTER to write!"));
    for (const char* item : factory::MotorConfigItems()) Combo5004h1_MotorConfigParam->addItem(QString::fromLatin1(item));
    // The first item added to an empty combo box becomes the current one; the text is cleared so
    // that no motor word shows before one was read or chosen.
    Combo5004h1_MotorConfigParam->setEditText(QString());
    Text5005h1_MotherBd_AsciiSerialNumber = new QLineEdit(ids);
    Text5005h1_MotherBd_AsciiSerialNumber->setToolTip(QStringLiteral("Upto 15 Characters"));
    Label5005h_Title = new QLabel(QStringLiteral("Ascii_ MotherBd_Serial_number"), ids);
    Label5005h1 = new QLabel(QStringLiteral("Idx5005h1"), ids);
    Text5001h2_ConfigWritesAvail = Counter(ids);
    Text5002h2_SNWritesAvail = Counter(ids);
    Text5003h2_PnWritesAvail = Counter(ids);
    Text5004h2_MotorConfigWritesAvail = Counter(ids);
    Text5005h2_MotherBdSnWritesAvail = Counter(ids);
    // each row: title, address, value box, writes left (and the motor word's field names)
    auto addRow = [&](int r, QLabel* title, const char* address, QWidget* value, QLineEdit* writes) {
        auto* a = new QLabel(QString::fromLatin1(address), ids);
        if (title) ig->addWidget(title, r, 0);
        // a row with no value box of its own names its counter, and stands beside it
        if (value) ig->addWidget(a, r, 1);
        else ig->addWidget(a, r, 2, Qt::AlignRight);
        if (value) ig->addWidget(value, r, 2);
        ig->addWidget(writes, r, 3);
        layoutkit::Pair(a, value ? value : writes);
        if (title) layoutkit::Pair(title, a);
        return a;
    };
    addRow(0, new QLabel(QStringLiteral("Ascii_Serial_number"), ids), "Idx5002h1", Text5002h1_AsciiSerialNumber,
           Text5002h2_SNWritesAvail);
    addRow(1, new QLabel(QStringLiteral("Ascii_Part_number"), ids), "Idx5003h1", Text5003h1_AsciiPartNum,
           Text5003h2_PnWritesAvail);
    addRow(2, nullptr, "Idx5004h1", Combo5004h1_MotorConfigParam, Text5004h2_MotorConfigWritesAvail);
    auto* fields = new QLabel(QStringLiteral("PWMCTL, PWMSFREQ, PWMPER, PWMMSK"), ids);
    ig->addWidget(fields, 2, 4);
    layoutkit::Pair(fields, Text5004h2_MotorConfigWritesAvail, layoutkit::Side::Right);
    // This row is laid out by hand because its title and address labels are members, which
    // Form_Activate hides for units outside the ZRK and WPL families.
    ig->addWidget(Label5005h_Title, 3, 0);
    ig->addWidget(Label5005h1, 3, 1);
    ig->addWidget(Text5005h1_MotherBd_AsciiSerialNumber, 3, 2);
    ig->addWidget(Text5005h2_MotherBdSnWritesAvail, 3, 3);
    layoutkit::Pair(Label5005h_Title, Label5005h1);
    layoutkit::Pair(Label5005h1, Text5005h1_MotherBd_AsciiSerialNumber);
    // The box for the option word stands in the group on the left, so this row has just the
    // counter.
    addRow(4, nullptr, "Idx5001h1", nullptr, Text5001h2_ConfigWritesAvail);
    right->addWidget(ids);

    // --- grid, buttons, key pad ---
    auto* mid = new QHBoxLayout;
    auto* rows = new QWidget(this);
    GridOptions o;
    o.colourStep = true;
    o.enabledRowsOnly = true;
    o.captionClickToggles = false; // the display flags stay as designed
    grid = new IndexGrid(app, kForm7Rows, o, rows);
    grid->pairCaptions();
    grid->TextOfIndex[kAccessRow]->setEchoMode(QLineEdit::Password); // the access code is never shown
    mid->addWidget(rows, 1);
    auto* buttons = new QVBoxLayout;
    Cmd500xh0Read = new QPushButton(QStringLiteral("Read"), this);
    Cmd500xh0Write = new QPushButton(QStringLiteral("Write"), this);
    buttons->addWidget(Cmd500xh0Read);
    buttons->addWidget(Cmd500xh0Write);
    auto* pad = new QHBoxLayout;
    for (int k = 0; k < 4; ++k) {
        // The keys carry no caption; the captured index tells the handler which one was pressed.
        CmdKeyCode[k] = new QPushButton(this);
        CmdKeyCode[k]->setFixedSize(24, 24);
        pad->addWidget(CmdKeyCode[k]);
        connect(CmdKeyCode[k], &QPushButton::clicked, this, [this, k] { CmdKeyCode_Click(k); });
    }
    buttons->addLayout(pad);
    mid->addLayout(buttons);
    right->addLayout(mid);
    right->addStretch(1);

    // --- presets and help ---
    auto* groups = new QHBoxLayout;
    auto* legacy = new QGroupBox(QStringLiteral("Legacy"), this);
    auto* lg = new QVBoxLayout(legacy);
    auto* zrk = new QGroupBox(QStringLiteral("ZRK Motion Module  Configuration"), this);
    auto* zg = new QVBoxLayout(zrk);
    auto* absolute = new QGroupBox(QStringLiteral("ZRKAA Absolute Configurations"), this);
    // Each of the four groups needs a QVBoxLayout before the preset loop, which casts the group's
    // layout to that type without a check.
    new QVBoxLayout(absolute);
    auto* closedOpen = new QGroupBox(QStringLiteral("ZRKxA Closed and Open Configurations"), this);
    new QVBoxLayout(closedOpen);
    CmdZrkSetByte3to0 = new QPushButton(QStringLiteral("ZRK and WPL Units Set Byte3 = 0"), zrk);
    zg->addWidget(CmdZrkSetByte3to0);
    int row = 0;
    // The running row is the preset's index in ModelPresets, and preset_Click uses it to find the
    // preset again, so it has to advance once for each entry.
    for (const factory::ModelPreset& p : factory::ModelPresets()) {
        const QString name = QString::fromLatin1(p.name);
        // The first match decides: a name with "Absolute" goes to that group even if it would
        // match a later test, and a name that matches nothing goes to the closed and open group.
        QGroupBox* g = name.contains(QLatin1String("Absolute")) ? absolute
                       : name.startsWith(QLatin1String("CmdQva")) ? legacy
                       : name.contains(QLatin1String("Pdx")) || name.endsWith(QLatin1String("Wpl")) ? zrk
                                                                                                    : closedOpen;
        auto* b = new QPushButton(QString::fromLatin1(p.caption), g);
        b->setObjectName(name);
        static_cast<QVBoxLayout*>(g->layout())->addWidget(b);
        presetButtons.push_back(b);
        connect(b, &QPushButton::clicked, this, [this, row] { preset_Click(row); });
        ++row;
    }
    CmdHelp1 = new QPushButton(QStringLiteral("?"), this);
    CmdHelp7_514bd = new QPushButton(QStringLiteral("?'514 bd"), legacy);
    Cmd3QvaRestoreWrites = new QPushButton(QStringLiteral("?QvaRestoreWrites?"), legacy);
    // Added after the loop, so the help buttons stand below the legacy presets.
    lg->addWidget(CmdHelp7_514bd);
    lg->addWidget(Cmd3QvaRestoreWrites);
    groups->addWidget(legacy);
    groups->addWidget(closedOpen);
    groups->addWidget(absolute);
    groups->addWidget(zrk);
    groups->addWidget(CmdHelp1);
    top->addLayout(groups);

    // --- handlers ---
    connect(Cmd500xh0Read, &QPushButton::clicked, this, [this] { Cmd500xh0Read_Click(); });
    connect(Cmd500xh0Write, &QPushButton::clicked, this, [this] { Cmd500xh0Write_Click(); });
    connect(CmdZrkSetByte3to0, &QPushButton::clicked, this, [this] { CmdZrkSetByte3to0_Click(); });
    connect(CmdHelp1, &QPushButton::clicked, this, [this] { ShowHelpTopic(this->app(), factory::kHelpFactoryConfig); });
    connect(CmdHelp7_514bd, &QPushButton::clicked, this,
            [this] { ShowHelpTopic(this->app(), factory::kHelpBoardGenerations); });
    connect(Cmd3QvaRestoreWrites, &QPushButton::clicked, this,
            [this] { ShowHelpTopic(this->app(), factory::kHelpRestoreWrites); });
    // Any change of the word, typed, read or set by a preset, brings the check boxes and their
    // texts into line.
    connect(Text5001h1_ConfigOptions, &QLineEdit::textChanged, this, [this] { Idx5001h1_Display_Buttons(); });
    // Whatever fills a box (a read, the user's keys, a preset, a sample) makes it hold a value; a
    // failed read takes that back after showing its mark. Only a change of its text fills it: a
    // key that changes nothing (Enter on the mark of a failed read) leaves it as it was.
    for (QLineEdit* box : {Text5001h1_ConfigOptions, Text5002h1_AsciiSerialNumber, Text5003h1_AsciiPartNum,
                           Text5005h1_MotherBd_AsciiSerialNumber})
        connect(box, &QLineEdit::textChanged, this, [box] { setFilled(box, true); });
    connect(Combo5004h1_MotorConfigParam, &QComboBox::editTextChanged, this,
            [this] { setFilled(Combo5004h1_MotorConfigParam, true); });

    // Word boxes: any key holds the box; Enter asks for the write.
    auto wordKeys = [](QWidget* box, QWidget* keysFrom) {
        // A cleared tag is no request, so a pass does not read over a half-typed word.
        OnKeyPress(keysFrom, [box](int key) {
            if (key == 13) request::Post(box, QStringLiteral("W"), QStringLiteral("R"));
            else SetTag(box, QString());
        });
    };
    wordKeys(Text5001h1_ConfigOptions, Text5001h1_ConfigOptions);
    // The combo's keys arrive at its edit box when the user types into it.
    wordKeys(Combo5004h1_MotorConfigParam, Combo5004h1_MotorConfigParam);
    wordKeys(Combo5004h1_MotorConfigParam, Combo5004h1_MotorConfigParam->lineEdit());
    // Text boxes: Enter cuts the text to what the object holds and asks for the write.
    auto textKeys = [](QLineEdit* box, int cut) {
        OnKeyPress(box, [box, cut](int key) {
            // Cleared for every key, so typing also withdraws a request that was still waiting.
            SetTag(box, QString());
            if (key == 13) {
                // The cut has to come before the request, because serveText writes whatever the
                // box shows when the pass reaches it.
                box->setText(vb::Left(box->text(), cut));
                request::Post(box, QStringLiteral("W"), QStringLiteral("R"));
            }
        });
    };
    textKeys(Text5002h1_AsciiSerialNumber, kSerialCut);
    textKeys(Text5003h1_AsciiPartNum, kPartCut);
    textKeys(Text5005h1_MotherBd_AsciiSerialNumber, kSerialCut);
    OnDoubleClick(Text5002h1_AsciiSerialNumber, [this] { Text5002h1_AsciiSerialNumber_DblClick(); });
    OnDoubleClick(Text5003h1_AsciiPartNum, [this] { Text5003h1_AsciiPartNum_DblClick(); });
    Idx5001h1_Display_Buttons();
}

void Form7::showEvent(QShowEvent* e)
{
    // The unit type may have changed while the window was hidden, so the controls are set up again
    // each time it is shown.
    VForm::showEvent(e);
    Form_Activate();
}


// Fits the window to the present unit type: grid rows, the motherboard serial number and the Byte3
// button.
void Form7::Form_Activate()
{
    const bool family = IsZrkOrWplFamily(app().st.glbUnitType);
    grid->activateByUnit(app().st.glbUnitType);
    // More than looks: RefreshFactoryConfigWindow and serveCounters test this enabled state, so
    // disabling the two boxes also stops the traffic for 5005h.
    Text5005h1_MotherBd_AsciiSerialNumber->setEnabled(family);
    Text5005h2_MotherBdSnWritesAvail->setEnabled(family);
    CmdZrkSetByte3to0->setEnabled(family);
    Label5005h_Title->setVisible(family);
    Label5005h1->setVisible(family);
}

// --- refresh ------------------------------------------------------------------------------------

void Form7::RefreshFactoryConfigWindow()
{
    // A hidden window causes no bus traffic; its requests stay on the boxes until it is shown.
    if (!isVisible()) return;
    serveCounters();
    // Made from the text in the box before the option word is served, so a word read in this pass
    // shows its model text in the next one.
    Text7_UnitType_5001->setText(IdentityModelText(Text5001h1_ConfigOptions->text()));
    layoutkit::FitValues(Text7_UnitType_5001, {Text7_UnitType_5001->text()}); // the model text shows whole
    serveOptionWord();
    serveText(Text5002h1_AsciiSerialNumber, 0x5002);
    serveText(Text5003h1_AsciiPartNum, 0x5003);
    serveMotorConfig();
    if (Text5005h1_MotherBd_AsciiSerialNumber->isEnabled()) serveText(Text5005h1_MotherBd_AsciiSerialNumber, 0x5005);
    // Tested again because the window may have been hidden while its boxes were being served.
    if (isVisible()) grid->pass();
}

void Form7::serveCounters()
{
    // Within this method the name hides the helper function Counter above.
    struct Counter {
        QLineEdit* box;
        uint32_t object;
    };
    const Counter counters[] = {{Text5001h2_ConfigWritesAvail, 0x5001},
                                {Text5002h2_SNWritesAvail, 0x5002},
                                {Text5003h2_PnWritesAvail, 0x5003},
                                {Text5004h2_MotorConfigWritesAvail, 0x5004},
                                {Text5005h2_MotherBdSnWritesAvail, 0x5005}};
    for (const Counter& c : counters) {
        // A unit without the motherboard serial number is not asked for its counter.
        if (c.object == 0x5005 && !c.box->isEnabled()) continue;
        if (!request::Is(c.box, QStringLiteral("R"))) continue;
        c.box->setText(vb::CStr(app().link.SdoReadIndex(c.object, 2, false)));
    }
}

void Form7::serveOptionWord()
{
    QLineEdit* box = Text5001h1_ConfigOptions;
    Link& link = app().link;
    request::Serve(box, QStringLiteral("W"), QStringLiteral("R"), [&] {
        // The refusal ends just the write; the read that follows can then fill the box.
        if (!writable(box, 0x5001)) return;
        // Text that is no hexadecimal number sends nothing, and the read back replaces it with the
        // drive's word.
        if (const auto w = WordOf(box->text())) link.SdoWriteIndex(0x5001, 1, *w, 4, true);
    });
    request::Serve(box, QStringLiteral("R"), QString(), [&] {
        const double v = link.SdoReadIndex(0x5001, 1, true);
        if (!link.SdoReadOk) {
            // An aborted or unanswered read leaves the unit type alone and shows no word that a
            // Write could send back into the unit.
            box->setText(QString::fromLatin1(kReadFailed));
            // Has to come after setText, whose textChanged signal marks the box as filled.
            setFilled(box, false);
            return;
        }
        // The wider signed type keeps a word with bit 31 set positive: 80000104h does not turn
        // into a negative number.
        const int64_t word = static_cast<int64_t>(v);
        // The signal of this setText updates the check boxes while the old unit type is still in
        // force, which is why they are updated once more below.
        box->setText(HexFixed(word, 4));
        setFilled(box, true); // also when the text did not change
        // A reference to the application's state: the assignments below change the unit type for
        // the other windows too.
        QString& unitType = app().st.glbUnitType;
        // The firmware version decides which bit is looked at. Under V7 the word 00000004h gives
        // ZRK_Closed_Loop and 0 gives ZRK_Open_Loop; V9 is WPL whatever the word. With other
        // versions, an empty text included, 00000100h gives Torvex and 0 gives Hybrid.
        const QString p = vb::Left(app().st.glbVersion, 3);
        if (p == QLatin1String("V6.") || p == QLatin1String("V7."))
            unitType = (word & 4) == 4 ? QStringLiteral("ZRK_Closed_Loop") : QStringLiteral("ZRK_Open_Loop");
        else if (p == QLatin1String("V9."))
            unitType = QStringLiteral("WPL");
        else
            unitType = (word & 256) == 256 ? QStringLiteral("Torvex") : QStringLiteral("Hybrid");
        Idx5001h1_Display_Buttons(); // the texts follow the unit type just set
    });
}

// Serves one text object, write before read, for both serial numbers and the part number.
void Form7::serveText(QLineEdit* box, uint32_t object)
{
    Link& link = app().link;
    request::Serve(box, QStringLiteral("W"), QStringLiteral("R"), [&] {
        if (writable(box, object)) link.SdoWriteString(object, 1, box->text());
    });
    request::Serve(box, QStringLiteral("R"), QString(), [&] {
        const QString text = link.SdoReadString(object, 1, false);
        // Success is asked for separately, since an empty text can be a good answer as well as the
        // result of a failure.
        const bool ok = link.SdoTextReadOk;
        box->setText(ok ? text : QString::fromLatin1(kReadFailed));
        setFilled(box, ok); // also an empty text read from the drive is its value
    });
}

// Works like serveOptionWord, but shows the word with its description when the list has one, and
// leaves the unit type alone.
void Form7::serveMotorConfig()
{
    QComboBox* combo = Combo5004h1_MotorConfigParam;
    Link& link = app().link;
    request::Serve(combo, QStringLiteral("W"), QStringLiteral("R"), [&] {
        if (!writable(combo, 0x5004)) return;
        if (const auto w = WordOf(combo->currentText())) link.SdoWriteIndex(0x5004, 1, *w, 4, true);
    });
    request::Serve(combo, QStringLiteral("R"), QString(), [&] {
        const double v = link.SdoReadIndex(0x5004, 1, true);
        if (!link.SdoReadOk) {
            combo->setEditText(QString::fromLatin1(kReadFailed));
            // After setEditText for the same reason as in serveOptionWord: the signal has just
            // marked the combo as filled.
            setFilled(combo, false);
            return;
        }
        setFilled(combo, true);
        // Eight digits, compared character by character with the start of each item, so the items
        // need their codes in the form HexFixed gives.
        const QString code = HexFixed(static_cast<int64_t>(v), 4);
        // A code that is not in the list is shown bare, and can be written back like that.
        QString text = code;
        // A later item with the same code wins.
        for (int i = 0; i < combo->count(); ++i)
            if (vb::Left(combo->itemText(i), 8) == code) text = combo->itemText(i);
        combo->setEditText(text);
    });
}

// Kept as a dynamic property so that line edits and the combo can be treated alike. A box that
// never had it reads as false, which is the wanted start: no value yet.
void Form7::setFilled(QWidget* box, bool filled) { box->setProperty("HoldsValue", filled); }

// For 5002h the line begins "Idx5002h.1 not written".
QString Form7::NotWrittenLine(uint32_t object)
{
    return QStringLiteral("Idx") + HexFixed(object, 2) + QStringLiteral("h.1 not written: its box holds no value, Read first");
}

// Gate in front of each write of the five boxes. It keeps an empty box or the text of a failed
// read out of the drive, and tells the user in the message list why nothing was sent.
bool Form7::writable(const QWidget* box, uint32_t object)
{
    if (box->property("HoldsValue").toBool()) return true;
    app().link.AddMsgListLine(NotWrittenLine(object));
    return false;
}

// --- buttons and keys -------------------------------------------------------------------------------

void Form7::Cmd500xh0Read_Click()
{
    // The casts give the list one element type, as line edits and the combo are mixed. Setting "R"
    // also drops text that was typed and held, since the next pass reads over it.
    for (QWidget* w : {static_cast<QWidget*>(Text5001h1_ConfigOptions), static_cast<QWidget*>(Text5002h1_AsciiSerialNumber),
                       static_cast<QWidget*>(Text5003h1_AsciiPartNum), static_cast<QWidget*>(Combo5004h1_MotorConfigParam),
                       static_cast<QWidget*>(Text5005h1_MotherBd_AsciiSerialNumber)})
        SetTag(w, QStringLiteral("R"));
    // The grid rows are asked for as well, the access row among them.
    for (int k = 0; k < grid->rowCount(); ++k) grid->setState(k, u'R');
}

void Form7::Cmd500xh0Write_Click()
{
    // Just the five boxes are written, not the grid rows. A box that holds no value is still
    // asked, and writable turns it down during the pass.
    for (QWidget* w : {static_cast<QWidget*>(Text5001h1_ConfigOptions), static_cast<QWidget*>(Text5002h1_AsciiSerialNumber),
                       static_cast<QWidget*>(Text5003h1_AsciiPartNum), static_cast<QWidget*>(Combo5004h1_MotorConfigParam),
                       static_cast<QWidget*>(Text5005h1_MotherBd_AsciiSerialNumber)})
        request::Post(w, QStringLiteral("W"), QStringLiteral("R"));
}

// Collects the access code key by key in the grid's access cell. Key 0 starts a new entry, the
// other keys add to it, and the code is sent once it is complete.
void Form7::CmdKeyCode_Click(int index)
{
    QLineEdit* cell = grid->TextOfIndex[kAccessRow];
    if (index == 0) {
        cell->setText(QString(QLatin1Char(factory::kKeyPadFirstDigit)));
        // Neither a read nor a write request, so the entry is left alone while it grows.
        grid->setState(kAccessRow, u' ');
    } else {
        const QString text = cell->text();
        // The digit depends on the key and on how many characters are already there, so the same
        // key can give different digits at different places.
        cell->setText(text + QLatin1Char(factory::KeyPadDigit(index, static_cast<int>(text.size()))));
        // The code is compared as decimal text, and only key 3 can complete it; with the other
        // keys a matching text is not sent.
        if (index == 3 && cell->text() == vb::CStr(static_cast<int64_t>(regwin::kFactoryAccessCode)))
            grid->setState(kAccessRow, u'W');
    }
    // An entry that reaches six characters is replaced by 0, and the 0 is written to the drive.
    if (cell->text().size() >= kKeyPadMaxLength) {
        cell->setText(QStringLiteral("0"));
        grid->setState(kAccessRow, u'W');
    }
}

void Form7::Text5002h1_AsciiSerialNumber_DblClick()
{
    // The sample is only shown; it goes to the drive after Enter or Write.
    SetTag(Text5002h1_AsciiSerialNumber, QString());
    Text5002h1_AsciiSerialNumber->setText(SampleSerialNumber(QDate::currentDate()));
}

QString Form7::SampleSerialNumber(const QDate& day)
{
    // Two-digit year, day of the year, then the unit's number of the day and the site.
    return vb::Format(day.year() % 100, QStringLiteral("00")) + vb::Format(day.dayOfYear(), QStringLiteral("00#")) +
           QStringLiteral("0001FT");
}

void Form7::Text5003h1_AsciiPartNum_DblClick()
{
    // Held like the sample serial number, until Enter or Write.
    SetTag(Text5003h1_AsciiPartNum, QString());
    const QString& unit = app().st.glbUnitType;
    QString sample;
    if (IsZrkFamily(unit)) sample = QStringLiteral("ZRKxA42x-xxx-xx");
    else if (unit == QLatin1String("WPL")) sample = QStringLiteral("WPL-15-A");
    else sample = QStringLiteral("QVA1PCB23A7-EQ");
    Text5003h1_AsciiPartNum->setText(sample);
}

// --- option word ---------------------------------------------------------------------------------

void Form7::Idx5001h1_Display_Buttons()
{
    // Turns the word in the box into check marks and texts; Check5001h1_ConfigOptions_Click goes
    // the opposite way.
    const QString& unit = app().st.glbUnitType;
    const auto texts = factory::OptionTexts(unit);
    const auto word = WordOf(Text5001h1_ConfigOptions->text());
    // WordOf looks at the first eight characters alone, so longer text needs the length test to be
    // refused.
    if (!word || Text5001h1_ConfigOptions->text().size() > 8) return; // no number: boxes and texts stay
    const bool family = IsZrkOrWplFamily(unit);
    for (int i = 0; i < 32; ++i) {
        QCheckBox* box = Check5001h1_ConfigOptions[i];
        box->setEnabled(false);
        const bool set = (*word >> i) & 1u;
        box->setChecked(set);
        // Bits 0 and 1 together name one size, and both labels show it. This waits for bit 1
        // because the loop runs upwards: by then both boxes hold their new state.
        if (family && i == 1) {
            const QString size =
                factory::SizePairText(unit, Check5001h1_ConfigOptions[1]->isChecked(), Check5001h1_ConfigOptions[0]->isChecked());
            LabelConfig[1]->setText(size);
            LabelConfig[0]->setText(size);
        } else if (i <= 14 && !(family && i == 0)) {
            // Bits 15 to 31 have no label. For the ZRK and WPL families bit 0 is left out here, as
            // its label is filled together with that of bit 1.
            LabelConfig[i]->setText(QString::fromLatin1(set ? texts[i].set : texts[i].clear));
        }
        box->setEnabled(true);
    }
}

// Makes the word anew from all 32 boxes, so it does not matter which one was clicked.
void Form7::Check5001h1_ConfigOptions_Click(int index)
{
    (void)index;
    QLineEdit* box = Text5001h1_ConfigOptions;
    uint32_t w = WordOf(box->text()).value_or(0);
    for (int i = 0; i < 32; ++i) {
        // With just boxes 2 and 8 checked the word is 104h, shown as 00000104.
        if (Check5001h1_ConfigOptions[i]->isChecked()) w |= 1u << i;
        else w &= ~(1u << i);
    }
    // Set by hand because setText gives no signal when the text stays the same.
    setFilled(box, true);
    box->setText(HexFixed(w, 4));
    // Held with the word the boxes make: Enter writes it.
    SetTag(box, QStringLiteral("&h") + box->text());
}

// Clears bits 24 to 31 and leaves the rest: FF000104 becomes 00000104. Nothing is sent before
// Enter or Write.
void Form7::CmdZrkSetByte3to0_Click()
{
    for (int i = 24; i <= 31; ++i) {
        Check5001h1_ConfigOptions[i]->setChecked(false);
        // setChecked does not send the clicked signal, so the handler is called directly. It has
        // to run after each box, because the new text sets all boxes again from the word.
        Check5001h1_ConfigOptions_Click(i);
    }
}

// Fills the option word, part number and motor word from one preset; the serial numbers belong to
// the single unit and stay as they are.
void Form7::preset_Click(int row)
{
    // The row is not checked here; it comes from the count made while the buttons were built.
    const factory::ModelPreset& p = factory::ModelPresets()[row];
    for (QWidget* w : {static_cast<QWidget*>(Text5001h1_ConfigOptions), static_cast<QWidget*>(Text5003h1_AsciiPartNum),
                       static_cast<QWidget*>(Combo5004h1_MotorConfigParam)}) {
        SetTag(w, QString()); // held until Enter or Write
        setFilled(w, true);
    }
    // The change of text also updates the check boxes, with the option texts of the present unit
    // type; the unit type itself changes when the word is read back.
    Text5001h1_ConfigOptions->setText(QString::fromLatin1(p.optionWord));
    Text5003h1_AsciiPartNum->setText(QString::fromLatin1(p.partNumber));
    Combo5004h1_MotorConfigParam->setEditText(QString::fromLatin1(p.motorConfig));
}
