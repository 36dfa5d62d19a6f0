/*
 * Shows the FPGA's registers as a grid of cells beside a panel of labels and boxes worked out from
 * them. A refresh reads the calibration value and then runs one pass over the grid. During the
 * pass rowAction can serve a lead/lag button between a row's write and its read, and decode turns
 * the value read into caption text, status labels and the numbers of the commutation check. Later
 * rows build on earlier ones through MicrostepsPerStep, RdPolarityInverted, bridgeOn_ and the
 * LeadLagState held by reference, so the row order is part of the calculation.
 */
#include "windows/hardware/form26.h"

#include <cmath>

#include <QGridLayout>
#include <QHBoxLayout>

#include "app/colours.h"
#include "app/controls.h"
#include "app/decode.h"
#include "app/help.h"
#include "app/registers.h"
#include "app/vantor.h"
#include "link/format.h"
#include "link/link.h"
#include "link/textconv.h"
#include "link/valuehelpers.h"
#include "windows/hardware/hybriddecode.h"
#include "windows/hardware/leadlag.h"
#include "windows/hardware/registerpanel.h"

namespace {

// The kRow constants of the class are positions in this table, so a row inserted or moved shifts
// them. The order matters too: MSEL stands before AS_MTRLL, and PWMCTL and STEP_IO stand before
// SINCOS_IDX, because the later rows use what the earlier ones stored. Address 3Ah appears twice,
// once as a single byte and in the last row as two bytes that take in 3Bh as well.
const GridRowDef kForm26Rows[] = {
    {"00h", "U1", "h CURRUNAS", "RWR"},
    {"01h", "U1", "h CURREDR", "RWR"},
    {"02h", "U2", "d CURDLY", "RWR"},
    {"30h", "U1", "h IOFx = ", "RWR"},
    {"31h", "U1", "h MSEL = ", "RWR"},
    {"32h", "U1", "h ALT_STAT<0> = ", "RWR"},
    {"33h", "U1", "h SP_CTLx  [. . . Clr_Flt; . . . .]", "RWR"},
    {"80h", "U1", "h PWMMSK", "RWR"},
    {"81h", "U1", "h PWMPER", "RWR"},
    {"82h", "U1", "h PWMSFRQ", "RWR"},
    {"83h", "U1", "h PWMCTL = ", "RWR"},
    {"90h", "U4", "h VELLOW = ", "RWR"},
    {"94h", "U4", "h VELHI = ", "RWR"},
    {"98h", "U4", "h VELDEC = ", "RWR"},
    {"9Ch", "U4", "h VELACC = ", "RWR"},
    {"20h", "S4", "d AS_MTRLL", "RWR"},
    {"A0h", "U4", "h VELCVEL = ", "RWR"},
    {"A4h", "U1", "h VELVGCTL", "RWR"},
    {"A5h", "U1", "h VELSTB", "RWR"},
    {"A6h", "U2", "d VELMSDT", "RWR"},
    {"FFh", "U1", "h HD_VER", "RWR"},
    {"3Ah", "U1", "d ENCMAPZC", "RWR"},
    {"3Bh", "U1", "d QUADMAPZC", "RWR"},
    {"36h", "U1", "h STEP_IO = ", "RWR"},
    {"37h", "U1", "d TS = ", "RWR"},
    {"10h", "S4", "d ASPLDLG   [LeadLag Value (uSteps)]", "RWR"},
    {"14h", "U4", "d ASPLGLMT", "RWR"},
    {"18h", "U4", "d ASPLDLMT", "RWR"},
    {"1Ch", "U2", "d ASMUFRQ = ", "RWR"},
    {"04h", "U1", "h ASTRQCUR", "RWR"},
    {"39h", "U1", "d TRIP_WTH = ", "RWR"},
    {"38h", "U1", "h ENCIO = ", "RWR"},
    {"2Ah", "U1", "h ASCAL = ", "RWR"},
    {"26h", "U2", "d ASLRTIME = ", "RWR"},
    {"2Bh", "U1", "h ASSTAT = ", "RWR"},
    {"2Ch", "U1", "h ASIFLG", "RWR"},
    {"2Dh", "U1", "h ASIMSK", "RWR"},
    {"29h", "U1", "h ASSET =  ", "RWR", "0", kAsSetBits},
    {"28h", "U1", "h ASMISC = ", "RWR", "0", kAsMiscBits},
    {"34h", "U1", "h FLT_FLG = ", "RWR"},
    {"35h", "U1", "h FLT_MSK", "RWR"},
    {"24h", "U1", "d SINCOS_IDX", "ROR"},
    {"1Eh", "S2", "d AS_CALMOV", "RWR"},
    {"3Ch", "U1", "d ENCMAPx", "RWR"},
    {"3Ah", "U2", "h QuadAndMapZc", "RWR"},
};

// These two rows are recognised by register address rather than by position, because the same
// number is then mapped to the address the request is sent to.
constexpr uint32_t kLatticeAsMisc = 0x28, kLatticeAsCal = 0x2A;
constexpr uint32_t kLeadLagUpdate = 0x04;
// The calibration object holds hundredths of a count: a reading of 7884 is shown as 78.84.
constexpr uint32_t kCalibrationObject = 0x5161, kMapStatusObject = 0x5166, kMapDeltaObject = 0x5167;
constexpr uint32_t kRunCurrentObject = 0x2204;

// Status labels of this window alone (the others are the step logic's shared looks).
constexpr StatusBit kHoldCur = {0x04, {"Run Cur", colour::LightGreen}, {"Hold Cur", colour::LightGrey}};
constexpr StatusBit kLatticeVgIdle = {0x10, {"Vg Running", colour::LightGreen}, {"Vg Idle", colour::LightGrey}};
constexpr StatusLook kBoost = {"BOOST", colour::LightRed};
constexpr StatusLook kRun = {"RUN", colour::LightGreen};

const HelpLine kTimkenMappingLines[] = {
    "Timken Mapping Notes: ",
    "=============================================================",
    "    Timken Mapping Represents the Timken Modulo160 (0<-->159)",
    "  at the point of commutation between quatrant 0 and 2.",
    "  Specifically Quadrant=0, SINCOS_IDX=0",
    "",
    "  Note because 80 EncCnts, for one revolutions,",
    "  a value of 12.34 may also be represented as 92.34",
    "    ie. 12.34+80 = 92.34",
    "  and a value of 98.76 may also be represented as 18.76",
    "    ie. 98.76-80 = 18.76",
};
constexpr HelpTopic kTimkenMapping = MakeHelpTopic(kTimkenMappingLines, 6990, 3195, HelpLines::AsGiven);

// The computation's captions that name no box of their own (the others stand beside their boxes).
const char* const kLatticeCaptions[] = {"uSteps", "EncCnts", "Map Zc"};

// Map zero-cross folding: into the window of 80 counts about 78.84, the calibration's usual value.
constexpr double kMapZcHigh = 113.84, kMapZcLow = 43.84;

} // namespace

