#include "windows/multiturn/install.h"

#include "app/vantor.h"
#include "windows/multiturn/form29.h"
#include "windows/multiturn/form30.h"
#include "windows/multiturn/form33.h"
#include "windows/multiturn/form34.h"
#include "windows/multiturn/form35.h"
#include "windows/multiturn/form37.h"
#include "windows/multiturn/form38.h"

void InstallMultiturn(Vantor& app)
{
    app.forms.setFactory(29, [](Vantor& a) -> VForm* { return new Form29(a); });
    app.forms.setFactory(30, [](Vantor& a) -> VForm* { return new Form30(a); });
    app.forms.setFactory(33, [](Vantor& a) -> VForm* { return new Form33(a); });
    app.forms.setFactory(35, [](Vantor& a) -> VForm* { return new Form35(a); });
    app.forms.setFactory(37, [](Vantor& a) -> VForm* { return new Form37(a); });
    app.forms.setFactory(34, [](Vantor& a) -> VForm* { return new Form34(a); });
    app.forms.setFactory(38, [](Vantor& a) -> VForm* { return new Form38(a); });
}
