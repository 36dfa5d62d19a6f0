// Runs a fuzz target once over every file of the folders (or the files) given: the regression
// run of its seed corpus. Usage: fuzz_seeds NAME FOLDER|FILE... A crash or a sanitizer report fails it; an empty corpus fails too, so a
// misspelt folder does not pass unnoticed.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "entrytable.h"

namespace fs = std::filesystem;

static bool RunFile(const FuzzEntry& target, const fs::path& p)
{
    std::ifstream in(p, std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "cannot read %s\n", p.c_str());
        return false;
    }
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // A copy of its own, so reading past the input shows under the address sanitizer.
    std::vector<uint8_t> data(bytes.begin(), bytes.end());
    target.run(data.empty() ? nullptr : data.data(), data.size());
    return true;
}

int main(int argc, char** argv)
{
    const FuzzEntry* target = kFuzzEntries;
    while (target->name && (argc < 2 || std::strcmp(target->name, argv[1]) != 0)) ++target;
    if (!target->name) {
        std::fprintf(stderr, "usage: fuzz_seeds NAME FOLDER|FILE...; NAME is one of:");
        for (const FuzzEntry* t = kFuzzEntries; t->name; ++t) std::fprintf(stderr, " %s", t->name);
        std::fprintf(stderr, "\n");
        return 1;
    }
    std::vector<fs::path> files;
    for (int i = 2; i < argc; ++i) {
        const fs::path arg(argv[i]);
        if (fs::is_directory(arg)) {
            for (const auto& e : fs::recursive_directory_iterator(arg))
                if (e.is_regular_file()) files.push_back(e.path());
        } else {
            files.push_back(arg);
        }
    }
    std::sort(files.begin(), files.end());
    if (files.empty()) {
        std::fprintf(stderr, "no seed files\n");
        return 1;
    }
    for (const auto& f : files) {
        if (!RunFile(*target, f)) return 1;
    }
    std::printf("%zu seed files run\n", files.size());
    return 0;
}
