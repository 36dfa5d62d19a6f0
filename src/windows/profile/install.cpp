/*
 * Registers windows 5 to 8 with the program's forms, each as a number, a title and a function that
 * creates the window when called.
 */
#include "windows/profile/install.h"

#include "app/vantor.h"
#include "windows/profile/form5.h"
#include "windows/profile/form6.h"
#include "windows/profile/form7.h"
#include "windows/profile/form8.h"

void InstallProfile(Vantor& app)
{
    const Forms::Entry windows[] = {
        {5, "Save/Restore Parameters", [](Vantor& a) -> VForm* { return new Form5(a); }},
        {6, "DS301, Error Reg, Node Guard, Heartbeat, Test", [](Vantor& a) -> VForm* { return new Form6(a); }},
        {7, "Factory Unit Configuration", [](Vantor& a) -> VForm* { return new Form7(a); }},
        {8, "PDOs", [](Vantor& a) -> VForm* { return new Form8(a); }},
    };
    // The array is local, so anything kept after this call must be a copy.
    app.forms.install(windows);
}
