#pragma once
// The object dictionary lives in sim/objects/.
#include "sim/objects/od.h"
