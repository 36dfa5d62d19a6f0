#include "trace/form9.h"

Form9::Form9(Vantor& app) : VForm(app, 9, QStringLiteral("Message Screen and Script Generator")) {}

void Form9::ServiceMessageScreen()
{
    if (!isVisible()) return;
}

#include "app/refresh.h"
#include "app/vantor.h"

void ServiceMessageScreen(Vantor& app) { app.form9().ServiceMessageScreen(); }
