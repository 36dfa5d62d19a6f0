// The exercise cycle of the main window: while switched on, every few seconds a move to the
// exercise value with alternating sign, in the profile mode the drive reports. The step only
// requests the move; the main window's next refresh turn makes it.
#include "app/cia402_commands.h"
#include "app/form1.h"
#include "app/mainpanel.h"
#include "app/vantor.h"
#include "link/format.h"
#include "link/textconv.h"

namespace {

// Kinds of move by the first character of the mode box (data).
struct ExerciseKind {
    char mode;
    MoveKind kind;
    int MainPanelState::*sign;
};
const ExerciseKind kExerciseKinds[] = {
    {'1', MoveKind::Position, &MainPanelState::ExerciseSignPosition},
    {'3', MoveKind::Velocity, &MainPanelState::ExerciseSignVelocity},
    {'4', MoveKind::Torque, &MainPanelState::ExerciseSignTorque},
};

constexpr double kSecondsPerDay = 86400;

} // namespace

void ExerciseStep(Vantor& app)
{
    Form1& f = app.form1();
    MainPanelState& p = f.panel;
    AppState& st = app.st;
    const double now = vb::Int(app.clock.Timer());
    if (!f.Cmd1Exercise->text().contains(QStringLiteral("On"))) {
        p.ExerciseCycleStart = now;
        return;
    }
    // A cycle time that is no number counts as 0: a cycle in every step.
    const double cycle = vb::ParseDecimal(f.Text1CycleTimeS->text()).value_or(0);
    if (st.ExerciseSeconds == -2) {
        st.ExerciseSeconds = cycle; // just switched on: the first cycle runs at once
    } else {
        if (st.ExerciseSeconds == -1) p.ExerciseCycleStart = now;
        st.ExerciseSeconds = now - p.ExerciseCycleStart;
    }
    if (st.ExerciseSeconds < 0) st.ExerciseSeconds += kSecondsPerDay; // midnight passed
    if (st.ExerciseSeconds < cycle) return;

    st.ExerciseSeconds = -1;
    const QString mode = f.Text6061->text();
    for (const ExerciseKind& k : kExerciseKinds) {
        if (!mode.startsWith(QLatin1Char(k.mode))) continue;
        int& sign = p.*k.sign;
        if (sign == 0) sign = 1;
        sign = -sign;
        // A value that is no number keeps the previous target of that kind.
        const auto value = vb::ParseDecimal(f.TextExerciseValue->text());
        RequestMove402(app, k.kind, value ? vb::CLng(*value * sign)
                                          : PendingTarget402(app, k.kind));
        return;
    }
}
