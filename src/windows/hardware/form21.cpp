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

namespace {

const char* const kAsMiscBits = "Strobe LdLg, Mu_Actv, OpCur, ModeBit;  Start_Trq, Clr_LdLg, Stp_Mu, Use_Mufrq";
const char* const kAsSetBits = "AsEn,Bnds<1,0>,Mtress; EncRes<3..0> ";

const GridRowDef kRows[] = {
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

constexpr uint32_t kAsMisc = 0x205D, kAsVelStb = 0x2021;
constexpr uint32_t kLeadLagStrobe = 0x80, kLeadLagClear = 0x84, kVelocityStrobe = 0x01, kClearFault = 0x10;

// Status labels: register, label, look for the bit clear and set.
constexpr StatusBit kBridge = {0x01, {"Bridge is OFF", colour::LightRed}, {"Bridge is ON", colour::LightGreen}};
constexpr StatusBit kPlenorFault = {0x01, {"Plenor OK", colour::LightGreen}, {"Plenor Fault", colour::LightRed}};
constexpr StatusBit kOnFullStep = {0x02, {"OffStep", colour::LightGrey}, {"OnStep", colour::LightGreen}};
constexpr StatusBit kOnIndex = {0x08, {"OffIndexMark", colour::LightGrey}, {"OnIndexMark", colour::LightGreen}};
constexpr StatusBit kCalFailed = {0x40, {"Cal Not Failed", colour::LightGreen}, {"Cal Failed!", colour::LightRed}};
constexpr StatusBit kCalDone = {0x80, {"Cal Not Done!", colour::LightRed}, {"Cal Done", colour::LightGreen}};
constexpr StatusBit kLockedRotor = {0x08, {"No Locked Rotor", colour::LightGreen},
                                    {"Locked Rotor Timeout", colour::LightRed}};
constexpr StatusBit kLagLimit = {0x02, {"NoLag Limit", colour::LightGreen}, {"Lag Limit", colour::LightRed}};
constexpr StatusBit kLeadLimit = {0x01, {"NoLead Limit", colour::LightGreen}, {"Lead Limit", colour::LightRed}};

const char* const kStaticCaptions[] = {
    "Locked Rotor Logic", "Pwm's", "Lead Lag ", "Misc", "Actual MTR_LL", "Ideal MTR_LL", "----------> /25600 -->",
    "---- x25600 <---", "1 / 12.8", "Rotor Position", "Stator Commutation", "Quad", "Rotor - Stator", "uSteps",
    "EncCnts", "LL_Cnts", "Sync Delta", "Cal Value Quad0@Zero", "Mps160", "d Mod80",
};

QString Fixed3(double v) { return vb::Format(v, QStringLiteral("##0.000")); }

} // namespace

Form21::Form21(Vantor& app, LeadLagState& leadLag) : VForm(app, 21, QStringLiteral("Hybrid Registers")), ll_(leadLag)
{
    auto* top = new QHBoxLayout(this);
    auto* rows = new QWidget(this);
    GridOptions o;
    o.address = AddressForm::RegisterAddress;
    o.traceWrites = false;
    grid = new IndexGrid(app, kRows, o, rows);
    RegisterRowOptions r;
    r.object = regwin::kDataSpaceWindow;
    r.writeAt = kWriteAt;
    grid->setAccess(MakeRegisterRowAccess(app, r));
    grid->betweenWriteAndRead = [this](const GridRow& row) { rowAction(row); };
    grid->rowRead = [this](const GridRow& row, double v) { decode(row, v); };
    top->addWidget(rows);

    auto* panel = new QWidget(this);
    auto* g = new QGridLayout(panel);
    auto label = [&](const char* text, int row, int col) {
        auto* l = new QLabel(QString::fromLatin1(text), panel);
        l->setAutoFillBackground(true);
        g->addWidget(l, row, col);
        return l;
    };
    auto box = [&](const char* text, int row, int col) {
        auto* t = new QLineEdit(QString::fromLatin1(text), panel);
        t->setMaximumWidth(90);
        g->addWidget(t, row, col);
        return t;
    };
    CmdClearFault_SpCtl = new QPushButton(QStringLiteral("Wr Clear Fault (Clr_Flt bit)"), panel);
    CmdUpdateLeadLag = new QPushButton(QStringLiteral("Update is Off"), panel);
    CmdClearLeadLag = new QPushButton(QStringLiteral("Clear"), panel);
    CmdClearLeadLag->setToolTip(QStringLiteral("Clear LdLg = ASMISC | 0x04"));
    g->addWidget(CmdClearFault_SpCtl, 0, 0, 1, 2);
    g->addWidget(CmdUpdateLeadLag, 0, 2);
    g->addWidget(CmdClearLeadLag, 0, 3);
    LabelBridgeStatus = label("BridgeOn/Off", 1, 0);
    LabelPlenorFault = label("Fault", 1, 1);
    LabelOnFullStep = label("AtZero", 1, 2);
    LabelOnEncoderIndex = label("EncIdx", 1, 3);
    LabelPlenorCalibrationFailed = label("Cal Fail/Pass*?", 2, 0);
    LabelCalDone = label("Cal Done/Fail*?", 2, 1);
    LabelLockedRotorStatus = label("Locked Rotor Timeout", 2, 2);
    LabelLagLimit = label("Ph_Lag_Lmt", 2, 3);
    LabelLeadLimit = label("Ph_Lead_Lmt", 3, 0);
    const char* quads[] = {"0", "1", "2", "3", "?"};
    for (int q = 0; q < 5; ++q) LabelCommutationQuad[q] = label(quads[q], 4, q);
    TextCalibrtionValue = box("58.80", 5, 1);
    TextAs2018_MotorLeadLagEncoderCnts = box("", 6, 1);
    TextMps160[0] = box("", 7, 1);
    TextMps160[1] = box("", 7, 3);
    TextQuadrantCommutation = box("", 8, 1);
    TextCommutatingAt = box("", 8, 3);
    TextRotor_uSteps = box("", 9, 1);
    TextRotorMinusStator_uSteps = box("", 9, 3);
    Text_MTR_LL_Ideal_Ecnts = box("", 10, 1);
    Text_MTR_LL_Ideal_Reg = box("", 10, 3);
    TextSyncError = box("0000", 11, 1);
    int k = 0;
    for (const char* c : kStaticCaptions) {
        g->addWidget(new QLabel(QString::fromLatin1(c), panel), 12 + k / 4, k % 4);
        ++k;
    }
    top->addWidget(panel, 1);

    caption::Bind(CmdUpdateLeadLag, kLeadLagUpdateCycle);
    caption::Bind(CmdClearLeadLag, kLeadLagClearCycle);
    connect(CmdClearFault_SpCtl, &QPushButton::clicked, this, [this] { CmdClearFault_SpCtl_Click(); });
}

void Form21::RefreshHybridRegistersWindow()
{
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
    if (row.k == kRowVelStb) velocityStrobe();
    else if (row.k == kRowAsMisc) leadLagRequests();
}

void Form21::velocityStrobe()
{
    // Bit 0 of AS_VELSTB on every pass, before the velocity rows are read.
    RegisterWindow(app(), regwin::kDataSpaceWindow).setBits(kAsVelStb, kVelocityStrobe);
}

void Form21::leadLagRequests()
{
    // One bracket around the read of ASMISC and the writes of both requests. A request whose
    // read failed is not written and stays pending.
    const RegisterWindow win(app(), regwin::kDataSpaceWindow);
    WithAccessCode(app().link, [&] {
        win.select(kAsMisc);
        const std::optional<uint32_t> read = win.read();
        if (!read) return;
        uint32_t m = *read;
        caption::Serve(CmdUpdateLeadLag, kLeadLagUpdateCycle, [&] {
            m |= kLeadLagStrobe;
            win.write(regwin::kByteSub, m & 0xFF, 1);
        });
        caption::Serve(CmdClearLeadLag, kLeadLagClearCycle, [&] {
            m |= kLeadLagClear;
            win.write(regwin::kByteSub, m & 0xFF, 1);
        });
    });
}

// --- decoders ----------------------------------------------------------------------------------------

void Form21::decode(const GridRow& row, double value)
{
    const uint32_t v = static_cast<uint32_t>(static_cast<int64_t>(value));
    if (const std::optional<QString> text = HybridRegisterText(row.index, v))
        SetCaptionWithText(grid->LabelOfIdx[row.k], *text);

    switch (row.index) {
    case 0x2003: ShowStatus(LabelBridgeStatus, v, kBridge); break;
    case 0x2044:
        ShowStatus(LabelPlenorFault, v, kPlenorFault);
        ShowStatus(LabelOnFullStep, v, kOnFullStep);
        ShowStatus(LabelOnEncoderIndex, v, kOnIndex);
        break;
    case 0x2063: {
        ShowStatus(LabelPlenorCalibrationFailed, v, kCalFailed);
        ll_.CommutationQuadrant = static_cast<int>((v & 0x30) >> 4);
        ll_.MtrLLPolarityInverted = (v & 0x08) != 0;
        for (int q = 0; q < 4; ++q) SetBackColour(LabelCommutationQuad[q], colour::LightGrey);
        SetBackColour(LabelCommutationQuad[ll_.CommutationQuadrant], colour::LightGreen);
        SetBackColour(LabelCommutationQuad[4], BackColourOf(LabelOnFullStep));
        break;
    }
    case 0x2066:
        ShowStatus(LabelCalDone, v, kCalDone);
        ShowStatus(LabelLockedRotorStatus, v, kLockedRotor);
        ShowStatus(LabelLagLimit, v, kLagLimit);
        ShowStatus(LabelLeadLimit, v, kLeadLimit);
        break;
    case 0x2018: {
        LeadLagMeasured(ll_, v, TextCalibrtionValue->text());
        TextAs2018_MotorLeadLagEncoderCnts->setText(Fixed3(ll_.MotorLeadLagEncCnts));
        TextMps160[0]->setText(ll_.EncMapRead ? vb::CStr(ll_.EncMapValue) : QString());
        TextMps160[1]->setText(vb::CStr(ll_.EncMapMod80));
        break;
    }
    case 0x2069: {
        const SyncResult s = LeadLagStator(ll_, value);
        TextQuadrantCommutation->setText(QString::number(ll_.CommutationQuadrant));
        TextCommutatingAt->setText(Fixed3(ll_.CommutatingAtUsteps));
        TextRotor_uSteps->setText(Fixed3(ll_.RotorUsteps));
        TextRotorMinusStator_uSteps->setText(Fixed3(s.rotorMinusStator));
        Text_MTR_LL_Ideal_Ecnts->setText(Fixed3(s.idealEncCnts));
        Text_MTR_LL_Ideal_Reg->setText(vb::CStr(vb::Int(s.idealReg)));
        TextSyncError->setText(Fixed3(ll_.SyncErrorEncCnts));
        break;
    }
    case 0x206E:
        ll_.EncMapValue = value;
        ll_.EncMapRead = true;
        break;
    default: break;
    }
}
