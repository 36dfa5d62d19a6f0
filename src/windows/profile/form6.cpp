/*
 * Shows a drive's identity, error, guarding, heartbeat and mapping objects as one grid of index
 * rows and turns raw values into readable captions and colours. A refresh turn reads the identity
 * strings and then runs a grid pass, whose row values go to decodeRow. The decoder keeps some
 * values in members for rows further down: the test mode for the 5162h check, 5160h for 5164h.1
 * and 5511h for the 551Ch figures. It therefore needs the rows in table order and the software
 * version before the pass. The write buttons go through the grid too.
 */
#include "windows/profile/form6.h"

#include <algorithm>
#include <cmath>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QRegularExpression>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include "app/cia402_texts.h"
#include "app/colours.h"
#include "app/decode.h"
#include "app/layoutkit.h"
#include "app/twips.h"
#include "app/unitfamily.h"
#include "app/vantor.h"
#include "link/format.h"
#include "windows/profile/errortexts.h"

namespace {

constexpr const char* kHeartbeatTip = "0 = Node Guarding Mode, else Producer heartbeat mode";
constexpr const char* kSyncCobIdTip = "x,On,ext,0; 0000; 0000; 0000; 0000; 0,COB-ID";
constexpr const char* kEmcyCobIdTip = "On*,x,ext,0; 0000; 0000; 0000; 0000; 0,COB-ID";
// Marks the rows that belong to ZRK units, which stand together from 5160h to 5163h.2.
// Form_Activate shows and hides one unbroken span of row numbers starting at 5160h, so a ZRK row
// placed elsewhere would escape that switch.
constexpr UnitSet kZrk = kUnitZrk;

// The 43 rows of the window, in index order.
const GridRowDef kForm6Rows[] = {
    {"Idx1000h.0", "U4", "h Device_Type = ", "ROR"},
    {"Idx1018h.0", "U1", "", "ROR"},
    {"Idx1018h.1", "U4", "h Vendor_ID", "ROR"},
    {"Idx1018h.2", "U4", "d Product_code", "ROR"},
    {"Idx1018h.3", "U4", "h Revision_number", "ROR"},
    {"Idx1018h.4", "U4", "d Serial_number", "ROR"},
    {"Idx6402h.0", "U2", "h Motor_type, 9=uStepper", "ROR"},
    {"Idx1001h.0", "U1", "h ErrorRegister", "ROR"},
    {"Idx1003h.0", "U1", "", "RWR", "0", "Write 0 to clear errors"},
    {"Idx1003h.1", "U4", "h Error=", "ROR"},
    {"Idx1003h.2", "U4", "h Error=", "ROR"},
    {"Idx1003h.3", "U4", "h Error=", "ROR"},
    {"Idx1003h.4", "U4", "h Error=", "ROR"},
    {"Idx5008h.1", "U4", "d Boot Version Prefix", "ROR"},
    {"Idx5008h.2", "U4", "d Boot Version Suffix", "ROR"},
    {"Idx5010h.0", "U1", "d TestMode", "RWR"},
    {"Idx1017h.0", "U2", "d Producer Heartbeat Time (ms)", "RWR", "0", kHeartbeatTip},
    {"Idx100Ch.0", "U2", "d Node Guarding Time (ms)", "RWR", "0", "if 0 = Guard Time not implemented"},
    {"Idx100Dh.0", "U1", "d Life_Time_Factor", "RWR", "0",
     "Node Guarding Timeout = Node_Guarding_Time x Life_Time_Factor"},
    {"Idx1014h.0", "U4", "h COB-ID Emergency Object", "RWR", "0", kEmcyCobIdTip},
    {"Idx1015h.0", "U2", "d EMCY Inhibit Time (.1ms)", "RWR", "0",
     "0 = Send EMCY message upon event (ie edge trigged)"},
    {"Idx5009h.0", "U2", "d NVM Format", "ROR"},
    {"Idx1005h.0", "U4", "h COB-ID SYNC message", "RWR", "0", kSyncCobIdTip},
    {"Idx1007h.0", "U4", "d Synchronous Window Length (us)", "RWR", "0",
     "Length of time window for synchronous PDO's (us). 0 if not used."},
    {"Idx5160h.0", "U1", "d Mps160 D7..0 via ENCMAPx", "ROR", "0", nullptr, false, kZrk},
    {"Idx5161h.0", "S2", "d Timken Quad0 Map Value =", "RWR", "0", nullptr, false, kZrk},
    {"Idx5162h.1", "U1", "h Neg Mapping Valid Data Bits", "ROR", "0", nullptr, false, kZrk},
    {"Idx5162h.2", "U1", "h Pos Mapping Valid Data Bits", "ROR", "0", nullptr, false, kZrk},
    {"Idx5163h.1", "S2", "d Map Avg Neg x100", "ROR", "0", nullptr, false, kZrk},
    {"Idx5163h.2", "S2", "d Map Avg Pos x100", "ROR", "0", nullptr, false, kZrk},
    {"Idx6502h.0", "U4", "h Supported_Modes =", "ROR"},
    {"Idx5011h.0", "U2", "d BurnIn Cycle Time (ms)", "RWR"},
    {"Idx5012h.0", "S4", "d BurnIn +/- Move Distance", "RWR"},
    {"Idx603Fh.0", "U2", "h Error code=", "ROR"},
    {"Idx5511h.0", "S2", "d ssPvlSync0Map Value", "RWR"},
    {"Idx5510h.0", "S2", "d ssPvlSync0Map NotStored", "ROR"},
    {"Idx551Ch.1", "U4", "d StdDevSumSqNeg =", "ROR"},
    {"Idx551Ch.2", "U4", "d StdDevSumSqPos =", "ROR"},
    {"Idx5164h.1", "U1", "d Spi Get_Mps160..and Wait", "ROR"},
    {"Idx5164h.2", "U1", "h Spi Get_Status =", "ROR"},
    {"Idx5165h.0", "S2", "d Timken Map Not Stored =", "ROR"},
    {"Idx5530h.1", "U4", "h Walking 0 Test Results", "ROR"},
    {"Idx5530h.2", "U4", "h Walking 1 Test Results", "ROR"},
};

// Section captions beside the first row of their section.
struct Section {
    // Position in kForm6Rows, counted from 0: 34 is the 5511h row. Inserting a row there shifts
    // the numbers of the sections after it.
    int row;
    const char* caption;
};
const Section kSections[] = {
    {0, "Device Information"},
    {7, "Error Indicator"},
    {13, "Software Configuration Related"},
    {15, "Test, Claibration, and Mapping Related"},
    {16, "Heartbeat Producer"},
    {17, "Node/Life Guarding"},
    {19, "Emergency Communications"},
    {21, "Numberization"},
    {22, "SYNC Parameters to PDOs"},
    {30, "___________Mapping Related________________"},
    {34, "AbsoluteMapping"},
    {38, "Timken Encoder via Spi"},
    {41, "Test, Claibration, and Mapping Related"},
};

// The 5162h valid-data-bit pairs the firmware gives, by firmware and test mode.
struct BitPair {
    uint32_t neg, pos;
};
// Below V7.23.4 both sides must agree. From that version on each side may be FFh or 7Fh on its
// own, and while TestModeKind is 24 both must be FFh or both 3Fh.
const BitPair kPairsBefore7234[] = {{0xFF, 0xFF}, {0x7F, 0x7F}};
const BitPair kPairsFrom7234[] = {{0xFF, 0xFF}, {0xFF, 0x7F}, {0x7F, 0xFF}, {0x7F, 0x7F}};
const BitPair kPairsFrom7234BurnIn[] = {{0xFF, 0xFF}, {0x3F, 0x3F}};

bool pairIn(uint32_t neg, uint32_t pos, std::span<const BitPair> pairs)
{
    return std::any_of(pairs.begin(), pairs.end(), [&](const BitPair& p) { return p.neg == neg && p.pos == pos; });
}

// The button gets a parent but no place in a layout; the caller adds it and so settles its
// position in the side column. A null tip sets no tool tip.
QPushButton* Button(QWidget* parent, const char* name, const char* caption, const char* tip = nullptr)
{
    auto* b = new QPushButton(QString::fromLatin1(caption), parent);
    b->setObjectName(QString::fromLatin1(name));
    if (tip) b->setToolTip(QString::fromLatin1(tip));
    return b;
}

QLineEdit* IdentityBox(QGridLayout* g, QWidget* parent, int r, const char* name, const char* label, const char* address)
{
    g->addWidget(new QLabel(QString::fromLatin1(label), parent), r, 0);
    g->addWidget(new QLabel(QString::fromLatin1(address), parent), r, 1);
    auto* e = new QLineEdit(parent);
    e->setObjectName(QString::fromLatin1(name));
    g->addWidget(e, r, 2);
    return e;
}

// The step through int64_t matters for negative values: -1 becomes FFFFFFFFh, whereas converting a
// negative double straight to an unsigned type is undefined in C++.
uint32_t U32(double v) { return static_cast<uint32_t>(static_cast<int64_t>(v)); }

} // namespace

