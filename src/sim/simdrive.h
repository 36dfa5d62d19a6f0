#pragma once
// The node lives in sim/node/.
#include "sim/node/simdrive.h"
