/*
 * Shows a block of drive registers as a grid and turns some of the readings into captions, status
 * labels and a lead/lag computation. A refresh runs one grid pass while the window is visible; for
 * a row, the pass calls rowAction between write and read, and decode with the value read. Rows
 * 2018h, 2063h, 2069h and 206Eh work on the same lead/lag state ll_, so a result shown by one row
 * can rest on what another stored. Button requests to update or clear the lead/lag are served
 * inside the pass, not at the click.
 */
#include "windows/hardware/form21.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include "app/colours.h"
#include "app/controls.h"
#include "app/decode.h"
#include "app/registers.h"
#include "app/vantor.h"
#include "link/format.h"
#include "link/textconv.h"
#include "windows/hardware/hybriddecode.h"
#include "windows/hardware/leadlag.h"
#include "windows/hardware/registerpanel.h"

namespace {

// rowAction and the clear-fault button find their rows by number through the kRow constants, so
// inserting or moving a row here means checking those. decode goes by register index and is not
// affected by a move. The last two values, given for 205Eh and 205Dh alone, attach a list of bits
// to the row.
const GridRowDef kForm21Rows[] = {
    {"2004h", "U1", "h CURRUNAS", "RWR"},
    {"2005h", "U1", "h CURREDR", "RWR"},
    {"2006h", "U2", "d CURDLY", "RWR"},
    {"2042h", "U1", "h AS_IOF = ", "RWR"},
    {"2043h", "U1", "h AS_MSELR = ", "RWR"},
    {"2044h", "U1", "h AS_STAT<0> = ", "RWR"},
    {"2045h", "U1", "h SP_CTL  [. . . Clr_Flt; . . . .]", "RWR"},
    {"2000h", "U1", "h AS_PWMMSK", "RWR"},
    {"2001h", "U1", "h AS_PWMPER", "RWR"},
    {"2002h", "U1", "h AS_PWMSFRQ", "RWR"},
    {"2003h", "U1", "h AS_PWMCTL = ", "RWR"},
    {"2008h", "U4", "h AS_VELLOW = ", "RWR"},
    {"200Ch", "U4", "h AS_VELHI = ", "RWR"},
    {"2010h", "U4", "h AS_VELDEC = ", "RWR"},
    {"2014h", "U4", "h AS_VELACC = ", "RWR"},
    {"2018h", "S4", "d MTR_LL", "RWR"},
    {"201Ch", "U4", "h AS_VELTVEL = ", "RWR"},
    {"2020h", "U1", "h AS_VELVGCTL", "RWR"},
    {"2021h", "U1", "h AS_VELSTB", "RWR"},
    {"2022h", "U2", "d VELMSDT", "RWR"},
    {"20FFh", "U1", "h HW_VER", "RWR"},
    {"2023h", "U1", "h AS_VELIFLG", "RWR"},
    {"2025h", "U1", "h AS_VELMSK", "RWR"},
    {"203Ch", "U1", "h AS_SCIO", "RWR"},
    {"203Dh", "U1", "h AS_SCSW", "RWR"},
    {"204Fh", "S4", "d ASPLDLG   [LeadLag Value (uSteps)]", "RWR"},
    {"2053h", "U4", "d ASPLGLMT", "RWR"},
    {"2057h", "U4", "d ASPLDLMT", "RWR"},
    {"205Bh", "U2", "d ASMUFRQ = ", "RWR"},
    {"205Fh", "U1", "h ASTRQCUR", "RWR"},
    {"2060h", "U1", "h ASCALCUR", "RWR"},
    {"2061h", "U2", "d ASCALTM = ", "RWR"},
    {"2063h", "U1", "h ASCAL = ", "RWR"},
    {"2064h", "U2", "d ASLRTIME = ", "RWR"},
    {"2066h", "U1", "h ASSTAT = ", "RWR"},
    {"2067h", "U1", "h ASIFLG", "RWR"},
    {"2068h", "U1", "h ASIMSK", "RWR"},
    {"205Eh", "U1", "h ASSET =  ", "RWR", "0", kAsSetBits},
    {"205Dh", "U1", "h ASMISC = ", "RWR", "0", kAsMiscBits},
    {"203Ah", "U1", "h FLT_FLG = ", "RWR"},
    {"203Bh", "U1", "h FLT_MSK", "RWR"},
    {"2069h", "U1", "d STA_TBL", "ROR"},
    {"206Ah", "S2", "d ASCALMOV", "RWR"},
    {"206Eh", "U1", "d ENCMAP", "RWR"},
};

// The encoder map is written at 206Ch and read at 206Eh.
const RegisterWriteAt kWriteAt[] = {{0x206E, 0x206C}};

// These repeat the indexes of two grid rows, because the row actions write to the registers
// directly instead of through the grid's cells.
constexpr uint32_t kHybridAsMisc = 0x205D, kHybridAsVelStb = 0x2021;
constexpr uint32_t kVelocityStrobe = 0x01;

// Status labels of this window alone (the others are the step logic's shared looks).
constexpr StatusBit kCalFailedStatus = {0x40, {"Cal Not Failed", colour::LightGreen}, {"Cal Failed!", colour::LightRed}};

// The computation's captions that name no box of their own (the others stand beside their boxes).
const char* const kHybridCaptions[] = {
    "Locked Rotor Logic", "Pwm's", "Lead Lag ", "Misc", "----------> /25600 -->", "---- x25600 <---", "1 / 12.8",
    "uSteps", "EncCnts",
};

} // namespace

