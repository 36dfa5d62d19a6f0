#pragma once
// Bus detection: the bit-rate and node-id scan of the main window's "Detect Baud and NodeId",
// the tests for a unit that sends no boot-up frame (waiting for the layer-setting service, or in
// its boot loader, classic or specific), their progress in the help window, and "Scan Nodes".
// The scans drive the adapter directly; every wait is measured on the monotonic clock.
#include <QString>

class Vantor;

namespace detect {

// Probe and answer timing of the scans, in ms.
constexpr int kSettleMs = 235;          // after an open, plus 100 per list index
constexpr int kSettlePerIndexMs = 100;
constexpr int kBootUpWaitMs = 700;      // a pass of the bit-rate scan listens this long
constexpr int kNmtResendPolls = 7;      // the reset-communication frame goes again every 7th poll
constexpr int kProbeWaitMs = 20;        // a probe of the further tests waits this long
constexpr int kPollPauseMs = 10;
constexpr int kProbeSends = 4;
constexpr double kScanLimitSec = 30.311;
constexpr double kLateSec = 0.311;

// "Detect Baud and NodeId".
void CmdDetermineBaudAndNodeId_Click(Vantor& app);
// "Scan Nodes": three read requests to the current node, no wait.
void CmdScanNodes_Click(Vantor& app);
void ScanNodeRequest(Vantor& app);

// Each sets done when it has found the unit and told the user.
void DetectLssMode(Vantor& app, bool& done);
void DetectBootModeClassic(Vantor& app, bool& done);
void DetectBootModeSpecific(Vantor& app, bool& done);

// One progress line in the help window.
void ShowDetectHelp(Vantor& app, const QString& mode, const QString& baudText, const QString& nodeText);
// The upgrade steps for a unit found in its boot loader; method is "Classic" or "Specific".
void ShowUpgradeSteps(Vantor& app, const QString& baudText, const QString& method, const QString& nodeText);

} // namespace detect
