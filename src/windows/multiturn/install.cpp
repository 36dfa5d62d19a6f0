/*
 * Registers the multiturn windows with the program's window list, as a table of number, title and
 * creating function handed over in one call.
 */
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
    // The lambdas capture nothing and get the program object when called, so filling this table
    // creates no window. The array itself lasts only until this function returns.
    const Forms::Entry windows[] = {
        {29, "Renesas Nvm1", [](Vantor& a) -> VForm* { return new Form29(a); }},
        {30, "Renesas Nvm2", [](Vantor& a) -> VForm* { return new Form30(a); }},
        {33, "Multiturn PMX", [](Vantor& a) -> VForm* { return new Form33(a); }},
        {35, "Renesas IIC Registers", [](Vantor& a) -> VForm* { return new Form35(a); }},
        {37, "PvlFlow and Troubleshoot", [](Vantor& a) -> VForm* { return new Form37(a); }},
        {34, "Multiturn Registers and Software Values", [](Vantor& a) -> VForm* { return new Form34(a); }},
        {38, "Pvl Cycle Power Test", [](Vantor& a) -> VForm* { return new Form38(a); }},
    };
    app.forms.install(windows);
}