// The grid is made first and the panel second, and the caption fitting comes after both because it
// reads the grid's labels.
Form21::Form21(Vantor& app, LeadLagState& leadLag) : VForm(app, 21, QStringLiteral("Hybrid Registers")), ll_(leadLag)
{
    auto* top = new QHBoxLayout(this);
    RegisterRowOptions r;
    r.object = regwin::kDataSpaceWindow;
    r.writeAt = kWriteAt;
    // The decode callback uses labels and boxes that are created further down, so no pass may run
    // before the constructor has finished.
    grid = AddRegisterGrid(
        *this, top, kForm21Rows, r, [this](const GridRow& row) { rowAction(row); },
        [this](const GridRow& row, double v) { decode(row, v); });

    const RegisterPanel p(this);
    // Of the three buttons, this constructor connects only the clear-fault one; leadLagRequests
    // hands the other two to ServeLeadLagRequests during a pass.
    const LeadLagButtons b = AddLeadLagButtons(p, "Wr Clear Fault (Clr_Flt bit)", "Update is Off");
    CmdClearFault_SpCtl = b.clearFault;
    CmdUpdateLeadLag = b.update;
    CmdClearLeadLag = b.clear;
    // Status labels in two columns, each with the bit it shows beside it where it has one.
    LabelBridgeStatus = p.label("BridgeOn/Off", 1, 1);
    LabelPlenorFault = p.label("Fault", 1, 3);
    LabelOnFullStep = p.label("AtZero", 2, 1);
    LabelOnEncoderIndex = p.label("EncIdx", 2, 3);
    LabelPlenorCalibrationFailed = p.label("Cal Fail/Pass*?", 3, 1);
    LabelCalDone = p.label("Cal Done/Fail*?", 3, 3);
    LabelLockedRotorStatus = p.label("Locked Rotor Timeout", 4, 1);
    LabelLagLimit = p.label("Ph_Lag_Lmt", 4, 3);
    LabelLeadLimit = p.label("Ph_Lead_Lmt", 5, 1);
    p.quadrants(LabelCommutationQuad, 6);
    // The starting text is an operand, not just a placeholder: each decode of 2018h passes
    // whatever this box holds to LeadLagMeasured.
    TextCalibrtionValue = p.box("58.80", 7, 1);
    TextAs2018_MotorLeadLagEncoderCnts = p.box("", 8, 1);
    TextMps160[0] = p.box("", 9, 1);
    TextMps160[1] = p.box("", 9, 3);
    TextQuadrantCommutation = p.box("", 10, 1);
    TextCommutatingAt = p.box("", 10, 3);
    TextRotor_uSteps = p.box("", 11, 1);
    TextRotorMinusStator_uSteps = p.box("", 11, 3);
    Text_MTR_LL_Ideal_Ecnts = p.box("", 12, 1);
    Text_MTR_LL_Ideal_Reg = p.box("", 12, 3);
    TextSyncError = p.box("0000", 13, 1);
    // This copies the widget pointers, so it has to stay below the lines that create them. The bit
    // names must agree with the masks used in decode; bit6, for example, is the 40h of
    // kCalFailedStatus.
    const std::pair<QWidget*, const char*> named[] = {
        {LabelPlenorFault, "bit0"},
        {LabelOnFullStep, "bit1"},
        {LabelOnEncoderIndex, "bit3"},
        {LabelPlenorCalibrationFailed, "bit6"},
        {LabelCalDone, "bit7"},
        {TextCalibrtionValue, "Cal Value Quad0@Zero"},
        {TextAs2018_MotorLeadLagEncoderCnts, "Actual MTR_LL"},
        {TextMps160[0], "Mps160"},
        {TextMps160[1], "d Mod80"},
        {TextQuadrantCommutation, "Quad"},
        {TextCommutatingAt, "Stator Commutation"},
        {TextRotor_uSteps, "Rotor Position"},
        {TextRotorMinusStator_uSteps, "Rotor - Stator"},
        {Text_MTR_LL_Ideal_Ecnts, "Ideal MTR_LL"},
        {Text_MTR_LL_Ideal_Reg, "LL_Cnts"},
        {TextSyncError, "Sync Delta"},
    };
    p.name(named);
    p.captions(kHybridCaptions, 14, 4);
    p.finish();
    // Builds the caption a value would give without touching the label, from the same
    // HybridRegisterText that decode uses, so the fitting sees the texts that will be shown. A
    // register without a text gives an empty string.
    FitDecodedCaptions(*grid, [this](const GridRow& row, uint32_t v) {
        const std::optional<QString> text = HybridRegisterText(row.index, v);
        return text ? CaptionWithText(grid->LabelOfIdx[row.k]->text(), *text) : QString();
    });
    top->addWidget(p.widget(), 1);

    connect(CmdClearFault_SpCtl, &QPushButton::clicked, this, [this] { CmdClearFault_SpCtl_Click(); });
}

