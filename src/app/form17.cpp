/*
 * Draws a fixed timing chart from two constant tables and shows its t5 part only when the unit
 * type begins with WPL. The constructor draws everything once, keeps pointers to the four named
 * labels and sizes the window to the drawing. After that only visibility changes: Form_Activate
 * reads glbUnitType from the application state and switches the t5 labels and lines together. It
 * runs on each show and activation, so a type that changes while the window is open takes effect
 * at the next activation.
 */
#include "app/form17.h"

#include <QEvent>

#include "app/diagram.h"
#include "app/twipscanvas.h"
#include "app/forms.h"
#include "app/vantor.h"

namespace {
// Time axis (twips): enable at 4800, brake off after t1, operation enable after the longer of
// t1 + t3 and t4, disable at 9400, bridge off after t2; on WPL units the brake follows t5 after
// the bridge.
const DiagramLabel kTimingLabels[] = {
    {nullptr, "Timing Diagram", 300, 150},
    {nullptr, "Controlword", 300, 800},
    {nullptr, "Switched_On", 3200, 500},
    {nullptr, "Enable_Operations", 4850, 500},
    {nullptr, "Disable_Operations", 9450, 500},
    {nullptr, "Statusword bits<6,5,3,2,1,0>", 300, 1450},
    {nullptr, "Operation Enable", 7650, 1150},
    {nullptr, "Max of  (t1+t3)  or  t4", 7650, 1800},
    {nullptr, "Bridge", 300, 2100},
    {nullptr, "Brake", 300, 2800},
    {nullptr, "Idx2034h1", 4900, 3400},
    {nullptr, "Idx2035h2", 6250, 3400},
    {nullptr, "Idx2035h1", 9450, 3400},
    {nullptr, "Idx2037h0", 4900, 3900},
    {nullptr, "BridgeOn_to Encoder_Settle_Time", 4900, 4150}, // under t4's mark, clear of the disable line
    {"Label35", "Idx2034h2 ", 10850, 4500},
    {"Label36", "t5", 11350, 4150},
    {"Label34", "t5 Bridge Pin Disable to BrakeOn", 10850, 4800},
    {nullptr, "t1, t2, and t3 active, when Brake Enabled", 300, 4500},
    {nullptr, "t4 active when encoder enabled", 300, 4800},
    {nullptr, "Parameter Description", 300, 5400},
    {nullptr, "Brake Timings", 300, 5750},
    {nullptr, "Idx2034h1:  t1 =  BridgeOn_To_BrakeOff_TimeMs   [0  to  1000ms]", 600, 6050},
    {nullptr, "Idx2035h1:  t2 =  BrakeOnSignal_To_BridgeOff_TimeMs    [0  to  2000ms]", 600, 6350},
    {nullptr, "Idx2035h2:  t3 =  BrakeOffSettleAllowTimeMs   [0  to  1000ms]", 600, 6650},
    {nullptr, "BridgeOn_to Encoder_Settle_Time", 300, 7000},
    {nullptr, "Idx2037h0:  t4 =  Bridge_On_To_Encoder_Settle_TimeMs    [0  to  3000ms]", 600, 7300},
    {"Label33", "Idx2034h2:  t5 =  BridgeOff_To_BrakeOn_TimeMs   [0  to  10000ms], WPL only (set >10000 to turn off)",
     600, 7600},
};

// Smaller y is higher, so the bridge going from 2400 to 2100 at x 4800 is switching on. The marks
// follow the label texts: t1 runs from 4800 to 6200 and t3 on to 7400, past the end of t4 at 7200,
// so Operation Enable steps up later still, at 7600. The named entries are the ones in kT5Lines
// and must keep those names. Line43 holds the brake released from 9400 to 12200, which is t5 after
// the bridge drops at 10800.
const DiagramLine kTimingLines[] = {
    // state changes of the controlword
    {nullptr, 4800, 450, 4800, 4300},
    {nullptr, 9400, 450, 9400, 4300},
    {nullptr, 3200, 1050, 13700, 1050},
    // statusword: Operation Enable between the longer settle time and the disable
    {nullptr, 3200, 1700, 7600, 1700},
    {nullptr, 7600, 1700, 7600, 1450},
    {nullptr, 7600, 1450, 9400, 1450},
    {nullptr, 9400, 1450, 9400, 1700},
    {nullptr, 9400, 1700, 13700, 1700},
    // bridge
    {nullptr, 3200, 2400, 4800, 2400, false, 2},
    {nullptr, 4800, 2400, 4800, 2100, false, 2},
    {nullptr, 4800, 2100, 10800, 2100, false, 2},
    {nullptr, 10800, 2100, 10800, 2400, false, 2},
    {nullptr, 10800, 2400, 13700, 2400, false, 2},
    // brake (high: released)
    {nullptr, 3200, 3100, 6200, 3100, false, 2},
    {nullptr, 6200, 3100, 6200, 2800, false, 2},
    {nullptr, 6200, 2800, 9400, 2800, false, 2},
    {nullptr, 9400, 2800, 9400, 3100, false, 2},
    {nullptr, 9400, 3100, 13700, 3100, false, 2},
    // t1, t3, t2 and t4
    {nullptr, 4800, 3350, 6200, 3350, true},
    {nullptr, 6200, 3350, 7400, 3350, true},
    {nullptr, 9400, 3350, 10800, 3350, true},
    {nullptr, 4800, 3850, 7200, 3850, true},
    {nullptr, 6200, 3100, 6200, 3450},
    {nullptr, 7400, 3200, 7400, 3450},
    {nullptr, 10800, 2400, 10800, 3450},
    {nullptr, 7200, 3600, 7200, 3950},
    // t5: the brake follows the bridge by t5
    {"Line39", 10800, 3450, 10800, 4450},
    {"Line40", 12200, 2800, 12200, 4450},
    {"Line41", 11500, 4400, 10800, 4400, true},
    {"Line42", 11500, 4400, 12200, 4400, true},
    {"Line43", 9400, 2750, 12200, 2750, false, 2},
    {"Line44", 12200, 2750, 12200, 3100, false, 2},
};
} // namespace

