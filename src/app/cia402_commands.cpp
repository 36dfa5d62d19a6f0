#include "app/cia402_commands.h"

#include "app/controlword.h"
#include "app/form1.h"
#include "app/vantor.h"

namespace {

constexpr uint32_t kControlword = 0x6040;
constexpr uint32_t kStatusword = 0x6041;

int64_t ReadSigned(Vantor& app, uint32_t index)
{
    return static_cast<int64_t>(app.link.SdoReadIndex(index, 0, true));
}

void Write(Vantor& app, uint32_t index, int64_t value, int size)
{
    app.link.SdoWriteIndex(index, 0, value, size, true);
}

void WriteControlword(Vantor& app, int64_t cw) { Write(app, kControlword, cw, 2); }
int64_t ReadStatusword(Vantor& app) { return ReadSigned(app, kStatusword); }

bool HaltAsked(Vantor& app) { return app.form1().cmdHalt->text() != QStringLiteral("Motion"); }

int16_t Low16(int64_t v) { return static_cast<int16_t>(static_cast<uint16_t>(v & 0xFFFF)); }

// Each command below reads the words it changes and writes them under one UserInputHold: a click
// cannot put another command between the read and the write.

// A controlword change: new = (cw And mask) Or bits.
struct CwStep {
    int state;  // statusword And 6Fh
    int64_t mask;
    int64_t bits;
};

// One step forward per click: Switch On Disabled, Ready to Switch On, Switched On, Operation
// Enabled, Quick Stop Active (and back to Switch On Disabled). Quick Stop Active and Fault are
// handled apart.
const CwStep kToggleForward[] = {
    {0x40, 0xFF76, 0x06}, // Shutdown
    {0x60, 0xFF76, 0x06},
    {0x21, 0xFF77, 0x07}, // Switch On
    {0x23, 0xFF7F, 0x0F}, // Enable Operation
    {0x27, 0xFF7B, 0x0B}, // Quick Stop
};
const CwStep kToggleBack[] = {
    {0x27, 0xFF77, 0x07}, // Switch On: to Switched On
    {0x23, 0xFF76, 0x06}, // Shutdown: to Ready to Switch On
    {0x21, 0xFF7B, 0x0B}, // Quick Stop: to Switch On Disabled
};

struct KeyStep {
    char key;
    int state;
    int64_t mask;
    int64_t bits;
};
// The state box's keypad: "2" down, "8" up, "4" left, "6" right of the state diagram.
const KeyStep kKeypad[] = {
    {'2', 0x40, 0xFFF8, 0x06}, {'2', 0x60, 0xFFF8, 0x06}, // Shutdown
    {'2', 0x21, 0xFFF0, 0x07},                            // Switch On
    {'2', 0x23, 0xFFF0, 0x0F},                            // Enable Operation
    {'2', 0x27, 0xFFFD, 0x00},                            // Disable Voltage
    {'8', 0x21, 0xFFFD, 0x00}, {'8', 0x07, 0xFFFD, 0x00}, // Disable Voltage
    {'8', 0x23, 0xFFF8, 0x06},                            // Shutdown
    {'8', 0x27, 0xFFF0, 0x07},                            // Switch On (disable operation)
    {'4', 0x23, 0xFFFD, 0x00},                            // Disable Voltage
    {'4', 0x27, 0xFFF9, 0x02}, {'4', 0x21, 0xFFF9, 0x02}, // Quick Stop
    {'6', 0x27, 0xFFF8, 0x06},                            // Shutdown
    {'6', 0x07, 0xFFF0, 0x0F},                            // Enable Operation
};

template <size_t N>
const CwStep* FindStep(const CwStep (&table)[N], int state)
{
    for (const auto& s : table)
        if (s.state == state) return &s;
    return nullptr;
}

void ToggleBy(Vantor& app, const CwStep* step)
{
    auto& copy = app.st.ControlwordCopy;
    copy = Low16((copy & step->mask) | step->bits);
    WriteControlword(app, copy);
    ReadStatusword(app);
}

// The drive's state (statusword And 6Fh) and controlword for a toggle; nothing when either read
// failed (the toggle then writes nothing).
bool ReadForToggle(Vantor& app, const char* what, int& state)
{
    const auto sw = ReadStatuswordForChange(app, what);
    if (!sw) return false;
    const auto cw = ReadControlwordForChange(app, what);
    if (!cw) return false;
    state = static_cast<int>(*sw & 0x6F);
    app.st.ControlwordCopy = Low16(*cw);
    return true;
}

} // namespace

void MoveProfilePosition402(Vantor& app, int32_t target, bool relative, bool immediate)
{
    const UserInputHold hold(app.pump);
    const auto read = ReadControlwordForChange(app, "Position move");
    if (!read) return; // no target either: the move is not made
    int64_t cw = *read & 0xFE9F; // change-immediately, relative and halt cleared
    if (relative) cw |= 0x40;
    if (immediate) cw |= 0x20;
    if (HaltAsked(app)) cw |= 0x100;
    Write(app, 0x607A, target, 4);
    cw |= 0x10; // new set-point
    WriteControlword(app, cw);
    ReadStatusword(app);
    cw &= 0xFFEF;
    WriteControlword(app, cw);
    ReadStatusword(app);
}