// --- arithmetic of the decoders ----------------------------------------------------------------------

double MapStdDevFigure(double sumSquares, double value5511)
{
    // The sum of squares is kept in 1/100 counts, offset by the sync map value; one turn of the
    // map has 160 counts.
    double d = sumSquares / 100.0 - value5511 / 100.0;
    // Wraps a negative distance once round the map: 10.00 - 20.00 = -10 becomes 150.
    if (d < 0) d += 160.0;
    // Inputs 10000 and 2000 give d = 80, a spread of 4 and a result of 0.65 * 2 + 0.05 * 4 = 1.5.
    // The cap of 7 is reached at d = 140, so larger distances all give about 2.07.
    double spread = std::fabs(d * 100.0 / 2000.0);
    spread = std::min(spread, 7.0);
    return 0.65 * std::sqrt(spread) + 0.05 * spread;
}

// Pads the parts to two, two and three digits so that plain string comparison orders versions:
// "V7.9" becomes "V07.09.000", which sorts below "V07.23.004", while the raw texts would sort the
// other way round. Missing parts count as 0, and text after the third number is dropped.
QString FormatVersionText(const QString& version)
{
    static const QRegularExpression re(QStringLiteral("^V([0-9]+)(?:\\.([0-9]+))?(?:\\.([0-9]+))?"));
    const QRegularExpressionMatch m = re.match(version);
    // Text that does not start like a version comes back unpadded, and decodeRow still compares
    // it; an empty string sorts before the padded versions and so selects the older pair list.
    if (!m.hasMatch()) return version;
    return QStringLiteral("V%1.%2.%3")
        .arg(m.captured(1).toInt(), 2, 10, QLatin1Char('0'))
        .arg(m.captured(2).toInt(), 2, 10, QLatin1Char('0'))
        .arg(m.captured(3).toInt(), 3, 10, QLatin1Char('0'));
}

