#pragma once
// The fuzz targets the seed runner holds, by name; the table ends with a row of null pointers.
#include <cstddef>
#include <cstdint>

struct FuzzEntry {
    const char* name;
    int (*run)(const uint8_t* data, size_t size);
};
extern const FuzzEntry kFuzzEntries[];
