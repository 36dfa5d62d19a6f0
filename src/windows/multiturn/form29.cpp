/*
 * Shows the contents of the emulated NVM by reading flash records through the memory window. A
 * turn first counts blank and good records by partition, then reads the ten parameter records from
 * both sectors, and last derives the right-hand column. That order matters: the active side comes
 * out of the record loop, and the validity rows and the 6081h marks depend on it. A silent drive
 * or a closed window stops the counting or the record loop early, leaving the later cells as they
 * were.
 */
#include "windows/multiturn/form29.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QVBoxLayout>

#include "app/layoutkit.h"
#include "app/nvmrecords.h"
#include "app/registers.h"
#include "app/vantor.h"
#include "link/silence.h"
#include "link/textconv.h"
#include "link/valuehelpers.h"

namespace {

// The captions are also data: RefreshNvm1Window parses their first four characters as the
// hexadecimal NVM address. The row order is tied to the validity range below and to the kRow
// constants of the class, so moving a row means changing those too.
const NvmRowText kForm29Rows[NvmRecordRows::kRows] = {
    {"0004h", "Format Version"}, {"0008h", "NodeId"},       {"000Ch", "Baud"},
    {"0010h", "PartGenValid"},   {"0014h", "PartManValid"}, {"0018h", "PartDevValid"},
    {"001Ch", "PartUserValid"},  {"0FFCh", "Active Side is White"}, {"009Ch", "1400h1"},
    {"0434h", "6081h0"},
};
constexpr int kFirstValidityRow = 3, kLastValidityRow = 6;

// Flash address of NVM address n: sector 1 at 100000h, sector 2 2000h bytes further.
constexpr uint32_t kSector1 = 0x100000, kSector2Offset = 0x2000;

// The partitions whose records are counted, in sector 1 (sector 2: 2000h further); a record every
// 8 bytes from first to last.
struct CountedPart {
    const char* name;
    uint32_t first, last;
};
// The last address is included, so the partitions hold 128, 96, 64 and 64 records; Generic, for
// example, spans 3F8h bytes, which is 127 steps of 8 plus one.
const CountedPart kCountedParts[4] = {
    {"Generic", 0x100100, 0x1004F8},
    {"Manufact", 0x100500, 0x1007F8},
    {"Device", 0x100800, 0x1009F8},
    {"User", 0x100A00, 0x100BF8},
};

const char* const kDescription =
    "Sector 1 = 100000h..101FFFh, Sector 2 = 102000h..103FFFh, each a copy of the NVM\r\n"
    "NVM address 0 to FF8h step 4 (x0, x4, x8, xC, ...): one 8-byte record each\r\n"
    "NVM address n lies at flash 100000h + 2 x n (sector 1) and 102000h + 2 x n (sector 2)\r\n"
    "Designate word at NVM address FFCh (101FF8h / 103FF8h):\r\n"
    "   designate = 0xFF00 ==> BACKUP\r\n"
    "   designate = (Blank)  ==> ACTIVE\r\n"
    "Data is written to the active side only\r\n"
    "Reads take the active side, then the backup, then the default 00h, each only if its data byte checksums\r\n"
    "Sector 1 is the dominant backup side, sector 2 the dominant active side";

const QString kDefaultMark = QStringLiteral(" =Default");
const QString kNvmMark = QStringLiteral(" =Nvm");

} // namespace

