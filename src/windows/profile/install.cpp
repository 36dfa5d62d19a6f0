#include "windows/profile/install.h"

#include "app/vantor.h"
#include "windows/profile/form5.h"
#include "windows/profile/form6.h"

void InstallProfile(Vantor& app)
{
    app.forms.setFactory(5, [](Vantor& a) -> VForm* { return new Form5(a); });
    app.forms.setFactory(6, [](Vantor& a) -> VForm* { return new Form6(a); });
}