// Example: 0x0105 is quadrant 1 with count 5, so 5 + 20 = 25, which lies below 43.84 and is raised
// to 105.
double MapZeroCross(uint32_t v)
{
    const uint32_t quad = (v & 0xFF00) >> 8;
    double w = v & 0xFF;
    // Quadrant 2 is the reference and takes no shift; a high byte above 3 is treated the same way.
    switch (quad) {
    case 0: w -= 20; break;
    case 1: w += 20; break;
    case 3: w += 40; break;
    default: break;
    }
    // The limit of two folds bounds the work but does not promise a result inside the limits:
    // 0x03FF gives 255 + 40 = 295, then 215, then 135, and stays there.
    for (int i = 0; i < 2 && w > kMapZcHigh; ++i) w -= 80;
    for (int i = 0; i < 2 && w < kMapZcLow; ++i) w += 80;
    return w;
}

// The lead/lag state is kept as a reference, so the object passed in must outlive this window.
Form26::Form26(Vantor& app, LeadLagState& leadLag)
    : VForm(app, 26, QStringLiteral("Lattice Registers")), ll_(leadLag)
{
    auto* top = new QHBoxLayout(this);
    RegisterRowOptions r;
    r.object = regwin::kMemoryWindow;
    r.map = RegisterMap::LatticeBase;
    r.wholeTransfer = true;
    // The two callbacks are handed over before the panel exists, yet decode writes to the panel's
    // labels and boxes. No pass may therefore run until the constructor has finished.
    grid = AddRegisterGrid(
        *this, top, kForm26Rows, r, [this](const GridRow& row) { rowAction(row); },
        [this](const GridRow& row, double v) { decode(row, v); });

    const RegisterPanel p(this);
    // The constructor connects just the clear-fault button of these three. The update and clear
    // buttons are handed to ServeLeadLagRequests during a pass, so their requests are tied to the
    // ASCAL and ASMISC rows.
    const LeadLagButtons b = AddLeadLagButtons(p, "Wr Clear Fault (Clr_Flt bit4)", "Update is On");
    CmdClearFault_SpCtl = b.clearFault;
    CmdUpdateLeadLag = b.update;
    CmdClearLeadLag = b.clear;
    Cmd26Help1 = new QPushButton(QStringLiteral("?"), p.widget());
    NarrowToText(Cmd26Help1);
    p.layout()->addWidget(Cmd26Help1, 0, 4);
    LabelHoldRunBoost = p.label("Boost", 1, 0);
    LabelPlenorFault = p.label("Fault", 1, 1);
    LabelOnFullStep = p.label("AtZero", 1, 2);
    LabelHoldCur = p.label("Cur?", 1, 3);
    LabelOnEncoderIndex = p.label("EncIdx", 1, 4);
    LabelVgIdle = p.label("VgIdle?", 2, 0);
    LabelPlenorCalibrationFailed = p.label("Cal Done/Fail*?", 2, 1);
    LabelLockedRotorStatus = p.label("Locked Rotor Timeout", 2, 2);
    LabelLagLimit = p.label("Ph_Lag_Lmt", 2, 3);
    LabelLeadLimit = p.label("Ph_Lead_Lmt", 2, 4);
    LabelBridgeStatus = p.label("BridgeOn/Off", 3, 0);
    p.quadrants(LabelCommutationQuad, 4);
    LabelMtrllPolarity = p.label("<bit 3> MTR_LL Polarity x(1)", 5, 0);
    LabelRdPolarity = p.label("<bit 4,3> Rd=0, x(1)", 5, 2);
    TextCalibrtionValue = p.box("", 6, 1);
    Text26_MapStatus = p.box("", 6, 3);
    Text26_MapDeltaEst = p.box("", 7, 1);
    Text26_StatsL = p.box("", 7, 3);
    Text26_StatsH = p.box("", 7, 4);
    TextAs2018_MotorLeadLagEncoderCnts = p.box("", 8, 1);
    TextMtrLL_Avg = p.box("", 8, 3);
    TextMps160[0] = p.box("", 9, 1);
    TextMps160[1] = p.box("", 9, 3);
    TextQuadrantCommutation = p.box("", 10, 1);
    TextCommutatingAt = p.box("", 10, 3);
    TextRotor_uSteps = p.box("", 11, 1);
    TextRotorMinusStator_uSteps = p.box("", 11, 3);
    Lbl26_StatorMinusRotor = p.label("uSteps = ", 11, 4);
    Text_MTR_LL_Ideal_Ecnts = p.box("", 12, 1);
    Text_MTR_LL_Ideal_Reg = p.box("", 12, 3);
    TextSyncError = p.box("", 13, 1);
    // The 25600 in the second label of each pair stands for 256 microsteps times 100. Those two
    // labels are rewritten whenever the measured lead/lag row is decoded; the first label of each
    // pair keeps its text.
    Label18[0] = p.label("1 / 12.8", 14, 0);
    Label18[1] = p.label("----------> /25600 -->", 14, 1);
    Label19[0] = p.label("=(n-CalValue) * 12.8", 14, 2);
    Label19[1] = p.label("---- x25600 <---", 14, 3);
    // The list copies the box pointers, so it has to come after the boxes have been created.
    const std::pair<QWidget*, const char*> named[] = {
        {TextCalibrtionValue, "Cal Value Quad0@Zero"},
        {Text26_MapStatus, "Map Status"},
        {Text26_MapDeltaEst, "Map Delta Est"},
        {Text26_StatsL, "Map Zc Avg"},
        {TextAs2018_MotorLeadLagEncoderCnts, "Actual MTR_LL"},
        {TextMtrLL_Avg, "Avg MTR_LL"},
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
    p.captions(kLatticeCaptions, 15, 5);
    p.finish();
    // Builds for a given value the same caption that decode would show, so that room can be
    // reserved beforehand. The choice between the two ways of joining the text must match decode,
    // or the space reserved would be for a different caption. A register without a text of its own
    // gives an empty string.
    FitDecodedCaptions(*grid, [this](const GridRow& row, uint32_t v) {
        const std::optional<QString> text = LatticeRegisterText(row.index, v);
        if (!text) return QString();
        const QString caption = grid->LabelOfIdx[row.k]->text();
        return LatticeTextAfterBlank(row.index) ? CaptionWithTextAfterBlank(caption, *text) : CaptionWithText(caption, *text);
    });
    top->addWidget(p.widget(), 1);

    connect(CmdClearFault_SpCtl, &QPushButton::clicked, this, [this] { CmdClearFault_SpCtl_Click(); });
    connect(Cmd26Help1, &QPushButton::clicked, this, [this] { Cmd26Help1_Click(); });
}

void Form26::RefreshLatticeRegistersWindow()
{
    // A hidden window returns before the first transfer, so it puts no load on the link and keeps
    // its old contents.
    if (!isVisible()) return;
    // Cleared first so that a pass in which PWMCTL is not decoded counts as bridge off and leaves
    // the check boxes uncoloured.
    bridgeOn_ = false;
    // The calibration value, before the first row.
    const double c = app().link.SdoReadIndex(kCalibrationObject, 0, false);
    // This box is more than a display: measuredLeadLag takes the calibration value back from its
    // text, so it has to be filled before the pass reaches AS_MTRLL.
    TextCalibrtionValue->setText(vb::Format(c / 100.0, QStringLiteral("###.00")));
    grid->pass();
}

// --- buttons ---------------------------------------------------------------------------------------

void Form26::CmdClearFault_SpCtl_Click()
{
    // Bit 4 into the number the cell shows, in the row's own display base; a cell that shows no
    // number stays held until Enter is pressed in it.
    grid->requestSetBits(kRowSpCtl, kClearFault);
}

void Form26::Cmd26Help1_Click() { ShowHelpTopic(app(), kTimkenMapping); }

// --- the lead/lag requests, between a row's write and read --------------------------------------------

void Form26::rowAction(const GridRow& row)
{
    if (row.index == kLatticeAsCal || row.index == kLatticeAsMisc) leadLagRequest(row.index);
}

void Form26::leadLagRequest(uint32_t reg)
{
    // ASCAL comes first in a pass, so "Update Once" is served there alone; the clear is served at
    // ASMISC.
    const bool misc = reg == kLatticeAsMisc;
    // The update bit belongs to ASCAL and the strobe bit to ASMISC, so the mask has to change with
    // the register. The null pointer at ASCAL keeps the clear button out of that call, leaving its
    // request for the ASMISC row later in the pass.
    ServeLeadLagRequests(app(), RegisterWindow(app(), regwin::kMemoryWindow),
                         MapRegister(RegisterMap::LatticeBase, reg), CmdUpdateLeadLag,
                         misc ? kLeadLagStrobe : kLeadLagUpdate, misc ? CmdClearLeadLag : nullptr);
}

// --- decoders ----------------------------------------------------------------------------------------

void Form26::decode(const GridRow& row, double value)
{
    // The step through a signed 64-bit integer keeps the bit pattern of negative readings: -1
    // becomes 0xFFFFFFFF. Converting a negative double straight to an unsigned type is undefined
    // in C++.
    const uint32_t v = static_cast<uint32_t>(static_cast<int64_t>(value));
    if (const std::optional<QString> text = LatticeRegisterText(row.index, v)) {
        if (LatticeTextAfterBlank(row.index)) SetCaptionWithTextAfterBlank(grid->LabelOfIdx[row.k], *text);
        else SetCaptionWithText(grid->LabelOfIdx[row.k], *text);
    }

    // Chosen by row position because the address alone would not do: 3Ah stands in two rows, and
    // just the two-byte one feeds the zero-cross statistics.
    switch (row.k) {
    case kRowCurRunAs: runCurrent(v); break;
    // The low five bits are the resolution code. The result is provisional, since measuredLeadLag
    // replaces it with the value LeadLagMicrosteps derives from it.
    case kRowMsel: MicrostepsPerStep = StepResolutionFromCode(static_cast<int32_t>(v & 0x1F)); break;
    case kRowAltStat:
        ShowStatus(LabelPlenorFault, v, steplook::kPlenorFault);
        ShowStatus(LabelOnFullStep, v, steplook::kOnFullStep);
        ShowStatus(LabelHoldCur, v, kHoldCur);
        ShowStatus(LabelOnEncoderIndex, v, steplook::kOnIndex);
        ShowStatus(LabelVgIdle, v, kLatticeVgIdle);
        break;
    case kRowPwmCtl:
        ShowStatus(LabelBridgeStatus, v, steplook::kBridge);
        // Kept for the SINCOS_IDX row further down, where stator colours its results by it.
        bridgeOn_ = (v & 0x01) != 0;
        break;
    case kRowMtrLl: measuredLeadLag(v); break;
    case kRowStepIo:
        // Both bits must be set to count as inverted: 0x18 does, while 0x10 or 0x08 alone does
        // not.
        RdPolarityInverted = (v & 0x18) == 0x18;
        LabelRdPolarity->setText(QString::fromLatin1(RdPolarityInverted ? "<bit 4,3> Rd=1, x(-1)" : "<bit 4,3> Rd=0, x(1)"));
        break;
    case kRowAsCal:
        // DecodeCommutation gets the register value first, because the polarity label below is
        // taken from the shared state and not from the register bits here. It is also given
        // LabelOnFullStep, which the ALT_STAT row has already set earlier in the pass.
        DecodeCommutation(ll_, v, LabelCommutationQuad, LabelOnFullStep);
        LabelMtrllPolarity->setText(QString::fromLatin1(ll_.MtrLLPolarityInverted ? "<bit 3> MTR_LL Polarity x(-1)"
                                                                                  : "<bit 3> MTR_LL Polarity x(1)"));
        break;
    case kRowAsStat:
        ShowStatus(LabelPlenorCalibrationFailed, v, steplook::kCalDone);
        ShowStatus(LabelLockedRotorStatus, v, steplook::kLockedRotor);
        ShowStatus(LabelLagLimit, v, steplook::kLagLimit);
        ShowStatus(LabelLeadLimit, v, steplook::kLeadLimit);
        break;
    // Passes the number as it was read, without the conversion to unsigned.
    case kRowSinCosIdx: stator(value); break;
    case kRowEncMap:
        DecodeEncoderMap(ll_, value);
        break;
    case kRowMapZc: mapZeroCross(v); break;
    default: break;
    }
}

void Form26::runCurrent(uint32_t v)
{
    // Above the run current's register value (2204h in percent) the FPGA is boosting. A run
    // current that cannot be read leaves the indicator as it was.
    const double t = app().link.SdoReadIndex(kRunCurrentObject, 0, false);
    if (!app().link.SdoReadOk) return;
    // Turns percent into register counts, cut to a whole number. At 50 percent, (21800 + 135) /
    // 256 = 85.68 gives 85, so a reading of 85 still shows RUN and 86 shows BOOST.
    const double threshold = vb::Fix((436.0 * t + 135.0) / 256.0);
    ShowStatus(LabelHoldRunBoost, v > threshold ? kBoost : kRun);
}

void Form26::mapZeroCross(uint32_t v)
{
    Link& link = app().link;
    const double s = link.SdoReadIndex(kMapStatusObject, 0, false);
    Text26_MapStatus->setText(HexFixed(static_cast<int64_t>(s), 2));
    const double d = link.SdoReadIndex(kMapDeltaObject, 0, true);
    Text26_MapDeltaEst->setText(vb::CStr(d));
    // The folded position goes into the ring, not the raw register value. Without the folding,
    // positions a whole 80 counts apart would pull the mean away from both.
    MapZcRing.push(MapZeroCross(v));
    Text26_StatsL->setText(vb::Format(MapZcRing.mean(), QStringLiteral("000.00")));
    Text26_StatsH->setText(QStringLiteral("000.00"));
}

void Form26::measuredLeadLag(uint32_t v)
{
    // The value actually used is stored back, so that stator later in the same pass works with the
    // same resolution as the measured lead/lag.
    const double mps = LeadLagMicrosteps(MicrostepsPerStep);
    MicrostepsPerStep = mps;
    // Must run before the display and the average below, which both take their numbers from the
    // shared state.
    LeadLagMeasured(ll_, v, TextCalibrtionValue->text(), mps);
    ShowMeasuredLeadLag(ll_, TextAs2018_MotorLeadLagEncoderCnts, TextMps160);
    // The conversion labels follow the resolution: 256 microsteps give 25600, and 16 would give
    // 1600.
    const QString scale = vb::CStr(mps * 100);
    Label18[1]->setText(QStringLiteral("----------> /") + scale + QStringLiteral(" -->"));
    Label19[1]->setText(QStringLiteral("---- x") + scale + QStringLiteral(" <---"));
    // The mean runs over the ring of 32 samples, so after a change of load or resolution it lags
    // behind the current value for a while.
    LeadLagRing.push(ll_.MotorLeadLagEncCnts);
    TextMtrLL_Avg->setText(vb::CStr(LeadLagRing.mean()));
}

void Form26::stator(double v)
{
    // MicrostepsPerStep as the pass left it: 0 after an MSEL code without microsteps unless the
    // measured lead/lag row replaced it in this pass.
    const SyncResult s = LeadLagStator(ll_, v, MicrostepsPerStep, RdPolarityInverted);
    ShowStator(ll_, s,
               {TextQuadrantCommutation, TextCommutatingAt, TextRotor_uSteps, TextRotorMinusStator_uSteps,
                Text_MTR_LL_Ideal_Ecnts, Text_MTR_LL_Ideal_Reg, TextSyncError});
    // The same difference as in the box beside it, converted from microsteps to encoder counts.
    Lbl26_StatorMinusRotor->setText(QStringLiteral("uSteps = ") +
                                    vb::Format(s.rotorMinusStator / kUstepsPerEncCount, QStringLiteral("##0.0")) +
                                    QStringLiteral(" Ecnts"));
    // Colours only while the bridge is on in this pass.
    if (!bridgeOn_) {
        // Returning to the plain background matters, because otherwise the colours of an earlier
        // pass with the bridge on would remain.
        SetBackColour(TextRotorMinusStator_uSteps, colour::WindowBackground);
        SetBackColour(TextSyncError, colour::WindowBackground);
        return;
    }
    // The limit is a fixed 128 microsteps in either direction and does not follow
    // MicrostepsPerStep. A difference of exactly 128 already shows red.
    SetBackColour(TextRotorMinusStator_uSteps,
                  std::abs(s.rotorMinusStator) < 128 ? colour::LightGreen : colour::LightRed);
    // The error is a floating-point result, so it is compared with a small tolerance rather than
    // with zero.
    SetBackColour(TextSyncError, std::abs(ll_.SyncErrorEncCnts) < 0.001 ? colour::LightGreen : colour::LightRed);
}
