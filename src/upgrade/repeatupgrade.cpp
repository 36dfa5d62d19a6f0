#include "upgrade/repeatupgrade.h"

#include <span>

#include "app/colours.h"
#include "app/dialogs.h"
#include "app/form1.h"
#include "app/vantor.h"
#include "link/procedure.h"
#include "link/valuehelpers.h"
#include "upgrade/form3.h"

void CmdUpgradePt1_Click(Vantor& app)
{
    Form1& f1 = app.form1();
    Form3& f3 = app.forms.as<Form3>(3);
    const ProcedureGuard guard(f3.SequenceRunning);
    if (!guard) return;
    const UserInputHold hold(app.pump); // the whole sequence belongs together
    EventPump& pump = app.pump;
    AppState& st = app.st;
    // A file that cannot be loaded whole stops the upgrade before anything goes to the drive, and
    // again before the erase (the file may have changed while the steps ran).
    const auto fileReady = [&] {
        if (f3.PgmFileReadyToErase()) return true;
        app.dialogs.MsgBox(&f1, f3.Text3Status->text() + QStringLiteral("\r\nUpgrade Aborted. Nothing was erased."),
                           MsgBoxButtons::OkOnly | MsgBoxIcon::Critical, QStringLiteral("Upgrade File Error"));
        return false;
    };
    if (!fileReady()) return;
    const auto wait = [&](double ms) { DelayMs(app.clock, pump, ms); };
    // Once the program is closing, no further step goes to the bus.
    const auto closing = [&] { return pump.programClosing(); };

    SetBackColour(f1.CmdUpgradePt1, colour::Apricot);
    f1.CAN_InitKey_Click();
    pump.DoEvents();
    f1.CheckMonitorSdo->setChecked(true);
    st.glbVersion.clear();
    st.glbUnitType.clear();
    pump.DoEvents();
    // Cycle reading stays off: its reads would take the boot loader's answers.
    f1.CheckMonitorSdo->setChecked(false);
    wait(300);
    f3.show();
    wait(1500);
    if (closing()) return;

    // The steps in their order; a pause or a pump between two of them where the upgrade needs it.
    using Step = void (Form3::*)();
    const Step kToLoader[] = {&Form3::Cmd3ClearScreens_Click, &Form3::Cmd1Start_Click,
                              &Form3::Cmd1ReadApplicationVersionIdx100Ah0_Click,
                              &Form3::Cmd1WriteToCorruptIdx5300h0With6102_Click,
                              &Form3::WriteToResetIdx5300h0With6103_Click};
    const Step kInLoader[] = {&Form3::Cmd3Unlock_Click, &Form3::Cmd3WarmbootVersion_Click,
                              &Form3::Cmd3VerifyConfig_Click};
    const auto run = [&](std::span<const Step> steps) {
        for (Step step : steps) {
            if (closing()) return false;
            (f3.*step)();
        }
        return !closing();
    };
    if (!run(kToLoader)) return;
    wait(1500);
    if (closing()) return;
    f3.Cmd1ReadWarmbootVersionIdx5018h0_Click();
    pump.DoEvents();
    if (!run(kInLoader)) return;

    if (!st.UnitFileMatch) {
        app.dialogs.MsgBox(&f1, QStringLiteral("Upgrade Aborted."), MsgBoxButtons::OkOnly | MsgBoxIcon::Critical,
                           QStringLiteral("Upgrade File MisMatch"));
        return;
    }
    if (!fileReady()) return;
    const Step kLoad[] = {&Form3::Cmd3EraseApps_Click, &Form3::Cmd3Download_Click, &Form3::Cmd3RunApp_Click};
    if (!run(kLoad)) return;
    pump.DoEvents();
    wait(1000);
    if (closing()) return;
    f3.Form_QueryUnload();
    pump.DoEvents();
    const QString version = app.link.SdoReadString(0x100A, 0, false);
    app.dialogs.MsgBox(&f1, QStringLiteral("Application Version Determined to be ") + version);
    f1.CAN_CloseKey_Click();
}
