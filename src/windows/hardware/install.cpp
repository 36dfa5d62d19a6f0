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
    app.forms.setFactory(13, [&charger](Vantor& a) -> VForm* { return new Form13(a, charger); });
    TorqueSamples& torque = app.own(std::make_shared<TorqueSamples>());
    app.forms.setFactory(23, [&torque](Vantor& a) -> VForm* { return new Form23(a, torque); });
    app.forms.setFactory(21, [&leadLag](Vantor& a) -> VForm* { return new Form21(a, leadLag); });
    app.forms.setFactory(26, [&leadLag](Vantor& a) -> VForm* { return new Form26(a, leadLag); });
    app.forms.setFactory(27, [](Vantor& a) -> VForm* { return new Form27(a); });
    app.forms.setFactory(28, [](Vantor& a) -> VForm* { return new Form28(a); });
    app.forms.setFactory(24, [](Vantor& a) -> VForm* { return new Form24(a); });
    app.forms.setFactory(32, [](Vantor& a) -> VForm* { return new Form32(a); });
}