bool IsVersionPairValid(uint32_t neg, uint32_t pos) { return pairIn(neg, pos, kPairsBefore7234); }
bool IsVersionPairValid2(uint32_t neg, uint32_t pos) { return pairIn(neg, pos, kPairsFrom7234); }
bool IsVersionPairValid3(uint32_t neg, uint32_t pos) { return pairIn(neg, pos, kPairsFrom7234BurnIn); }

QString MappingSummaryLine(const Form6& f)
{
    // 5161h and 5511h are held as raw hundredths, so 1234 prints as 12.340. StdDevNeg and
    // StdDevPos are finished figures from MapStdDevFigure and go in undivided.
    const QString pic = QStringLiteral("#0.000");
    return QStringLiteral("' Mapping TestMode 27: Quad0 Map ") + vb::Format(f.Value5161 / 100.0, pic) +
           QStringLiteral(", Sync0 Map ") + vb::Format(f.Value5511 / 100.0, pic) + QStringLiteral(", StdDev Neg ") +
           vb::Format(f.StdDevNeg, pic) + QStringLiteral(", StdDev Pos ") + vb::Format(f.StdDevPos, pic);
}

// --- the window --------------------------------------------------------------------------------------

Form6::Form6(Vantor& app) : VForm(app, 6, QStringLiteral("DS301, Error Reg, Node Guard, Heartbeat, Test"))
{
    // The contents scroll inside the window, so the window takes the width its unit type gives it.
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* scroll = scroll_ = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    outer->addWidget(scroll);
    auto* content = new QWidget(scroll);
    scroll->setWidget(content);
    auto* top = new QVBoxLayout(content);

    auto* ident = new QWidget(content);
    auto* ig = new QGridLayout(ident);
    Text1008h_DeviceName = IdentityBox(ig, ident, 0, "Text1008h_DeviceName", "Device_Name", "Idx1008h.0");
    Text1009h_HdwVerion = IdentityBox(ig, ident, 1, "Text1009h_HdwVerion", "Hardware_Version", "Idx1009h.0");
    Text100A_SoftVerion = IdentityBox(ig, ident, 2, "Text100A_SoftVerion", "Software_Version", "Idx100Ah.0");
    top->addWidget(ident);

    auto* body = new QHBoxLayout();
    top->addLayout(body);
    auto* gridHolder = new QWidget(content);
    GridOptions o;
    o.subIndex = SubIndexForm::OneDecimal;
    o.colourStep = true;
    grid = new IndexGrid(app, kForm6Rows, o, gridHolder);
    body->addWidget(gridHolder);

    // Section captions as headings over the first row of their section.
    for (const Section& s : kSections) grid->addHeading(s.row, new QLabel(QString::fromLatin1(s.caption), gridHolder));
    Label13 = new QLabel(QStringLiteral("Timken Mapping"), gridHolder);
    Label13->setObjectName(QStringLiteral("Label13"));
    // 5160h starts the ZRK rows, so this heading is kept in a member for Form_Activate to show or
    // hide along with them.
    grid->addHeading(kRow5160, Label13);
    grid->pairCaptions();
    // the supported modes are many names: their caption wraps them onto lines under one another
    grid->LabelOfIdx[kRow6502]->setWordWrap(true);

    auto* side = new QWidget(content);
    auto* sv = new QVBoxLayout(side);
    body->addWidget(side);
    auto* note = new QLabel(QStringLiteral("Node/Life Guarding  OR  Heartbeat Producer, but not both can be active at "
                                           "the same time. Heartbeat has priority."),
                            side);
    note->setWordWrap(true);
    sv->addWidget(note);

    Cmd6_Idx1003h_Clear = Button(side, "Cmd6_Idx1003h_Clear", "Clear Idx1003", "Write 0 to Idx1003h0 Clear");
    Cmd6_Idx5010_00_Test40Button = Button(side, "Cmd6_Idx5010_00_Test40", "Test   40", "Burn in");
    Cmd6_Clear = Button(side, "Cmd6_Clear", "Clear", "Clear the latched RED indication");
    Command1 = Button(side, "Command1", "Lattice Connection?", "Lattice To Renesas Connections");
    for (QPushButton* b : {Cmd6_Idx1003h_Clear, Cmd6_Idx5010_00_Test40Button, Cmd6_Clear, Command1}) sv->addWidget(b);
    connect(Cmd6_Idx1003h_Clear, &QPushButton::clicked, this, [this] { Cmd6_Idx1003h_Clear_Click(); });
    connect(Cmd6_Idx5010_00_Test40Button, &QPushButton::clicked, this, [this] { Cmd6_Idx5010_00_Test40(); });
    connect(Cmd6_Clear, &QPushButton::clicked, this, [this] { Cmd6_Clear_Click(); });
    connect(Command1, &QPushButton::clicked, this,
            [this] { ShowHelpTopic(this->app(), ds301help::LatticeConnection); });

    Cmd2HelpMap = Button(side, "Cmd2HelpMap", "? Map");
    struct HelpButton {
        const char* name;
        const char* caption;
        // Null marks an entry whose text is built at the click instead of taken from a fixed
        // topic.
        const HelpTopic* topic;
    };
    const HelpButton helps[] = {
        {"Cmd6Help", "? DS301", &ds301help::Ds301},
        {"Cmd6_Idx1018Help", "? Idx1018", &ds301help::Identity1018},
        {"Cmd6HelpErrorRegister1001h", "? Error Register", &ds301help::ErrorRegister1001},
        {"Cmd6HelpError", "? Error History", &ds301help::ErrorHistory},
        {"Cmd6HelpCobIdEmergencyObject1014h", "? COB-ID EMCY", &ds301help::CobIdEmergency1014},
        {"Cmd6HelpNodeGuard100Ch_100Dh", "? Node Guard", &ds301help::NodeGuard},
        {"Cmd7ErrorCodes", "? Error Codes", nullptr},
        {"Cmd6HelpMap2", "? Mapping", &ds301help::Map2},
        {"Cmd6Help_PvlMapValueDefinition", "? Pvl Map Value", &ds301help::PvlMapValue},
        {"Cmd6Help_Timken", "? Timken", &ds301help::Timken},
        {"Cmd6Help_TimkenMps160", "? Timken Mps160", &ds301help::TimkenMps160},
        {"Cmd7Help_TestMode_Idx5010h", "? TestMode", &ds301help::TestMode},
        {"Cmd7Help_TestMode_Idx5010h_Pt1", "? TestMode Pt1", &ds301help::TestModePt1},
        {"Cmd7Help_TestMode_Idx5010h_Pt2", "? TestMode Pt2", &ds301help::TestModePt2},
        {"Cmd7Help_TestMode_Idx5010h_Pt3", "? TestMode Pt3", &ds301help::TestModePt3},
    };
    for (const HelpButton& h : helps) {
        QPushButton* b = Button(side, h.name, h.caption);
        sv->addWidget(b);
        // The pointer is copied out because the array ends with the constructor while the slot
        // runs later; the topic it points at lives on.
        const HelpTopic* t = h.topic;
        if (t) {
            connect(b, &QPushButton::clicked, this, [this, t] { ShowHelpTopic(this->app(), *t); });
        } else {
            // The error code list depends on the unit type, so the type is looked up at the click
            // and not when the window is built.
            connect(b, &QPushButton::clicked, this, [this] {
                ShowHelp(this->app(), ds301help::ErrorCodesText(this->app().st.glbUnitType), 6000, 11400,
                         HelpLines::FitWidth);
            });
        }
    }
    sv->addWidget(Cmd2HelpMap);
    connect(Cmd2HelpMap, &QPushButton::clicked, this, [this] { ShowHelpTopic(this->app(), ds301help::ZrkMap); });
    sv->addStretch(1);

    grid->rowRead = [this](const GridRow& row, double value) { decodeRow(row, value); };
    // Needs the grid, the ZRK heading, the map button and the scroll area to exist, so it stays
    // last.
    Form_Activate();
}

