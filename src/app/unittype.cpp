#include "app/vantor.h"

void Vantor::DetermineUnitType() {}
