// The main window's refresh turn: pending requests, the grid, the CiA 402 panel, the exercise
// step and the version box, in this order.
#include <QCheckBox>

#include "app/cia402_commands.h"
#include "app/cia402_texts.h"
#include "app/colours.h"
#include "app/controlword.h"
#include "app/controls.h"
#include "app/form1.h"
#include "app/mainpanel.h"
#include "app/nvmstore.h"
#include "app/vantor.h"
#include "link/format.h"
#include "link/textconv.h"
#include "link/valuehelpers.h"

namespace {

// Statusword boxes coloured while their bit is set (data): bit, colour, and whether profile
// torque mode (4) leaves the box uncoloured.
struct BitColour {
    int bit;
    uint32_t colour;
    bool notInTorqueMode;
};
const BitColour kBitColours[] = {
    {3, colour::LightRed, false},     // fault
    {7, colour::LightOrange, false},  // warning
    {8, colour::LightOrange, false},
    {11, colour::LightOrange, false}, // internal limit active
    {13, colour::LightOrange, true},
    {14, colour::LightOrange, false},
};

const BitColour* ColourOfBit(int bit)
{
    for (const BitColour& c : kBitColours)
        if (c.bit == bit) return &c;
    return nullptr;
}

int64_t ReadSigned(Link& link, uint32_t index) { return static_cast<int64_t>(link.SdoReadIndex(index, 0, true)); }

// Appends a line for each change of a state box; the list keeps its last lines only.
void ShowStateChange(QListWidget* list, QLineEdit* box, int64_t value, const QString& line)
{
    const QString text = HexFixed(value, 1) + QStringLiteral("h");
    if (box->text() != text) {
        while (list->count() >= kMotionStateListLines) delete list->takeItem(0);
        list->addItem(line);
        list->setCurrentRow(list->count() - 1);
    }
    SetCaption(box, text);
}

// Without a statusword (a failed read) each box shows only its bit's number, none set.
void StatuswordBits(Form1& f, Vantor& app, std::optional<int64_t> sw, int64_t mode)
{
    for (int b = 0; b < 16; ++b) {
        QLineEdit* box = f.Text6041Bit[b];
        const int n = static_cast<int>(vb::Val(vb::Mid(box->text(), 4, 2)));
        SetCaption(box, sw ? StatuswordBitsText402(*sw, n, mode, app.st.glbFactoryConfig, app.st.glbUnitType)
                           : QStringLiteral("Bit%1").arg(n));
        const bool set = sw && n >= 0 && n < 16 && (*sw & (int64_t{1} << n)) != 0;
        // Cleared only by the user. (Ticking a ticked box paints it again.)
        if (set && !f.Check6041BitLatch[b]->isChecked()) f.Check6041BitLatch[b]->setCheckState(Qt::Checked);
        const BitColour* c = ColourOfBit(b);
        if (!c || (c->notInTorqueMode && mode == 4)) continue;
        SetBackColour(box, set ? c->colour : colour::WindowBackground);
    }
}

void HomingButtons(Form1& f, Vantor& app)
{
    const QString done;
    const bool homing = f.Text6061->text().startsWith(u'6');
    f.Cmd_StartStopHoming->setVisible(homing);
    f.Cmd_StartStopHomeMethod35->setVisible(homing);
    f.Label_HomingButton->setVisible(homing);
    if (!homing) return; // the requests wait until homing mode is shown
    request::Serve(f.Cmd_StartStopHoming, QStringLiteral("W1"), done, [&] { StartHoming402(app); });
    request::Serve(f.Cmd_StartStopHoming, QStringLiteral("W0"), done, [&] { StopHoming402(app); });
    request::Serve(f.Cmd_StartStopHomeMethod35, QStringLiteral("W1"), done, [&] { StartHomeMethod35(app); });
    request::Serve(f.Cmd_StartStopHomeMethod35, QStringLiteral("W0"), done, [&] { StopHomeMethod35(app); });
    const bool started = app.st.ControlwordCopy & 0x10;
    f.Cmd_StartStopHoming->setText(started ? QStringLiteral("Stop Homing") : QStringLiteral("Start Homing"));
    f.Cmd_StartStopHomeMethod35->setText(started ? QStringLiteral("Stop Home Method35")
                                                 : QStringLiteral("Start Home Method35"));
}

} // namespace

void AddVelocitySample(Vantor& app, double value)
{
    SampleRing& ring = app.form1().panel.VelSamples;
    ring.push(value);
    const QString mean = vb::Format(ring.mean(), QStringLiteral("0"));
    app.form1().LblVelStats->setText(vb::Right(QString(8, u' ') + mean, 8) + QStringLiteral(";   StdDev= ") +
                                     vb::Format(ring.stdDev(), QStringLiteral("0")));
}

void RefreshMainWindow(Vantor& app)
{
    Form1& f = app.form1();
    Link& link = app.link;
    AppState& st = app.st;
    const QString done;

    StoreParameters1010(app);
    RestoreDefaults1011(app);
    if (f.isVisible()) f.refreshGrid(); // target rows become moves; row 2 feeds the statistics

    request::Serve(f.cmdHalt, QStringLiteral("W"), done, [&] { WriteHaltBit402(app); });
    request::Serve(f.cmdOperToggle, QStringLiteral("W"), done, [&] { OperationEnableToggle402(app); });
    request::Serve(f.CmdOperToggleBack, QStringLiteral("W"), done, [&] { OperationEnableToggleBack402(app); });
    ServePendingMoves402(app);

    // The controlword's low byte chooses the homing captions; a failed read leaves it as it was.
    const int64_t cw = ReadSigned(link, 0x6040);
    if (link.SdoReadOk) st.ControlwordCopy = static_cast<int>(cw & 0xFF);

    // A failed read shows no state: its abort code would pass for a statusword. The boxes show
    // what they show before the first reading.
    const std::optional<int64_t> sw = StatuswordNow(app);
    // The mode shown by the previous turn.
    const int64_t mode = static_cast<int64_t>(vb::Val(vb::Left(f.Text6061->text(), 2)));
    if (sw) {
        SetCaption(f.Text6041, HexFixed(*sw, 2) + QStringLiteral("h"));
        SetCaption(f.Text402State[0], HexFixed(*sw & 0x6F, 2) + QStringLiteral("h = ") + StateName402(*sw));
        SetCaption(f.Text402State[1], HomingStatusText402(*sw, mode));
    } else {
        SetCaption(f.Text6041, QStringLiteral("------"));
        f.Text402State[0]->clear();
        f.Text402State[1]->clear();
    }

    if (!Tag(f.Text402State[0]).isEmpty()) {
        if (vb::ParseDecimal(Tag(f.Text402State[0]))) Exercise402Transitions(app);
        SetTag(f.Text402State[0], QString());
    }

    StatuswordBits(f, app, sw, mode);

    if (st.PendingModeWrite) {
        WriteModesOfOperation(app);
        st.PendingModeWrite = false;
    }
    SetCaption(f.Text6061, ModeOfOperationText402(ReadSigned(link, 0x6061)));

    ExerciseStep(app);
    HomingButtons(f, app);

    const int64_t ms = ReadSigned(link, 0x5246);
    ShowStateChange(f.List2MotorState, f.Text5246, ms, MotionStateText(ms));
    // No object feeds the S-curve box: it shows the value 0.
    ShowStateChange(f.List2MotorState, f.Text5247, 0, QStringLiteral("  ") + ScurveText(0));

    SetCaption(f.Text1_AppVersion, st.glbVersion);
}

void Form1::turn() { RefreshMainWindow(app()); }