void Form6::showEvent(QShowEvent* e)
{
    VForm::showEvent(e);
    // Run again at each showing, because the unit type may differ from the one the window was
    // built with.
    Form_Activate();
}

// Fits rows, heading, map button and width to the unit type. Only the first three letters are
// compared, so longer type names starting with ZRK count too.
void Form6::Form_Activate()
{
    const bool zrk = app().st.glbUnitType.left(3) == QStringLiteral("ZRK");
    for (int k = kRow5160; k <= kRowZrkLast; ++k) grid->setRowVisible(k, zrk);
    Label13->setVisible(zrk);
    Cmd2HelpMap->setVisible(zrk);
    SetWidthTwips(this, zrk ? kZrkWidthTwips : kOtherWidthTwips);
    // Must follow the preset width, which is a fixed value for the unit type and would undo the
    // widening if it came second.
    fitWidth();
}

void Form6::fitWidth()
{
    const QMargins m = layout()->contentsMargins();
    // The vertical scroll bar is counted whether or not it shows, so its appearance takes no width
    // from the content. The window is resized only when it is narrower than the need; where the
    // need exceeds the largest client size the resize stops there, and the scroll area has to
    // cover the rest.
    const int need = scroll_->widget()->minimumSizeHint().width() + scroll_->verticalScrollBar()->sizeHint().width() +
                     2 * scroll_->frameWidth() + m.left() + m.right();
    if (width() < need) resize(std::min(need, layoutkit::MaxClientSize(this).width()), height());
}

