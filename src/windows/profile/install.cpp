#include "windows/profile/install.h"

#include "app/vantor.h"
#include "windows/profile/form5.h"

void InstallProfile(Vantor& app)
{
    app.forms.setFactory(5, [](Vantor& a) -> VForm* { return new Form5(a); });
}
