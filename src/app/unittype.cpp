// The unit type: decided once from the firmware version and the factory option word, or cycled
// by hand from the main window's unit-type label.
#include "app/form1.h"
#include "app/indexgrid.h"
#include "app/vantor.h"
#include "link/textconv.h"

namespace {
// Order of the unit-type label's click cycle (data).
const char* const kUnitTypeCycle[] = {"Torvex", "Hybrid", "ZRK_Open_Loop", "ZRK_Closed_Loop", "WPL"};

constexpr int kTorqueRow = 15;                 // Idx6071h.0, target torque
constexpr int kBoostRows[] = {18, 19};         // Idx2206h.1 / .2, boost current and time
} // namespace

void Vantor::DetermineUnitType()
{
    Form1& f = form1();
    const double option = link.SdoReadIndex(0x5001, 1, true);
    // The cast goes through 64 bits because converting a double beyond the int32_t range directly
    // is undefined; an option word of 0x80000000 becomes negative here, and its low bits stay
    // intact for the masks below.
    st.glbFactoryConfig = static_cast<int32_t>(static_cast<int64_t>(option));
    const int64_t F = st.glbFactoryConfig;
    const QString P = vb::Left(st.glbVersion, 3);

    const auto showTorque = [&](bool show) {
        f.CmdHybrid->setVisible(show);
        f.grid->setRowVisible(kTorqueRow, show);
        f.Cmd6060[4]->setVisible(show);
    };

    // An empty version, as after a refused read, matches no prefix and takes the else branch,
    // where bit 0x100 alone decides.
    if (P == QStringLiteral("V6.") || P == QStringLiteral("V7.") || P == QStringLiteral("V9.")) {
        f.CmdNodeAndBaud->setVisible(true);
        if (P == QStringLiteral("V9.")) {
            st.glbUnitType = QStringLiteral("WPL");
            showTorque(false);
        } else {
            const bool closedLoop = (F & 4) == 4;
            st.glbUnitType = closedLoop ? QStringLiteral("ZRK_Closed_Loop") : QStringLiteral("ZRK_Open_Loop");
            showTorque(closedLoop);
            // This bit works inverted: set, it hides the boost rows. F = 0x46 gives a closed loop
            // (bit 4), hidden boost rows (bit 0x40) and size "17" (low bits 2).
            const bool boost = (F & 0x40) != 0x40;
            for (int k : kBoostRows) f.grid->setRowVisible(k, boost);
        }
        // Low bits 0 and 3 both give "23".
        if ((F & 3) == 2) st.glbModelSize = QStringLiteral("17");
        else if ((F & 3) == 1) st.glbModelSize = QStringLiteral("34");
        else st.glbModelSize = QStringLiteral("23");
    } else {
        f.CmdNodeAndBaud->setVisible(false);
        const bool torvex = (F & 0x100) == 0x100;
        st.glbUnitType = torvex ? QStringLiteral("Torvex") : QStringLiteral("Hybrid");
        showTorque(!torvex);
    }
}

void Form1::Label8glbUnitType_Click()
{
    QString& unitType = app().st.glbUnitType;
    const int n = static_cast<int>(std::size(kUnitTypeCycle));
    // A type outside the cycle, such as an empty one, stays unchanged; "WPL" at index 4 wraps to
    // (4 + 1) % 5 = 0, "Torvex". The return matters because unitType refers to the stored text:
    // without it the next turn would match the new value and run on through the cycle.
    for (int i = 0; i < n; ++i)
        if (unitType == QLatin1String(kUnitTypeCycle[i])) {
            unitType = QString::fromLatin1(kUnitTypeCycle[(i + 1) % n]);
            return;
        }
}
