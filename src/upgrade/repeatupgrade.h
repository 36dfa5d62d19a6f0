#pragma once
// The main window's one-button upgrade ("Repeat Upgrade"): the upgrade window's steps in a fixed
// order with fixed waits, from the running application to the new application's version.
class Vantor;
void CmdUpgradePt1_Click(Vantor& app);
