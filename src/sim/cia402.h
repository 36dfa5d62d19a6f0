#pragma once
// The CiA 402 behaviour lives in sim/cia402/.
#include "sim/cia402/cia402.h"