void Form6::Cmd6_Idx1003h_Clear_Click()
{
    // Only a writable count cell takes the request; the next pass writes it.
    grid->requestWrite(kRow1003Count, QStringLiteral("0"));
}

void Form6::Cmd6_Idx5010_00_Test40() { grid->requestWrite(kRow5010, QStringLiteral("40")); }

void Form6::Cmd6_Clear_Click()
{
    // Both SPI rows lose their red text at once: the read-compare row (red until the next pass
    // would tell) and the status row, whose red is latched. A caption is cut back to its own part
    // up to the "="; one without "=" has no decoded text and keeps its label.
    for (int k : {int(kRow5164Sub1), int(kRow5164Sub2)}) {
        SetForeColour(grid->TextOfIndex[k], colour::WindowText);
        QLabel* cap = grid->LabelOfIdx[k];
        const QString caption = cap->text();
        const int eq = caption.indexOf(u'=');
        if (eq >= 0) cap->setText(caption.left(eq + 1));
    }
}

void Form6::RefreshDs301Window()
{
    if (!isVisible()) return;
    Link& link = app().link;
    Text1008h_DeviceName->setText(link.SdoReadString(0x1008, 0, false));
    Text1009h_HdwVerion->setText(link.SdoReadString(0x1009, 0, false));
    // Read before the grid pass, because decodeRow uses this version to choose the list of valid
    // 5162h pairs.
    app().st.glbVersion = link.SdoReadString(0x100A, 0, false);
    Text100A_SoftVerion->setText(app().st.glbVersion);
    // the identity boxes and the decoded captions grow with their texts, and the window with them
    for (QLineEdit* box : {Text1008h_DeviceName, Text1009h_HdwVerion, Text100A_SoftVerion})
        layoutkit::FitValues(box, {box->text()});
    // Emptied so that 5164h.1 is compared only with a 5160h value read in the same pass, not with
    // one left over from an earlier turn.
    Value5160.reset();
    grid->pass();
    fitWidth();
    // The line is traced after each pass while mode 27 stays, and already on the pass that finds a
    // change from 25 to 27. Arriving from another mode, say 0, gives nothing on the first pass and
    // the line on the next, when both values are 27. It has to follow the pass, which supplies its
    // figures.
    if ((Previous5010 == 27 || Previous5010 == 25) && Current5010 == 27) link.TraceText(1, MappingSummaryLine(*this));
}

