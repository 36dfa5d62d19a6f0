#include "windows/profile/install.h"

#include "app/vantor.h"
#include "windows/profile/form6.h"

void InstallProfile(Vantor& app)
{
    app.forms.setFactory(6, [](Vantor& a) -> VForm* { return new Form6(a); });
}
