/*
 * Serves the store and restore buttons through their tags: "W" writes the signature and turns into
 * "R", which reads the object back and empties the tag. Both steps pass in one call, since the
 * test for "R" follows the write. The user's input is held across both, and a write that was not
 * confirmed delays the read-back.
 */
#include "app/nvmstore.h"

#include <QCheckBox>

#include "app/form1.h"
#include "app/vantor.h"
#include "link/format.h"
#include "link/valuehelpers.h"

void PauseAfterStoreWrite(Vantor& app, int result)
{
    // Started before the events run, so the time they take counts towards the pause: after 200 ms
    // of events, 311 of the 511 ms remain.
    const Stopwatch sinceWrite(app.clock);
    app.pump.DoEvents();
    if (result == 0) return;
    PumpUntil(app.pump, app.clock, [&] { return sinceWrite.elapsedMs() >= kRefusedStorePauseMs; },
              kRefusedStorePauseMs);
}

namespace {

void ShowReadBack(Vantor& app, unsigned index)
{
    const double v = app.link.SdoReadIndex(index, 1, true);
    app.form1().Text1Idx1010h1Status->setText(HexFixed(static_cast<int64_t>(v), 4));
}

} // namespace

void StoreParameters1010(Vantor& app)
{
    Form1& f = app.form1();
    QPushButton* button = f.Cmd1SaveWindow;
    const UserInputHold hold(app.pump); // the store and its read-back
    if (Tag(button) == QStringLiteral("W")) {
        f.Text1Idx1010h1Status->setText(QStringLiteral("saving"));
        f.Text1NvmStoreTimeMs->setText(QStringLiteral("Measuring"));
        const int result = app.link.SdoWriteIndex(0x1010, 1, kStoreSignature, 4, true);
        f.Text1NvmStoreTimeMs->setText(vb::Format(app.link.LastSdoWriteMs, QStringLiteral("####ms")));
        PauseAfterStoreWrite(app, result);
        SetTag(button, QStringLiteral("R"));
    }
    // A tag that is already "R" on entry gets the read-back alone, without a write.
    if (Tag(button) == QStringLiteral("R")) {
        ShowReadBack(app, 0x1010);
        SetTag(button, QString());
    }
}

void RestoreDefaults1011(Vantor& app)
{
    Form1& f = app.form1();
    QPushButton* button = f.Cmd1LoadWindow;
    const UserInputHold hold(app.pump);
    if (Tag(button) == QStringLiteral("W")) {
        f.Text1Idx1010h1Status->setText(QStringLiteral("loading"));
        const int result = app.link.SdoWriteIndex(0x1011, 1, kRestoreSignature, 4, true);
        PauseAfterStoreWrite(app, result);
        SetTag(button, QStringLiteral("R"));
    }
    if (Tag(button) == QStringLiteral("R")) {
        ShowReadBack(app, 0x1011);
        ShowReadBack(app, 0x1011);
        SetTag(button, QString());
    }
}

void ResetUnit(Vantor& app)
{
    if (app.link.glbNodeId == 0) return;
    app.form1().CheckMonitorSdo->setChecked(false); // the reset ends the node's SDO traffic
    // The command 6103 is 17D7h, which does not fit into one byte, hence the size of 2.
    app.link.SdoWriteIndex(0x5300, 0, kUnitResetCommand, 2, true);
}