void MoveProfileVelocity402(Vantor& app, int32_t target, bool, bool)
{
    const UserInputHold hold(app.pump);
    Write(app, 0x60FF, target, 4);
    const auto cw = ReadControlwordForChange(app, "Velocity move halt");
    if (cw && !(*cw & 0x100) && HaltAsked(app)) WriteControlword(app, *cw | 0x100);
}

void MoveProfileTorque402(Vantor& app, int32_t target, bool, bool)
{
    const UserInputHold hold(app.pump);
    Write(app, 0x6071, target, 2);
    const bool halt = HaltAsked(app);
    ChangeControlword(app, "Torque move", [halt](int64_t cw) { return (cw & 0xFEFF) | (halt ? 0x100 : 0); });
}

void StartHoming402(Vantor& app)
{
    ChangeControlword(app, "Homing start", [](int64_t cw) { return (cw & 0xFFEF) | 0x10; });
}

void StopHoming402(Vantor& app)
{
    ChangeControlword(app, "Homing stop", [](int64_t cw) { return cw & 0xFFEF; });
}

void StartHomeMethod35(Vantor& app)
{
    const UserInputHold hold(app.pump);
    Write(app, 0x6098, 35, 1);
    StartHoming402(app);
}

void StopHomeMethod35(Vantor& app)
{
    StopHoming402(app);
}

void OperationEnableToggle402(Vantor& app)
{
    const UserInputHold hold(app.pump);
    int state = 0;
    if (!ReadForToggle(app, "Operation toggle", state)) return;
    if (const CwStep* step = FindStep(kToggleForward, state)) {
        ToggleBy(app, step);
    } else if (state == 0x07) {
        WriteControlword(app, 9); // Disable Voltage
        ReadStatusword(app);
    } else if (state == 0x08 || state == 0x28) {
        WriteControlword(app, 0); // Fault Reset: a rising edge of bit 7
        WriteControlword(app, 0x80);
        WriteControlword(app, 0);
        ReadStatusword(app);
    }
}

void OperationEnableToggleBack402(Vantor& app)
{
    const UserInputHold hold(app.pump);
    int state = 0;
    if (!ReadForToggle(app, "Toggle back", state)) return;
    if (const CwStep* step = FindStep(kToggleBack, state)) ToggleBy(app, step);
}

void Exercise402Transitions(Vantor& app)
{
    const UserInputHold hold(app.pump);
    const QString tag = Tag(app.form1().Text402State[0]);
    const char key = tag.isEmpty() ? '\0' : tag[0].toLatin1();
    const auto sw = ReadStatuswordForChange(app, "Keypad command");
    if (!sw) return;
    const int state = static_cast<int>(*sw & 0x6F);
    for (const auto& row : kKeypad) {
        if (row.key != key || row.state != state) continue;
        if (ChangeControlword(app, "Keypad command", [&row](int64_t cw) { return (cw & row.mask) | row.bits; }))
            ReadStatusword(app);
        return;
    }
}

void WriteModesOfOperation(Vantor& app)
{
    Write(app, 0x6060, app.st.PendingModeValue, 1);
}

void WriteHaltBit402(Vantor& app)
{
    const bool halt = HaltAsked(app);
    ChangeControlword(app, "Halt", [halt](int64_t cw) { return halt ? cw | 0x100 : cw & 0xFFFFFEFF; });
}

void RequestMove402(Vantor& app, MoveKind kind, int32_t target)
{
    AppState& st = app.st;
    Form1& f = app.form1();
    st.MoveImmediate = f.cmdImed->text() == QStringLiteral("Immediate");
    st.MoveRelative = f.cmdRelAbsN->text() == QStringLiteral("Relative");
    switch (kind) {
    case MoveKind::Position:
        st.PendingMovePosition = true;
        st.MoveTargetPosition = target;
        break;
    case MoveKind::Velocity:
        st.PendingMoveVelocity = true;
        st.MoveTargetVelocity = target;
        break;
    case MoveKind::Torque:
        st.PendingMoveTorque = true;
        st.MoveTargetTorque = target;
        break;
    }
}

void ServePendingMoves402(Vantor& app)
{
    AppState& st = app.st;
    if (st.PendingMovePosition) {
        st.PendingMovePosition = false;
        MoveProfilePosition402(app, st.MoveTargetPosition, st.MoveRelative, st.MoveImmediate);
    }
    if (st.PendingMoveVelocity) {
        st.PendingMoveVelocity = false;
        MoveProfileVelocity402(app, st.MoveTargetVelocity, st.MoveRelative, st.MoveImmediate);
    }
    if (st.PendingMoveTorque) {
        st.PendingMoveTorque = false;
        MoveProfileTorque402(app, st.MoveTargetTorque, st.MoveRelative, st.MoveImmediate);
    }
}

int32_t PendingTarget402(Vantor& app, MoveKind kind)
{
    switch (kind) {
    case MoveKind::Position: return app.st.MoveTargetPosition;
    case MoveKind::Velocity: return app.st.MoveTargetVelocity;
    case MoveKind::Torque: return app.st.MoveTargetTorque;
    }
    return 0;
}
