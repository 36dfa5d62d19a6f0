#pragma once
// Which objects the connected drive has: decided from the firmware version text and the unit type.
#include <cstdint>
#include <QString>

struct AppState;

// True unless the firmware version is older than the one that brought the object, or the unit
// type lacks it. Version texts are compared as plain text, character code by character code.
bool IsIndexSupported(const QString& glbVersion, const QString& glbUnitType, uint32_t index, int sub);
bool IsIndexSupported(const AppState& st, uint32_t index, int sub);
