/*
 * Creates the state the hardware windows share and registers the windows with the program, each as
 * a number, a title and a function that makes the form. The shared objects come first because the
 * making functions refer to them.
 */
#include "windows/hardware/install.h"

#include <memory>

#include "app/vantor.h"
#include "windows/hardware/form13.h"
#include "windows/hardware/form21.h"
#include "windows/hardware/form23.h"
#include "windows/hardware/form24.h"
#include "windows/hardware/form26.h"
#include "windows/hardware/form27.h"
#include "windows/hardware/form28.h"
#include "windows/hardware/form32.h"
#include "windows/hardware/leadlag.h"

void InstallHardware(Vantor& app)
{
    // Lead/lag and commutation values shared by the hybrid and the Lattice register windows.
    LeadLagState& leadLag = app.own(std::make_shared<LeadLagState>());
    // Charger statistics and torque samples last as long as the program.
    ChargerStats& charger = app.own(std::make_shared<ChargerStats>());
    TorqueSamples& torque = app.own(std::make_shared<TorqueSamples>());
    // The lambdas run after this function may have returned. Their captured references stay good
    // because they name the objects handed to app.own, not locals. Forms 21 and 26 get the same
    // LeadLagState, so each sees the values the other computed.
    const Forms::Entry windows[] = {
        {13, "Step, Direction, Capture In, and Trip Out", [&charger](Vantor& a) -> VForm* { return new Form13(a, charger); }},
        {23, "Hybrid Functionality", [&torque](Vantor& a) -> VForm* { return new Form23(a, torque); }},
        {21, "Hybrid Registers", [&leadLag](Vantor& a) -> VForm* { return new Form21(a, leadLag); }},
        {26, "Lattice Registers", [&leadLag](Vantor& a) -> VForm* { return new Form26(a, leadLag); }},
        {27, "Lattice Factor Bounds", [](Vantor& a) -> VForm* { return new Form27(a); }},
        {28, "Lattice Indexer Registers", [](Vantor& a) -> VForm* { return new Form28(a); }},
        {24, "Q7k Motor Registers", [](Vantor& a) -> VForm* { return new Form24(a); }},
        {32, "CAN Registers (Q7000s)", [](Vantor& a) -> VForm* { return new Form32(a); }},
    };
    app.forms.install(windows);
}
