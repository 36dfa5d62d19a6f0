/*
 * Connects the upgrade code to the program: it registers factories for windows 3 and 31, hands
 * over a port through which the tick reaches the terminal, and binds the main window's upgrade,
 * detection and LSS buttons. The port looks the window up through the forms registry on each call
 * and keeps no pointer to it.
 */
#include "upgrade/install.h"

#include <memory>

#include "app/vantor.h"
#include "link/adapter.h"
#include "upgrade/detect.h"
#include "upgrade/form3.h"
#include "upgrade/form31.h"
#include "upgrade/lss.h"
#include "upgrade/repeatupgrade.h"

namespace {
// The tick's side of the upgrade window: its terminal takes the received bytes while visible.
class TerminalPort : public UpgradeTerminalPort {
public:
    explicit TerminalPort(Vantor& app) : app_(app) {}
    Form3& f() { return app_.forms.as<Form3>(3); }
    void stopTimer() override { f().Timer3.stop(); }
    void startTimer() override { f().Timer3.start(); }
    // The existence test comes first, so a tick does not ask for the window before there is one.
    bool serveTimer() override { return app_.forms.exists(3) && f().ServeTimer3(); }
    bool terminalVisible() override { return f().isVisible(); }
    void receiveByte(int b) override
    {
        f().Display_Ascii_to_Form3_RichTextBox1(b);
        f().RichTextBox1->moveCursor(QTextCursor::End);
    }
    void showAdapterStatus(uint32_t status) override
    {
        f().Text1CanDongleStatus->setText(CanStatusText(status));
    }

private:
    Vantor& app_;
};
} // namespace

void InstallUpgrade(Vantor& app)
{
    const Forms::Entry windows[] = {
        {3, "CANopen Upgrade Window Screen (v9.20) June 20, 2016", [](Vantor& a) -> VForm* { return new Form3(a); }},
        {31, "NodeId and Baud Sdo", [](Vantor& a) -> VForm* { return new Form31(a); }},
    };
    app.forms.install(windows);
    // The app takes ownership before the bare pointer is stored, since the local shared_ptr is
    // gone after this statement.
    app.ports.upgrade = &app.own(std::make_shared<TerminalPort>(app));
    app.buttons.bind(QStringLiteral("CmdUpgradePt1"), [&app] { CmdUpgradePt1_Click(app); });
    app.buttons.bind(QStringLiteral("CmdDetermineBaudAndNodeId"), [&app] { detect::CmdDetermineBaudAndNodeId_Click(app); });
    app.buttons.bind(QStringLiteral("CmdScanNodes"), [&app] { detect::CmdScanNodes_Click(app); });
    app.buttons.bind(QStringLiteral("Cmd1SetNodeId"), [&app] { lss::Cmd1SetNodeId_Click(app); });
}