Form17::Form17(Vantor& app) : VForm(app, 17, QString::fromLatin1(WindowCaption(17)))
{
    canvas = new TwipsCanvas(this);
    const QSize used = DrawDiagram(*canvas, kTimingLabels, kTimingLines);
    // The lookups follow DrawDiagram because these labels come from its table; the names must
    // match the entries in kTimingLabels.
    Label33 = canvas->label(QStringLiteral("Label33"));
    Label34 = canvas->label(QStringLiteral("Label34"));
    Label35 = canvas->label(QStringLiteral("Label35"));
    Label36 = canvas->label(QStringLiteral("Label36"));
    canvas->resize(used + QSize(20, 20));
    // The window takes the canvas size, which is the drawn size plus 20 pixels in each direction.
    resize(canvas->size());
}

void Form17::Form_Activate()
{
    // The comparison is case-sensitive and on the first three characters, so any suffix after WPL
    // is accepted, while an empty or shorter type hides the t5 parts.
    const bool wpl = app().st.glbUnitType.left(3) == QStringLiteral("WPL");
    for (QLabel* l : {Label33, Label34, Label35, Label36}) l->setVisible(wpl);
    // Lines have no member pointers here and are reached by name. A further t5 line needs a name
    // in kTimingLines and the same name in kT5Lines, or it stays visible for other units.
    for (const char* line : kT5Lines) SetDiagramElementVisible(*canvas, QString::fromLatin1(line), wpl);
}

void Form17::showEvent(QShowEvent* e)
{
    // Set before the base class handles the event, so the t5 parts already match the unit type
    // when the window appears.
    Form_Activate();
    VForm::showEvent(e);
}

