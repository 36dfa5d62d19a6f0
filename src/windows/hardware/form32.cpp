/*
 * Lists the CAN controller's registers as grid rows and decodes the identifiers of its filters and
 * buffers. The rows are made once from two tables, one of single registers and one of repeated
 * blocks, and serve both the grid and the placing of headings and identifier boxes. A refresh runs
 * one grid pass, and the rows read come back to decode, which writes the boxes. Decoding depends
 * on the row order, because passId_ carries an identifier from the row that holds it to the rows
 * after it.
 */
#include "windows/hardware/form32.h"

#include <cstdio>
#include <deque>
#include <string>
#include <vector>
#include <QLabel>

#include "app/layoutkit.h"
#include "app/registers.h"
#include "app/settings.h"
#include "app/vantor.h"
#include "link/valuehelpers.h"

namespace {

// The set-up and status registers: address, type, description.
struct SetupRow {
    uint32_t address;
    const char* type;
    const char* caption;
};
const SetupRow kSetup[] = {
    {0x0100, "U1", "h CDIVCAN ="}, {0x0101, "U3", "h CBTR ="},  {0x0104, "U1", "h CMCR ="},
    {0x0105, "U1", "h CRAFEN ="},  {0x0106, "U1", "h CTARR="},  {0x0107, "U1", "h CIER"},
    {0x0108, "U1", "h CCFLG="},    {0x0109, "U1", "h CCISR="},  {0x010A, "U1", "h CIDAH0"},
    {0x010B, "U1", "h CIDAH1"},    {0x010C, "U1", "h CEFR"},    {0x010D, "U1", "h CRXERR"},
    {0x010E, "U1", "h CTXERR"},    {0x010F, "U1", "h CVER"},
};
// Positions in kSetup, counted from 0, of the rows at 0105h, 010Ah and 010Bh. They must move along
// when a row is inserted before them, or the wrong rows leave the set-up column.
constexpr int kRowCraFen = 3, kRowCidah0 = 8, kRowCidah1 = 9;

// The filters and buffers: how many, where the first is, the distance between them, and the
// registers of one (offset, type, description; "%d" takes the number of the filter or buffer).
struct Member {
    uint32_t offset;
    const char* type;
    const char* caption;
};
struct Block {
    const char* heading;
    int count;
    uint32_t base;
    uint32_t stride;
    std::vector<Member> members;
};
// The order matters twice. Built gives block n column n + 1 and treats blocks 0 and 2 specially,
// and decode needs the identifier or code at offset 0 to come before the other rows of its filter
// or buffer.
const Block kBlocks[] = {
    {"Rx Filters", 7, 0x0110, 8, {{0x0, "U4", "h C ID AC Reg%d"}, {0x4, "U4", "h C ID Mask"}}},
    {"Tx Buffers", 3, 0x0150, 0x10,
     {{0x0, "U4", "h Tx%d CobId"}, {0x4, "U4", "h Data3..0"}, {0x8, "U4", "h Data7..4"},
      {0xC, "U1", "h Rtr, Ide; Dlc"}, {0xD, "U1", "h Tx Priority"}}},
    {"Rx Buffers", 2, 0x0180, 0x10,
     {{0x0, "U4", "h Rx%d CobId"}, {0x4, "U4", "h Data3..0"}, {0x8, "U4", "h Data7..4"},
      {0xC, "U1", "h Rtr, Ide; Dlc"}}},
};

// Placing: four columns (set-up, filters, transmit, receive buffers), twips.
constexpr int kForm32ColumnWidth = 4300, kRowH = IndexGrid::kRowTwips, kBoxW = 1500;
constexpr int kCellLeft = 700, kForm32CaptionLeft = 1900;

struct BuiltRows {
    // A deque, because push_back leaves its existing elements where they are. In a vector, growth
    // would move the strings and the pointers already handed out by keep would dangle.
    std::deque<std::string> texts; // the strings the definitions point into
    std::vector<GridRowDef> defs;
    // top and left of each identifier box
    std::array<std::pair<int, int>, 12> boxes{};
    std::array<std::pair<int, int>, 4> headings{};

    const char* keep(std::string s)
    {
        texts.push_back(std::move(s));
        return texts.back().c_str();
    }
    void add(uint32_t address, const char* type, std::string caption, int top, int left)
    {
        char a[16];
        std::snprintf(a, sizeof a, "%04Xh", address);
        GridRowDef d{keep(a), type, keep(std::move(caption)), "RWR"};
        d.top = top;
        d.left = left;
        defs.push_back(d);
    }
};

std::string Numbered(const char* caption, int n)
{
    std::string s(caption);
    if (const size_t at = s.find("%d"); at != std::string::npos) s.replace(at, 2, std::to_string(n));
    return s;
}

const BuiltRows& Built()
{
    static const BuiltRows built = [] {
        BuiltRows b;
        // Set-up column; CRAFEN heads the filter column, CIDAH0 and CIDAH1 stand beside the
        // receive buffers.
        b.headings[0] = {0, 0};
        int line = 1;
        const int filterLeft = kForm32ColumnWidth, rxLeft = 3 * kForm32ColumnWidth;
        // Lines taken by one receive buffer: its four registers, the line left for a CIDAHn row
        // and the identifier box, so 6.
        const int rxBufferLines = static_cast<int>(kBlocks[2].members.size()) + 2;
        for (int i = 0; i < static_cast<int>(std::size(kSetup)); ++i) {
            const SetupRow& s = kSetup[i];
            int top = 0, left = 0;
            if (i == kRowCraFen) top = kRowH, left = filterLeft;
            else if (i == kRowCidah0 || i == kRowCidah1)
                top = (1 + (i - kRowCidah0) * rxBufferLines + 4) * kRowH, left = rxLeft;
            else top = line++ * kRowH;
            b.add(s.address, s.type, s.caption, top, left);
        }
        // One column a block: each filter or buffer's rows, then its identifier box.
        int box = 0;
        for (int blk = 0; blk < 3; ++blk) {
            const Block& k = kBlocks[blk];
            const int left = (blk + 1) * kForm32ColumnWidth;
            b.headings[blk + 1] = {0, left};
            int l = blk == 0 ? 2 : 1;
            for (int n = 0; n < k.count; ++n) {
                for (const Member& m : k.members)
                    b.add(k.base + k.stride * n + m.offset, m.type, Numbered(m.caption, n), l++ * kRowH, left);
                if (blk == 2) ++l; // the CIDAHn row beside the buffer
                // The boxes are numbered straight through the blocks, 7 + 3 + 2 = 12, which fills
                // the array exactly and gives the numbers decode computes from the addresses.
                b.boxes[box++] = {l++ * kRowH, left + kCellLeft};
            }
        }
        return b;
    }();
    return built;
}

const char* const kForm32Headings[4] = {"SETUPs", "Rx Filters", "Tx Buffers", "Rx Buffers"};

} // namespace

