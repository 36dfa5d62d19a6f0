// The main window's index grid.
#include "app/form1.h"

void Form1::buildGrid() {}
void Form1::refreshGrid() {}