void Form6::decodeRow(const GridRow& row, double value)
{
    const int k = row.k;
    QLabel* cap = grid->LabelOfIdx[k];
    QLineEdit* cell = grid->TextOfIndex[k];
    const QString ecnts = QStringLiteral(" Ecnts");
    switch (k) {
    case kRow1000:
        // The low 16 bits hold the profile number: 00020192h shows as "DspProfile 402".
        SetCaptionWithText(cap, QStringLiteral("DspProfile ") + vb::Format(U32(value) & 0xFFFF, QStringLiteral("0")));
        break;
    case kRow1003First: case kRow1003First + 1: case kRow1003First + 2: case kRow1003Last:
        SetCaptionWithText(cap, ErrorHistoryText(U32(value), app().st.glbUnitType));
        break;
    case kRow603F: SetCaptionWithText(cap, ErrorCodeText(U32(value))); break;
    case kRow6502: SetCaptionWithText(cap, SupportedModesText402(U32(value) & 0xFFFF)); break;
    case kRow5008Sub1: app().st.Value5008Sub1 = value; break;
    case kRow5008Sub2: app().st.BootVersion = value; break;
    case kRow5010:
        // Other values leave the kind as it was: after 24, a change to 27 still counts as 24 in
        // the 5162h check until a 4 or 6 is read.
        if (value == 4 || value == 6) TestModeKind = 4;
        else if (value == 24 || value == 26) TestModeKind = 24;
        // The old value moves over before the new one lands. In the reverse order both would be
        // equal, and a change of mode could no longer be told from a steady one.
        Previous5010 = Current5010;
        Current5010 = value;
        break;
    case kRow5161:
        Value5161 = value;
        // The raw value is in hundredths: 1234 shows as "12.34 Ecnts".
        SetCaptionWithText(cap, vb::Format(value / 100.0, QStringLiteral("##0.00")) + ecnts);
        break;
    case kRow5165: SetCaptionWithText(cap, vb::Format(value / 100.0, QStringLiteral("##0.00")) + ecnts); break;
    // Kept raw, because MapStdDevFigure does the division by 100 itself when the 551Ch rows are
    // decoded.
    case kRow5511: Value5511 = value; break;
    case kRow5160:
        Value5160 = value;
        // The encoder side counts 0..159: a value of 160 or more is out of the map.
        SetForeColour(cell, value >= 160 ? colour::LightRed : colour::WindowText);
        break;
    // Stored only; the colour of both cells is decided together once sub-index 2 has come, since
    // neither value is right or wrong alone.
    case kRow5162Sub1: Value5162Sub1 = value; break;
    case kRow5162Sub2: {
        Value5162Sub2 = value;
        const uint32_t neg = U32(Value5162Sub1), pos = U32(Value5162Sub2);
        bool valid;
        // Both sides are padded first, and V7.23.4 itself belongs to the newer group. FFh with 7Fh
        // is thus accepted from that version on, but turns both cells red below it or while
        // TestModeKind is 24.
        if (FormatVersionText(app().st.glbVersion) >= FormatVersionText(QStringLiteral("V7.23.4")))
            valid = TestModeKind == 24 ? IsVersionPairValid3(neg, pos) : IsVersionPairValid2(neg, pos);
        else
            valid = IsVersionPairValid(neg, pos);
        const uint32_t c = valid ? colour::WindowText : colour::LightRed;
        SetForeColour(grid->TextOfIndex[kRow5162Sub1], c);
        SetForeColour(cell, c);
        break;
    }
    case kRow5164Sub1:
        // A unit without the encoder side (no 5160h read in this pass) has nothing to compare.
        SetForeColour(cell, !Value5160 || value == *Value5160 ? colour::WindowText : colour::LightRed);
        break;
    case kRow5164Sub2: {
        // Latched: a good status leaves the red text until the user clears it.
        const uint32_t v = U32(value);
        // Bits 2 to 5 must be set and bit 6 clear; bits 0 and 1 are ignored, so 3Ch and 3Fh both
        // pass, while 38h and 7Ch are a Spi Error. Bit 7 is looked at only after this test passes:
        // BCh gives Mag Strength Err, but FCh is still a Spi Error.
        if ((v & 0x7C) != 0x3C) {
            SetForeColour(cell, colour::LightRed);
            SetCaptionWithText(cap, QStringLiteral("Spi Error"));
        } else if (v & 0x80) {
            SetForeColour(cell, colour::LightRed);
            SetCaptionWithText(cap, QStringLiteral("Mag Strength Err"));
        }
        break;
    }
    case kRow551CSub1: case kRow551CSub2: {
        const double figure = MapStdDevFigure(value, Value5511);
        (k == kRow551CSub1 ? StdDevNeg : StdDevPos) = figure;
        SetCaptionWithText(cap, vb::Format(figure, QStringLiteral("###0.000")) + ecnts);
        break;
    }
    default: break;
    }
}
