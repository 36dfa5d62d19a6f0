// The main window's control set and command handlers.
#include "app/form1.h"

void Form1::buildControls() {}
void Form1::serveRequests() {}
