#include "app/vantor.h"
#include "app/layoutkit.h"

#include <algorithm>
#include <cmath>
#include <QCoreApplication>

#include "app/controls.h"
#include "app/form1.h"
#include "app/refresh.h"
#include "link/procedure.h"
#include "link/textconv.h"

namespace {
// The link writes its lines and counters into the main window, made when first needed.
class MainWindowLinkUi : public LinkUi {
public:
    explicit MainWindowLinkUi(Vantor& app) : app_(app) {}
    void AddMsgListLine(const QString& t) override { app_.form1().AddMsgListLine(t); }
    QString overtimeText() const override { return app_.form1().overtimeText(); }
    void setOvertimeText(const QString& t) override { app_.form1().setOvertimeText(t); }
    void showNoReply(const QString& t) override { app_.form1().showNoReply(t); }
    void showWrongIndex(const QString& t) override { app_.form1().showWrongIndex(t); }
    void showRxOvertime(const QString& t) override { app_.form1().showRxOvertime(t); }

private:
    Vantor& app_;
};
} // namespace

Vantor::Vantor(CanAdapter& adapter, Clock& clk, EventPump& pmp, Dialogs& dlg)
    : linkUi_(std::make_unique<MainWindowLinkUi>(*this)),
      clock(clk),
      pump(pmp),
      dialogs(dlg),
      link(adapter, clk, pmp, *linkUi_),
      forms(*this)
{
    layoutkit::UseDesignFonts();
    pump.setProgramClosing(false);
}

Vantor::~Vantor()
{
    link.setTraceSink(nullptr);
}

void Vantor::installTraceSink(std::unique_ptr<TraceSink> sink)
{
    link.setTraceSink(sink.get());
    traceSink_ = std::move(sink);
}

Form1& Vantor::form1() { return forms.as<Form1>(1); }

void Vantor::ResetLinkCounters()
{
    st.GraphLastSampleMs = 0;
    st.GraphRedrawCountdown = 0;
    link.resetCounters();
    link.emptyQueues();
    if (auto id = vb::ParseHex(form1().Text1_NodeId->text())) link.glbNodeId = static_cast<int>(*id);
    st.GpioTestState = -1;
    st.Value5008Sub1 = 0;
    st.BootVersion = 0;
}

