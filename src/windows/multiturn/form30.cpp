/*
 * Shows the upgrade and identity records kept in two flash blocks, together with two live drive
 * objects. RefreshNvm2Window reads the ten records from both blocks, settles the active side from
 * row 7, and then decodes the first two rows to names. The decoding works on what the record cells
 * display, their text and background colour, so it has to follow the reads. A silent drive or a
 * window closed during the loop ends the turn before anything is decoded.
 */
#include "windows/multiturn/form30.h"

#include <QGridLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "app/colours.h"
#include "app/nvmrecords.h"
#include "app/registers.h"
#include "app/vantor.h"
#include "link/format.h"
#include "link/silence.h"
#include "link/textconv.h"
#include "link/valuehelpers.h"

namespace {

// The address is taken from the caption text, characters 6 to 9. The 77F8h row stands out of
// address order because kRowActiveSide expects it at row 7, with the two live objects after it.
const NvmRowText kForm30Rows[NvmRecordRows::kRows] = {
    {"0010 7000h", "Upgrade Indicator"}, {"0010 7008h", "Misc"},          {"0010 7010h", "Idx5001"},
    {"0010 7018h", "PartGenValid"},      {"0010 7020h", "Serial Number"}, {"0010 7040h", "Part Number"},
    {"0010 7070h", "Pwm Settings"},      {"0010 77F8h", "Active Side is White"},
    {"0010 7078h", "Idx5161h0"},         {"0010 7080h", "Idx5511h0"},
};
constexpr int kNamedRows = 2; // rows 0 and 1 decode to a record name

// Block 14 at 100000h + the caption's last four digits, block 15 800h further.
constexpr uint32_t kFlashBase = 0x100000, kBlock15Offset = 0x800;

// Records that carry a name (each record's eight bytes sum to 0 modulo 256).
struct RecordNameRow {
    const char* text;
    const char* name;
};
// RecordName compares the whole text, so these entries must match the cell format exactly,
// including the spaces between groups and the upper-case digits.
const RecordNameRow kRecordNames[] = {
    {"F845 4441 5247 5055", "UPGRADE"},
    {"1E45 4E4F 4420 4755", "UG_DONE"},
    {"0820 4252 4F54 564B", "KVTORB "}, // the maker signature
};

} // namespace

Form30::Form30(Vantor& app) : VForm(app, 30, QStringLiteral("Renesas Nvm2"))
{
    auto* g = new QGridLayout(this);
    int r = 0;
    auto* address = new QLabel(QStringLiteral("Nvm2 Address"), this);
    auto* side1 = new QLabel(QStringLiteral("Sector 1, Block 14       FlashWordAddr=0x107000"), this);
    auto* side2 = new QLabel(QStringLiteral("Sector 2, Block 15       FlashWordAddr=0x107800"), this);
    auto* value = new QLabel(QStringLiteral("Decode Meaning"), this);
    g->addWidget(address, r, 0);
    g->addWidget(side1, r, 3);
    g->addWidget(side2, r, 4);
    g->addWidget(value, r++, 5);
    r = rows.build(this, g, r, kForm30Rows);
    rows.headColumns(address, side1, side2, value);
    g->setRowStretch(r, 1);
}

// An unknown record gives an empty string, which the caller takes as the sign to try the other
// side.
QString Form30::RecordName(const QString& recordText)
{
    for (const RecordNameRow& n : kRecordNames)
        if (recordText == QLatin1String(n.text)) return QString::fromLatin1(n.name);
    return QString();
}

void Form30::RefreshNvm2Window()
{
    const RegisterWindow memory(app(), regwin::kMemoryWindow);
    SilenceWatch watch(app().link); // a drive that stops answering ends the turn
    // The user's input is delivered between two records: a window closed meanwhile ends the turn.
    const bool shown = isVisible();
    bool blank1 = false, blank2 = false;
    for (int k = 0; k < NvmRecordRows::kRows; ++k) {
        const uint32_t n = vb::ParseHex(vb::Mid(rows.LabelIdx[k]->text(), 6, 4)).value_or(0);
        // Unlike the Nvm1 window, the offset is not doubled: caption "0010 7008h" gives 107008h in
        // block 14 and 107808h in block 15.
        const uint32_t a = kFlashBase + n;
        const bool b1 = rows.readRecord(memory, k, 1, a, watch);
        const bool b2 = rows.readRecord(memory, k, 2, a + kBlock15Offset, watch);
        if (watch.silent() || (shown && !isVisible())) return;
        if (k == kRowActiveSide) blank1 = b1, blank2 = b2;
    }
    const int side = NvmRecordRows::ActiveSideOf(blank1, blank2);
    rows.TextCurrentValue[kRowActiveSide]->setText(QString::number(side));

    // A name counts only from a side whose record checksums (its cell is light green).
    const auto nameOf = [](const QLineEdit* cell) {
        return BackColourOf(cell) == colour::LightGreen ? RecordName(cell->text()) : QString();
    };
    for (int k = 0; k < kNamedRows; ++k) {
        rows.TextCurrentValue[k]->clear();
        const QString d1 = nameOf(rows.TextFlash1[k]), d2 = nameOf(rows.TextFlash2[k]);
        QString name = side == 1 ? d1 : d2;
        // The active side has priority and the other one is the fallback. With side 1 active, an
        // unusable record there and "UG_DONE" in block 15, the row shows "UG_DONE"; with no name
        // on either side it shows nvm::kInvalid.
        if (name.isEmpty()) name = side == 1 ? d2 : d1;
        rows.TextCurrentValue[k]->setText(name.isEmpty() ? nvm::kInvalid : name);
    }

    Link& link = app().link;
    // The value is shown in hexadecimal and as hundredths: 123 becomes "7B = 1.23".
    const double fpga = link.SdoReadIndex(0x5161, 0, true);
    rows.TextCurrentValue[kRow5161]->setText(HexFixed(static_cast<int64_t>(fpga), 2) + QStringLiteral(" = ") +
                                             vb::Format(fpga / 100, QStringLiteral("#.00")));
    // Here both forms show the same number, so 26 becomes "1A = 26".
    const double map = link.SdoReadIndex(0x5511, 0, true);
    rows.TextCurrentValue[kRow5511]->setText(HexFixed(static_cast<int64_t>(map), 2) + QStringLiteral(" = ") +
                                             vb::Format(map, QStringLiteral("#0")));
}
