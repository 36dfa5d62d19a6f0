/*
 * Owns the program's numbered windows and builds each one lazily: get() makes a window through its
 * registered factory, or a plain captioned one if there is none, and keeps the pointer for later
 * calls. runTurn() and release() share a depth count per number, so a window released while its
 * turn is running is parked and destroyed only after the outermost turn ends. Factories have to be
 * registered before the first get() of their number, because an existing window is not rebuilt.
 */
#include "app/forms.h"

#include <QPointer>
#include <cstdlib>

#include "app/form1.h"
#include "app/form16.h"
#include "app/form17.h"
#include "app/form18.h"
#include "app/vantor.h"
#include "app/vform.h"

namespace {
// Window captions (data).
const WindowRow kCaptions[] = {
    {1, "Vantor v3.54.3,  v7.23.57, v9.20, Apr 12, 2024"},
    {2, "Position and Velocity Graph"},
    {3, "CANopen Upgrade Window Screen (v9.20) June 20, 2016"},
    {4, "Homing (Ch11), External IO (Ch20),  Bridge & Brake"},
    {5, "Save/Restore Parameters"},
    {6, "DS301, Error Reg, Node Guard, Heartbeat, Test"},
    {7, "Factory Unit Configuration"},
    {8, "PDOs"},
    {9, "Message Screen and Script Generator"},
    {10, "More Device Control - DSP402 (Ch8)"},
    {11, "Position, Velocity, and Homing  Modes Status - DSP402  Ch8, 12, 14, 11"},
    {12, "Form12"},
    {13, "Step, Direction, Capture In, and Trip Out"},
    {14, "Factor Group (Ch9)"},
    {15, "Encoder Auto-Sync Tests"},
    {16, "Help Window"},
    {17, "Help Window: Bridge, Brake, and Encoder Timings to Operation_Enable"},
    {18, "Help Window: NMT Resets, PowerOn, Store, Restore, Default Values"},
    {19, "Help"},
    {20, "Cyclic Sync Position Mode (Ch17) Functionality"},
    {21, "Hybrid Registers"},
    {22, "Message Timing Monitor, Dec 16th, 2016"},
    {23, "Hybrid Functionality"},
    {24, "Q7k Motor Registers"},
    {25, "Help"},
    {26, "Lattice Registers"},
    {27, "Lattice Factor Bounds"},
    {28, "Lattice Indexer Registers"},
    {29, "Renesas Nvm1"},
    {30, "Renesas Nvm2"},
    {31, "NodeId and Baud Sdo"},
    {32, "CAN Registers (Q7000s)"},
    {33, "Multiturn PMX"},
    {34, "Multiturn Registers and Software Values"},
    {35, "Renesas IIC Registers"},
    {36, "Manual EncoderIn Mode (In3,4)"},
    {37, "PvlFlow and Troubleshoot"},
    {38, "Pvl Cycle Power Test"},
};

} // namespace

const char* WindowCaption(int n)
{
    for (const auto& row : kCaptions)
        if (row.number == n) return row.caption;
    return nullptr;
}

Forms::Forms(Vantor& app) : app_(app)
{
    factories_[1] = [](Vantor& a) -> VForm* { return new Form1(a); };
    factories_[16] = [](Vantor& a) -> VForm* { return new Form16(a); };
    factories_[17] = [](Vantor& a) -> VForm* { return new Form17(a); };
    factories_[18] = [](Vantor& a) -> VForm* { return new Form18(a); };
}

// Windows that release() already handed to deleteLater() are in neither array, so they are not
// deleted twice here.
Forms::~Forms()
{
    for (auto*& f : forms_) {
        delete f;
        f = nullptr;
    }
    for (auto*& f : dying_) {
        delete f;
        f = nullptr;
    }
}

void Forms::setFactory(int n, Factory f)
{
    if (n >= 1 && n <= 38) factories_[n] = std::move(f);
}

// Titles are kept as bare pointers, so the strings must outlive this object; the factories are
// copied.
void Forms::install(std::span<const Entry> windows)
{
    for (const Entry& e : windows) {
        setFactory(e.number, e.make);
        if (e.number >= 1 && e.number <= 38) titles_[e.number] = e.title;
    }
}

void Forms::setTurn(int n, Turn t)
{
    if (n >= 1 && n <= 38) turns_[n] = std::move(t);
}

void Forms::badCast(int n, const char* type)
{
    std::fprintf(stderr, "Form%d is not a %s\n", n, type);
    std::abort();
}

VForm& Forms::get(int n)
{
    // get(40) returns window 12, while exists(40) stays false and release(40) does nothing.
    if (n < 1 || n > 38) n = 12; // no such window: an empty form stands in
    if (!forms_[n]) {
        auto& make = factories_[n];
        // The slot is filled only once the constructor has returned, so exists(n) is still false
        // while the window is being built.
        forms_[n] = make ? make(app_) : new VForm(app_, n, QString::fromLatin1(WindowCaption(n)));
    }
    return *forms_[n];
}

bool Forms::isVisible(int n) const
{
    return exists(n) && forms_[n]->isVisible();
}

void Forms::release(int n)
{
    if (!exists(n)) return;
    VForm* f = forms_[n];
    // Clearing the slot first means a get(n) from here on builds a fresh window, even while the
    // old one finishes its turn.
    forms_[n] = nullptr;
    f->hide();
    if (turnDepth_[n] > 0) {
        delete dying_[n];
        dying_[n] = f; // its routine is still running: destroyed when the turn returns
        return;
    }
    // Deferred to the event loop, so a window can be released from one of its own handlers.
    f->deleteLater();
}

void Forms::runTurn(int n)
{
    if (n < 1 || n > 38) return;
    // Turns can nest: released at depth 2, a window survives the inner return (depth 1) and goes
    // when the outer one reaches 0.
    ++turnDepth_[n];
    if (turns_[n]) turns_[n](app_);
    else get(n).turn();
    if (--turnDepth_[n] == 0 && dying_[n]) {
        VForm* f = dying_[n];
        dying_[n] = nullptr;
        f->deleteLater();
    }
}