// Dividing by 262144 (2^18) shifts right by 18 bits, and the mask drops bit 11, which comes from
// bit 29. For example 048C0000h gives 123h, and with bit 30 set, 448C0000h gives 1123h.
uint32_t CanRegisterId(uint32_t value) { return (value / 262144u) & 0x17FFu; }

std::span<const GridRowDef> Form32::Rows() { return Built().defs; }

Form32::Form32(Vantor& app) : VForm(app, 32, QStringLiteral("CAN Registers (Q7000s)"))
{
    GridOptions o;
    o.address = AddressForm::RegisterAddress;
    o.traceWrites = false;
    o.placeByTwips = true;
    o.cellLeft = kCellLeft;
    o.captionLeft = kForm32CaptionLeft;
    grid = new IndexGrid(app, Rows(), o, this);
    RegisterRowOptions r;
    r.object = regwin::kDataSpaceWindow;
    grid->setAccess(MakeRegisterRowAccess(app, r));
    grid->rowRead = [this](const GridRow& row, double v) { decode(row, v); };

    const BuiltRows& b = Built();
    for (int i = 0; i < 4; ++i) {
        auto* h = new QLabel(QString::fromLatin1(kForm32Headings[i]), this);
        h->move(settings::Pixels(b.headings[i].second), settings::Pixels(b.headings[i].first));
        h->adjustSize();
        // above the first row of its column
        int first = -1;
        // The topmost row whose left edge equals the heading's. In the filter column that is
        // CRAFEN, not the first filter.
        for (int k = 0; k < static_cast<int>(b.defs.size()); ++k)
            if (b.defs[k].left == b.headings[i].second && (first < 0 || b.defs[k].top < b.defs[first].top)) first = k;
        if (first >= 0) layoutkit::Pair(h, grid->LabelIdx[first], layoutkit::Side::Above, false);
    }
    for (int j = 0; j < 12; ++j) {
        TextNodeId[j] = new QLineEdit(this);
        TextNodeId[j]->setObjectName(QStringLiteral("TextNodeId%1").arg(j));
        TextNodeId[j]->setReadOnly(true);
        TextNodeId[j]->setGeometry(settings::Pixels(b.boxes[j].second), settings::Pixels(b.boxes[j].first),
                                   settings::Pixels(kBoxW), settings::Pixels(kRowH));
    }
    // Comes last because childrenRect covers just the children placed so far.
    setMinimumSize(childrenRect().size() + QSize(8, 8));
}

void Form32::RefreshCanRegistersWindow()
{
    if (!isVisible()) return;
    // Starts the pass without an identifier left over from the previous one.
    passId_ = 0;
    grid->pass();
}

void Form32::decode(const GridRow& row, double value)
{
    // Goes through a signed 64-bit integer so that a negative value keeps its bit pattern, -1
    // becoming FFFFFFFFh. Converting a negative double straight to an unsigned type is undefined.
    const uint32_t v = static_cast<uint32_t>(static_cast<int64_t>(value));
    const uint32_t a = row.index;
    // Seven filters of 8 bytes, the last mask at 0110h + 6 * 8 + 4 = 0144h. Address bit 2 tells a
    // mask row from a code row.
    if (a >= 0x0110 && a <= 0x0144) {
        if ((a & 4) == 0) {
            passId_ = CanRegisterId(v); // an acceptance code: kept for its mask row
            return;
        }
        const uint32_t mask = CanRegisterId(v);
        QString text = HexFixed(passId_ & 0x7FF, 2);
        // Shows the code and, if the mask has identifier bits set, the code with those bits
        // inverted. Code 120h with mask 003h gives 120h and 123h.
        if (mask & 0x7FF) text += QStringLiteral(", ") + HexFixed((passId_ ^ mask) & 0x7FF, 2);
        if (mask & 0x1000) text += QStringLiteral(", rtr");
        // The mask at 0114h gives 272 / 8 - 34 = 0 and the one at 0144h gives 320 / 8 - 34 = 6.
        TextNodeId[(a - 4) / 8 - 34]->setText(text);
    } else if (a >= 0x0150 && a <= 0x0190) {
        if ((a & 0x0F) == 0) passId_ = CanRegisterId(v);
        QString text = HexFixed(passId_ & 0x7FF, 2);
        if (passId_ & 0x1000) text += QStringLiteral(", rtr");
        // The buffer at 0150h gives 21 - 14 = 7 and the one at 0190h gives 25 - 14 = 11. The
        // division drops the offset within the buffer, so its other rows reach the same box.
        TextNodeId[a / 16 - 14]->setText(text);
    }
}
