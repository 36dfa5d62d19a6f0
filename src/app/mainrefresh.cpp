// The main window's refresh turn: pending requests, the grid, the CiA 402 panel, the exercise
// step and the version box, in this order.
#include <cmath>
#include <QCheckBox>
#include <QPalette>

#include "app/cia402_commands.h"
#include "app/cia402_texts.h"
#include "app/controls.h"
#include "app/form1.h"
#include "app/indexgrid.h"
#include "app/mainpanel.h"
#include "app/nvmstore.h"
#include "app/vantor.h"
#include "link/textconv.h"
#include "link/valuehelpers.h"

namespace {

// Statusword boxes coloured while their bit is set (data): bit, colour, and whether profile
// torque mode (4) leaves the box uncoloured.
struct BitColour {
    int bit;
    QRgb colour;
    bool notInTorqueMode;
};
constexpr QRgb kLightOrange = 0xFFFFC080; // 80C0FFh as blue-green-red
constexpr QRgb kLightRed = 0xFFFF8080;    // 8080FFh
const BitColour kBitColours[] = {
    {3, kLightRed, false},     // fault
    {7, kLightOrange, false},  // warning
    {8, kLightOrange, false},
    {11, kLightOrange, false}, // internal limit active
    {13, kLightOrange, true},
    {14, kLightOrange, false},
};

const BitColour* ColourOfBit(int bit)
{
    for (const BitColour& c : kBitColours)
        if (c.bit == bit) return &c;
    return nullptr;
}

void SetBackground(QWidget* w, const QColor& c)
{
    if (w->palette().color(QPalette::Base) == c) return;
    QPalette p = w->palette();
    p.setColor(QPalette::Base, c);
    w->setPalette(p);
}

int64_t ReadSigned(Link& link, uint32_t index) { return static_cast<int64_t>(link.SdoReadIndex(index, 0, true)); }

// A whole number as the "0" picture shows it: rounded half away from zero.
QString Whole(double v) { return QString::number(static_cast<qlonglong>(std::llround(v))); }

// Appends a line for each change of a state box; the list keeps its last lines only.
void ShowStateChange(QListWidget* list, QLineEdit* box, int64_t value, const QString& line)
{
    const QString text = HexFixed(value, 1) + QStringLiteral("h");
    if (box->text() != text) {
        while (list->count() >= kMotionStateListLines) delete list->takeItem(0);
        list->addItem(line);
        list->setCurrentRow(list->count() - 1);
    }
    box->setText(text);
}

void StatuswordBits(Form1& f, Vantor& app, int64_t sw, int64_t mode)
{
    const QColor window = f.grid->windowColour();
    for (int b = 0; b < 16; ++b) {
        QLineEdit* box = f.Text6041Bit[b];
        const int n = static_cast<int>(vb::Val(vb::Mid(box->text(), 4, 2)));
        box->setText(StatuswordBitsText402(sw, n, mode, app.st.glbFactoryConfig, app.st.glbUnitType));
        const bool set = n >= 0 && n < 16 && (sw & (int64_t{1} << n)) != 0;
        if (set) f.Check6041BitLatch[b]->setCheckState(Qt::Checked); // cleared only by the user
        const BitColour* c = ColourOfBit(b);
        if (!c || (c->notInTorqueMode && mode == 4)) continue;
        SetBackground(box, set ? QColor::fromRgb(c->colour) : window);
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

// TODO(kit): the shared statistics helper replaces this once it is on main.
double PopulationStdDev(const double* samples, int n)
{
    double sum = 0;
    for (int i = 0; i < n; ++i) sum += samples[i];
    const double mean = sum / n;
    double sq = 0;
    for (int i = 0; i < n; ++i) sq += (samples[i] - mean) * (samples[i] - mean);
    return std::sqrt(sq / n);
}

} // namespace

void AddVelocitySample(Vantor& app, double value)
{
    MainPanelState& p = app.form1().panel;
    p.VelSampleIndex = (p.VelSampleIndex + 1) % static_cast<int>(p.VelSamples.size());
    p.VelSamples[p.VelSampleIndex] = value;
    const int n = static_cast<int>(p.VelSamples.size());
    double sum = 0;
    for (double s : p.VelSamples) sum += s;
    const double mean = sum / n;
    const double sd = PopulationStdDev(p.VelSamples.data(), n);
    app.form1().LblVelStats->setText(vb::Right(QString(8, u' ') + Whole(mean), 8) + QStringLiteral(";   StdDev= ") +
                                     Whole(sd));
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

    const int64_t sw = ReadSigned(link, 0x6041);
    f.Text6041->setText(HexFixed(sw, 2) + QStringLiteral("h"));
    f.Text402State[0]->setText(HexFixed(sw & 0x6F, 2) + QStringLiteral("h = ") + StateName402(sw));
    // The mode shown by the previous turn.
    const int64_t mode = static_cast<int64_t>(vb::Val(vb::Left(f.Text6061->text(), 2)));
    f.Text402State[1]->setText(HomingStatusText402(sw, mode));

    if (!Tag(f.Text402State[0]).isEmpty()) {
        if (vb::ParseDecimal(Tag(f.Text402State[0]))) Exercise402Transitions(app);
        SetTag(f.Text402State[0], QString());
    }

    StatuswordBits(f, app, sw, mode);

    if (st.PendingModeWrite) {
        WriteModesOfOperation(app);
        st.PendingModeWrite = false;
    }
    f.Text6061->setText(ModeOfOperationText402(ReadSigned(link, 0x6061)));

    ExerciseStep(app);
    HomingButtons(f, app);

    const int64_t ms = ReadSigned(link, 0x5246);
    ShowStateChange(f.List2MotorState, f.Text5246, ms, MotionStateText(ms));
    // No object feeds the S-curve box: it shows the value 0.
    ShowStateChange(f.List2MotorState, f.Text5247, 0, QStringLiteral("  ") + ScurveText(0));

    f.Text1_AppVersion->setText(st.glbVersion);
}

void Form1::turn() { RefreshMainWindow(app()); }
