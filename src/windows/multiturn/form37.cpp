/*
 * Lays out 64 byte-sized values in two columns and leaves reading and writing them to one index
 * grid. Rows64 builds the captions and positions once, Rows hands them out, and the constructor
 * passes them to the grid, which a refresh then drives while the window is visible.
 */
#include "windows/multiturn/form37.h"

#include <array>
#include <cstdio>
#include <string>

#include "app/vantor.h"

namespace {

constexpr int kObjects = 2, kSubs = 32;
constexpr int kColumnLeft = 3000, kCellLeft = 1300, kCaptionLeft = 2300; // twips
constexpr int kBlockGap = 120;                                           // twips between blocks of eight
constexpr int kMargin = 120; // twips between the window's edges and the columns

// Each column shows sub-index 32 at the top, then 1 to 31, in blocks of eight:
// (32, 1..7), (8..15), (16..23), (24..31).
int TopOf(int sub)
{
    // Sub-index 32 takes the place a sub-index 0 would have; sub-index 8 starts the second block,
    // eight rows and one gap below it.
    if (sub == kSubs) return kMargin;
    const int gaps = (sub >= 8) + (sub >= 16) + (sub >= 24);
    return kMargin + sub * IndexGrid::kRowTwips + gaps * kBlockGap;
}

struct Built {
    std::array<std::array<char, 24>, kObjects * kSubs> captions{};
    std::array<GridRowDef, kObjects * kSubs> defs{};
};

const Built& Rows64()
{
    static const Built built = [] {
        Built b;
        for (int o = 0; o < kObjects; ++o)
            for (int s = 1; s <= kSubs; ++s) {
                // Rows run by object, then by sub-index from 1: o = 1, s = 5 gives row 36 with
                // caption "Idx5521h.05".
                const int k = o * kSubs + s - 1;
                std::snprintf(b.captions[k].data(), b.captions[k].size(), "Idx%04Xh.%02d", 0x5520 + o, s);
                GridRowDef d{b.captions[k].data(), "U1", "d", "RWR", "?"};
                d.top = TopOf(s);
                d.left = kMargin + o * kColumnLeft;
                b.defs[k] = d;
            }
        return b;
    }();
    return built;
}

} // namespace

std::span<const GridRowDef> Form37::Rows() { return Rows64().defs; }

Form37::Form37(Vantor& app) : VForm(app, 37, QStringLiteral("PvlFlow and Troubleshoot"))
{
    GridOptions o;
    o.subIndex = SubIndexForm::TwoDecimal;
    o.colourStep = true;
    o.readNeedsCycleReading = true;
    o.traceWrites = true;
    o.placeByTwips = true;
    o.cellLeft = kCellLeft;
    o.captionLeft = kCaptionLeft;
    grid = new IndexGrid(app, Rows(), o, this);
}

void Form37::RefreshPvlFlowWindow()
{
    if (!isVisible()) return;
    grid->pass();
}
