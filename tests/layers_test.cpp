// The layers include only downwards: link <- winsys <- app <- {trace, upgrade, windows/*} <- program;
// sim uses link only; a window folder includes no other window folder.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

namespace {
namespace fs = std::filesystem;

// The layer of a path below src/ ("windows/motion/x.h" -> "windows/motion", "app/x.h" -> "app").
std::string LayerOf(const std::string& rel)
{
    const auto slash = rel.find('/');
    if (slash == std::string::npos) return "";
    std::string top = rel.substr(0, slash);
    if (top == "windows") {
        const auto second = rel.find('/', slash + 1);
        return second == std::string::npos ? top : rel.substr(0, second);
    }
    return top;
}

bool Allowed(const std::string& from, const std::string& to)
{
    if (from == to) return true;
    if (from == "link") return false;
    if (from == "sim") return to == "link";
    if (from == "winsys") return to == "link";
    if (from == "app") return to == "link" || to == "winsys";
    if (from == "program") return to != "sim";
    if (from == "") return true; // main.cpp puts the program together
    return to == "link" || to == "app"; // trace, upgrade and every window folder
}

TEST(Layers, IncludesGoOnlyDownwards)
{
    const fs::path src(VANTOR_SOURCE_DIR);
    const std::regex inc(R"re(^\s*#\s*include\s*"([^"]+)")re");
    std::vector<std::string> bad;
    int files = 0;
    for (const auto& e : fs::recursive_directory_iterator(src)) {
        if (!e.is_regular_file()) continue;
        const std::string ext = e.path().extension().string();
        if (ext != ".h" && ext != ".cpp") continue;
        ++files;
        const std::string rel = fs::relative(e.path(), src).generic_string();
        const std::string from = LayerOf(rel);
        std::ifstream in(e.path());
        std::string line;
        while (std::getline(in, line)) {
            std::smatch m;
            if (!std::regex_search(line, m, inc)) continue;
            const std::string target = m[1].str();
            if (target.find('/') == std::string::npos) continue; // a file beside it
            const std::string to = LayerOf(target);
            if (!Allowed(from, to)) bad.push_back(rel + " includes " + target);
        }
    }
    EXPECT_GT(files, 0);
    for (const auto& b : bad) ADD_FAILURE() << b;
}

// Qt's private window-system interface (and the X server's own events) is the window-system
// layer's: the bus layer and the simulator, which every test of the bus links, reach none of it.
TEST(Layers, OnlyTheWindowSystemLayerAndAboveReachQtsPrivateInterface)
{
    const fs::path src(VANTOR_SOURCE_DIR);
    const std::regex priv(R"re(^\s*#\s*include\s*<(qpa/|private/|xcb/|[^>]*_p\.h>))re");
    std::vector<std::string> bad;
    int files = 0;
    bool winsysReaches = false;
    for (const auto& e : fs::recursive_directory_iterator(src)) {
        if (!e.is_regular_file()) continue;
        const std::string rel = fs::relative(e.path(), src).generic_string();
        const std::string layer = LayerOf(rel);
        std::ifstream in(e.path());
        std::string line;
        while (std::getline(in, line)) {
            if (!std::regex_search(line, priv)) continue;
            if (layer == "link" || layer == "sim") bad.push_back(rel + ": " + line);
            if (layer == "winsys") winsysReaches = true;
        }
        files += layer == "link" || layer == "sim";
    }
    EXPECT_GT(files, 0);
    EXPECT_TRUE(winsysReaches) << "the window-system layer holds the input at Qt's window-system queue";
    for (const auto& b : bad) ADD_FAILURE() << b;
}

TEST(Layers, RuleTable)
{
    struct Case {
        const char* from;
        const char* to;
        bool ok;
    } cases[] = {
        {"link", "app", false},     {"sim", "link", true},          {"sim", "app", false},
        {"app", "link", true},      {"app", "trace", false},        {"app", "windows/motion", false},
        {"app", "upgrade", false},  {"trace", "app", true},         {"upgrade", "trace", false},
        {"windows/motion", "windows/profile", false},               {"windows/hardware", "app", true},
        {"program", "windows/multiturn", true},                     {"program", "sim", false},
        {"link", "winsys", false},  {"sim", "winsys", false},       {"winsys", "link", true},
        {"winsys", "app", false},   {"app", "winsys", true},        {"trace", "winsys", false},
    };
    for (const auto& c : cases) EXPECT_EQ(Allowed(c.from, c.to), c.ok) << c.from << " -> " << c.to;
}

} // namespace