bool Vantor::PollCanBus()
{
    Form1& f1 = form1();
    bool busy = false;
    if (f1.Label2->text().left(6) == QStringLiteral("Closed")) {
        st.PollFoundClosed = true;
        ResetLinkCounters();
    }
    int counter = 0;
    if (f1.Label2->text().left(6) != QStringLiteral("Closed")) {
        const ProcedureGuard pass(st.PassRunning);
        UpgradeTerminalPort& f3 = *ports.upgrade;
        TimingMonitorPort& f22 = *ports.monitor;
        passCount = 0;
        for (;;) {
            // pass start
            SetCaption(f1.TextTimerDisplay, QString::number(static_cast<float>(clock.Timer()), 'g', 7));
            f3.stopTimer();
            f1.Label8glbNodeId->setText(QStringLiteral(" for NodeId ") + vb::Hex(link.glbNodeId) + QStringLiteral("h"));
            f1.Label8glbUnitType->setText(QStringLiteral(" UnitType ") + st.glbUnitType);
            st.glbRetCanStatus = link.adapter().CAN_Status();
            f1.LabelCanStatus->setText(CanStatusText(st.glbRetCanStatus));
            do {
                // receive block
                int j = 0;
                for (;;) {
                    CanMsg frame;
                    double stamp = 0;
                    const uint32_t r = link.CanReadNextFrame(0, 0, frame, stamp);
                    const double now = std::round(clock.MonotonicMs());
                    st.LoopElapsedMs = static_cast<int32_t>(std::min(now - st.LoopLastMs, 2147483647.0));
                    st.LoopLastMs = std::round(clock.MonotonicMs());
                    if (st.LoopElapsedMs > st.LoopMaxMs) st.LoopMaxMs = st.LoopElapsedMs;
                    f22.showLoopTimes(st.LoopElapsedMs, st.LoopMaxMs);
                    if (r != 0) {
                        if (f22.monitorVisible()) f22.NoFrameCheck();
                    } else {
                        busy = true;
                        link.TraceCanMsg(1, QStringLiteral("<< "), frame, stamp);
                        f22.FrameStep(frame, stamp);
                        if (f3.terminalVisible()) {
                            j = 0;
                            while (j < frame.dataLen()) {
                                f3.receiveByte(frame.DATA[j]);
                                ++j;
                            }
                            st.glbRetCanStatus = link.adapter().CAN_Status();
                            f3.showAdapterStatus(st.glbRetCanStatus);
                        }
                    }
                    ++j;
                    if (r != 0 || j == 1) break;
                }
                SetCaption(f1.Text1SDOQueSize[0], QString::number(link.SdoQueue.OutIdx));
                SetCaption(f1.Text1MiscQueSize[0], QString::number(link.MiscRxQueue.OutIdx));
                SetCaption(f1.Text1SDOQueSize[1], QString::number(link.SdoQueue.InIdx));
                SetCaption(f1.Text1MiscQueSize[1], QString::number(link.MiscRxQueue.InIdx));
                link.PumpEvents();
            } while (!link.MiscRxQueue.empty());
            link.PumpEvents();
            {
                CanMsg m;
                double stamp;
                while (link.TxQueue.pop(m, stamp)) link.CanWriteMsg(m, true);
            }
            link.PumpEvents();
            if (f1.CheckMonitorSdo->isChecked()) {
                busy = true;
                ResetLinkCounters();
                {
                    // The version and the unit type decided from it are one group: what the user
                    // clicks meanwhile runs after it, before the window's turn that uses them.
                    const UserInputHold hold(pump);
                    st.glbVersion = link.SdoReadString(0x100A, 0, false);
                    // Decided only from a read that ended as the node meant it to: the whole text,
                    // or the node's refusal (a drive without the object decides as an empty
                    // version). A read that got no reply (a drive still starting) or broke off after
                    // it started (a drive restarting mid-read) decides nothing: the next pass tries
                    // again.
                    const Link::TextRead read = link.LastTextRead;
                    if (st.glbUnitType.isEmpty() && (read == Link::TextRead::Whole || read == Link::TextRead::Refused))
                        DetermineUnitType();
                }
                counter = NextWindowCounter(counter);
                RefreshWindow(counter);
                link.PumpEvents();
            }
            RefreshWindow(9);
            if (st.MessageScreenWorked) busy = true;
            ++passCount;
            if (!(f1.CheckMonitorSdo->isChecked() && f1.isVisible()) || st.CloseAfterPass) break;
            if (maxPasses >= 0 && passCount >= maxPasses) break;
        }
    }
    st.PollFoundClosed = false;
    if (st.CloseAfterPass) f1.CANclose(); // the close clicked during the pass, now that it is over
    return busy;
}

MainProcedure::MainProcedure(Vantor& app, bool& running) : app_(app), guard_(running)
{
    if (guard_) ++app_.st.ProceduresRunning;
}

MainProcedure::~MainProcedure()
{
    if (!guard_) return;
    --app_.st.ProceduresRunning;
    // the close clicked while it ran, now that nothing else runs on the adapter
    if (app_.st.CloseAfterPass && !app_.busWorkRunning()) app_.form1().CANclose();
}

void Vantor::Main(long maxTicks)
{
    Form1& f1 = form1();
    f1.show();
    long ticks = 0;
    while (f1.isVisible()) {
        if (maxTicks >= 0 && ticks >= maxTicks) break;
        pump.DoEvents();
        bool busy = ports.upgrade->serveTimer();
        busy = PollCanBus() || busy;
        ++ticks;
        if (!busy && f1.isVisible()) {
            // Nothing arrived: rest until the next UI event or frame. A closed port waits for the
            // user; an open one for the adapter's next frame (woken at once by frames announced
            // as events), at most 50 ms.
            const bool closed = f1.Label2->text().left(6) == QStringLiteral("Closed");
            int wait = closed ? 1000 : 50;
            if (!closed) {
                const int hint = link.adapter().msUntilInput();
                if (hint >= 0 && hint < wait) wait = hint;
            }
            pump.WaitForInput(wait);
        }
    }
}