void Form21::RefreshHybridRegistersWindow()
{
    // A hidden window starts no pass here, which also means no velocity strobe and no serving of
    // lead/lag requests from this refresh.
    if (!isVisible()) return;
    grid->pass();
}

// --- buttons ---------------------------------------------------------------------------------------

void Form21::CmdClearFault_SpCtl_Click()
{
    // Bit 4 into the number the cell shows, in the row's own display base; a cell that shows no
    // number stays held until Enter is pressed in it.
    grid->requestSetBits(kRowSpCtl, kClearFault);
}

// --- the pass's row actions, between a row's write and read ------------------------------------------

void Form21::rowAction(const GridRow& row)
{
    // Other rows need nothing between their write and their read.
    if (row.k == kRowVelStb) velocityStrobe();
    else if (row.k == kRowAsMisc) leadLagRequests();
}

void Form21::velocityStrobe()
{
    // Bit 0 of AS_VELSTB on every pass, before the velocity rows are read.
    RegisterWindow(app(), regwin::kDataSpaceWindow).setBits(kHybridAsVelStb, kVelocityStrobe);
}

void Form21::leadLagRequests()
{
    // The update strobes, the clear clears.
    ServeLeadLagRequests(app(), RegisterWindow(app(), regwin::kDataSpaceWindow), kHybridAsMisc, CmdUpdateLeadLag,
                         kLeadLagStrobe, CmdClearLeadLag);
}

// --- decoders ----------------------------------------------------------------------------------------

void Form21::decode(const GridRow& row, double value)
{
    // The step through int64_t matters for the signed rows: converting a negative double straight
    // to uint32_t is undefined, while this way -5 becomes FFFFFFFBh. Any fraction is dropped.
    const uint32_t v = static_cast<uint32_t>(static_cast<int64_t>(value));
    // Rows without a decoded text keep their caption as it is.
    if (const std::optional<QString> text = HybridRegisterText(row.index, v))
        SetCaptionWithText(grid->LabelOfIdx[row.k], *text);

    switch (row.index) {
    case 0x2003: ShowStatus(LabelBridgeStatus, v, steplook::kBridge); break;
    case 0x2044:
        ShowStatus(LabelPlenorFault, v, steplook::kPlenorFault);
        ShowStatus(LabelOnFullStep, v, steplook::kOnFullStep);
        ShowStatus(LabelOnEncoderIndex, v, steplook::kOnIndex);
        break;
    // One value feeds two results: bit 6 sets the calibration label, and the whole value goes to
    // the commutation decoder. LabelOnFullStep is passed in here as well as being set by 2044h, so
    // these two rows share that label.
    case 0x2063: {
        ShowStatus(LabelPlenorCalibrationFailed, v, kCalFailedStatus);
        DecodeCommutation(ll_, v, LabelCommutationQuad, LabelOnFullStep);
        break;
    }
    case 0x2066:
        ShowStatus(LabelCalDone, v, steplook::kCalDone);
        ShowStatus(LabelLockedRotorStatus, v, steplook::kLockedRotor);
        ShowStatus(LabelLagLimit, v, steplook::kLagLimit);
        ShowStatus(LabelLeadLimit, v, steplook::kLeadLimit);
        break;
    // The measurement goes into ll_ first and is then shown from there, so the two calls must keep
    // this order.
    case 0x2018: {
        LeadLagMeasured(ll_, v, TextCalibrtionValue->text());
        ShowMeasuredLeadLag(ll_, TextAs2018_MotorLeadLagEncoderCnts, TextMps160);
        break;
    }
    // The boxes are matched by position, so their order in the braces decides which result appears
    // where. Unlike 2018h, this row passes on the reading itself and not its 32-bit form.
    case 0x2069: {
        ShowStator(ll_, LeadLagStator(ll_, value),
                   {TextQuadrantCommutation, TextCommutatingAt, TextRotor_uSteps, TextRotorMinusStator_uSteps,
                    Text_MTR_LL_Ideal_Ecnts, Text_MTR_LL_Ideal_Reg, TextSyncError});
        break;
    }
    // Nothing is displayed here; the reading goes to the lead/lag state for the other rows to use.
    case 0x206E:
        DecodeEncoderMap(ll_, value);
        break;
    default: break;
    }
}