Form29::Form29(Vantor& app) : VForm(app, 29, QStringLiteral("Renesas Nvm1"))
{
    auto* g = new QGridLayout(this);
    int r = 0;
    auto* address = new QLabel(QStringLiteral("NVM Address"), this);
    auto* side1 = new QLabel(QStringLiteral("Sector 1, Blocks 0 to 3, FlashWordAddr=0x100000"), this);
    auto* side2 = new QLabel(QStringLiteral("Sector 2, Blocks 4 to 7, FlashWordAddr=0x102000"), this);
    auto* valueFrom = new QLabel(QStringLiteral("CurrentValue = From"), this);
    auto* valueMeaning = new QLabel(QStringLiteral("Decode Meaning"), this);
    g->addWidget(address, r, 0, Qt::AlignBottom);
    g->addWidget(side1, r, 3, Qt::AlignBottom);
    g->addWidget(side2, r, 4, Qt::AlignBottom);
    auto* valueHead = new QVBoxLayout;
    valueHead->addWidget(valueFrom);
    valueHead->addWidget(valueMeaning);
    g->addLayout(valueHead, r++, 5);
    r = rows.build(this, g, r, kForm29Rows);
    rows.headColumns(address, side1, side2, valueMeaning);
    layoutkit::Pair(valueFrom, valueMeaning, layoutkit::Side::Above);

    // the record-count table
    auto* counts = new QGridLayout;
    auto* countsName = new QLabel(QStringLiteral("Nvm1 Record Count"), this);
    auto* countsHead = new QLabel(QStringLiteral("Non-Blank, Blank, Total"), this);
    counts->addWidget(countsName, 0, 0);
    counts->addWidget(countsHead, 0, 1, 1, 3);
    QLabel* firstPart = nullptr;
    for (int p = 0; p < kParts; ++p) {
        // The boxes of a column share one object name, and the Index property tells them apart.
        const auto box = [&](const char* name) {
            auto* e = new QLineEdit(this);
            e->setObjectName(QString::fromLatin1(name));
            e->setProperty("Index", p);
            e->setMaximumWidth(e->fontMetrics().horizontalAdvance(QStringLiteral("000000")));
            return e;
        };
        TextNonBlankCount[p] = box("TextNonBlankCount");
        TextBlankCount[p] = box("TextBlankCount");
        TextTotal[p] = box("TextTotal");
        // The table has four names for eight parts, so p % 4 repeats them for sector 2.
        auto* part = new QLabel(QString::fromLatin1(kCountedParts[p % 4].name), this);
        counts->addWidget(part, p + 1, 0);
        counts->addWidget(TextNonBlankCount[p], p + 1, 1);
        layoutkit::Pair(part, TextNonBlankCount[p], layoutkit::Side::Left);
        if (!firstPart) firstPart = part;
        counts->addWidget(TextBlankCount[p], p + 1, 2);
        counts->addWidget(TextTotal[p], p + 1, 3);
    }
    layoutkit::Pair(countsName, firstPart, layoutkit::Side::Above);
    layoutkit::Pair(countsHead, TextNonBlankCount[0], layoutkit::Side::Above);
    // The counts and the description share one grid row, columns 0 to 2 and 3 to 5, so r advances
    // only with the second.
    g->addLayout(counts, r, 0, 1, 3);
    auto* box = new QGroupBox(QStringLiteral("Emulate NVM Routines"), this);
    auto* bl = new QVBoxLayout(box);
    auto* description = new QPlainTextEdit(QString::fromLatin1(kDescription), box);
    description->setObjectName(QStringLiteral("Text1"));
    description->setReadOnly(true);
    description->setMinimumHeight(description->fontMetrics().lineSpacing() * 10);
    bl->addWidget(description);
    g->addWidget(box, r++, 3, 1, 3);
}

// The values are compared as text, so the current and stored values need the same digit count and
// letter case. With side 2 active, a match in sector 1 alone gives no Nvm mark, while a match in
// sector 2 counts whichever side is active. A value that is both default and stored gets "
// =Default =Nvm".
QString Form29::ProfileVelocityMarks(const QString& current, int activeSide, const QString& stored1,
                                     const QString& stored2)
{
    QString mark;
    if (current == nvm::kDefaultProfileVelocity) mark = kDefaultMark;
    if ((activeSide == 1 && stored1 == current) || stored2 == current) mark += kNvmMark;
    return mark;
}

