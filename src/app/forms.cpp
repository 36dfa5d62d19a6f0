#include "app/forms.h"

#include <QPointer>

#include "app/form1.h"
#include "app/vantor.h"
#include "app/vform.h"
#include "trace/form22.h"
#include "trace/form9.h"
#include "upgrade/form3.h"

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
    {16, "Help"},
    {17, "Timing Diagrams"},
    {18, "NMT Reset and Store/Restore Help"},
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

std::array<Forms::Factory, 39>& factories()
{
    static std::array<Forms::Factory, 39> f = [] {
        std::array<Forms::Factory, 39> t{};
        t[1] = [](Vantor& a) -> VForm* { return new Form1(a); };
        t[3] = [](Vantor& a) -> VForm* { return new Form3(a); };
        t[9] = [](Vantor& a) -> VForm* { return new Form9(a); };
        t[22] = [](Vantor& a) -> VForm* { return new Form22(a); };
        return t;
    }();
    return f;
}
} // namespace

const char* WindowCaption(int n)
{
    for (const auto& row : kCaptions)
        if (row.number == n) return row.caption;
    return nullptr;
}

Forms::Forms(Vantor& app) : app_(app) {}

Forms::~Forms()
{
    for (auto*& f : forms_) {
        delete f;
        f = nullptr;
    }
}

void Forms::setFactory(int n, Factory f)
{
    if (n >= 1 && n <= 38) factories()[n] = std::move(f);
}

VForm& Forms::get(int n)
{
    if (n < 1 || n > 38) n = 12; // no such window: an empty form stands in
    if (!forms_[n]) {
        auto& make = factories()[n];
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
    forms_[n] = nullptr;
    f->deleteLater();
}
