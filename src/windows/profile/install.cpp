#include "windows/profile/install.h"

#include "app/vantor.h"
#include "windows/profile/form5.h"
#include "windows/profile/form6.h"
#include "windows/profile/form7.h"
#include "windows/profile/form8.h"

void InstallProfile(Vantor& app)
{
    app.forms.setFactory(5, [](Vantor& a) -> VForm* { return new Form5(a); });
    app.forms.setFactory(6, [](Vantor& a) -> VForm* { return new Form6(a); });
    app.forms.setFactory(7, [](Vantor& a) -> VForm* { return new Form7(a); });
    app.forms.setFactory(8, [](Vantor& a) -> VForm* { return new Form8(a); });
}