// Record state 0 counts as blank and 3 as good; other states enter neither count nor the total. A
// Device partition with 50 blank, 10 good and 4 other records therefore shows a total of 60, not
// 64.
bool Form29::countRecords(SilenceWatch& watch)
{
    const RegisterWindow memory(app(), regwin::kMemoryWindow);
    for (int p = 0; p < kParts; ++p) {
        const uint32_t offset = p < 4 ? 0 : kSector2Offset;
        const CountedPart& part = kCountedParts[p % 4];
        long blank = 0, good = 0;
        for (uint32_t a = part.first + offset; a <= part.last + offset; a += 8) {
            const double s = memory.readValueAt(a, regwin::kRecordStateSub, true);
            // The silence check comes before the value is used, so the read that ends the turn is
            // not counted. The texts are set after a whole partition, so an interrupted one keeps
            // its previous numbers.
            if (watch.noteRead()) return false;
            if (closedMeanwhile()) return false;
            if (s == 0) ++blank;
            else if (s == 3) ++good;
        }
        TextBlankCount[p]->setText(QString::number(blank));
        TextNonBlankCount[p]->setText(QString::number(good));
        TextTotal[p]->setText(QString::number(blank + good));
    }
    return true;
}

void Form29::RefreshNvm1Window()
{
    // A drive that stops answering ends the turn; what was not read keeps its last text.
    SilenceWatch watch(app().link);
    // The user's input is delivered between two reads: a window closed meanwhile ends the turn.
    shownAtTurn_ = isVisible();
    if (!countRecords(watch)) return;

    const RegisterWindow memory(app(), regwin::kMemoryWindow);
    bool blank1 = false, blank2 = false;
    for (int k = 0; k < NvmRecordRows::kRows; ++k) {
        const uint32_t n = vb::ParseHex(vb::Left(rows.LabelIdx[k]->text(), 4)).value_or(0);
        // A 4-byte step in NVM is an 8-byte record in flash, hence the doubling: 0434h gives
        // 100868h in sector 1 and 102868h in sector 2. A caption that does not parse would read
        // address 0.
        const uint32_t a = kSector1 + 2 * n;
        const bool b1 = rows.readRecord(memory, k, 1, a, watch);
        const bool b2 = rows.readRecord(memory, k, 2, a + kSector2Offset, watch);
        if (watch.silent() || closedMeanwhile()) return;
        // The results of the designate row are kept for both sides, because the active side can be
        // judged only from the pair.
        if (k == kRowActiveSide) blank1 = b1, blank2 = b2;
    }
    const int side = NvmRecordRows::ActiveSideOf(blank1, blank2);
    rows.TextCurrentValue[kRowActiveSide]->setText(QString::number(side));

    for (int k = kFirstValidityRow; k <= kLastValidityRow; ++k) {
        rows.TextCurrentValue[k]->clear();
        const QString s1 = rows.TextFlash1[k]->text(), s2 = rows.TextFlash2[k]->text();
        // The active side's text goes first and the other side's second; a side other than 1 puts
        // sector 2 first.
        rows.TextCurrentValue[k]->setText(side == 1 ? ValidityOf(s1, s2) : ValidityOf(s2, s1));
    }

    Link& link = app().link;
    rows.TextCurrentValue[kRow1400]->setText(HexFixed(static_cast<int64_t>(link.SdoReadIndex(0x1400, 1, true)), 4));

    // The same four-digit text is shown and compared with the stored copies, so a change of its
    // width would also affect the marks.
    const QString h = HexFixed(static_cast<int64_t>(link.SdoReadIndex(0x6081, 0, true)), 4);
    rows.TextCurrentValue[kRow6081]->setText(
        h + ProfileVelocityMarks(h, side, StoredValueOf(rows.TextFlash1[kRow6081]->text()),
                                 StoredValueOf(rows.TextFlash2[kRow6081]->text())));
}
