/*
 * Builds the save/restore window and does its two jobs. A refresh turn reads the flash records of
 * both sectors into text boxes and then derives the active side, the partition validity and the
 * live-object marks from those box texts, so the reads must come first. The store handlers write
 * 1010h, wait out the store and show the read-back; they share saving_, so one save shuts out the
 * other. Writing a single sub-index also needs a tag that the key handler has put on its box.
 */
#include "windows/profile/form5.h"

#include <QGridLayout>

#include "app/layoutkit.h"
#include "app/nvmrecords.h"
#include "app/nvmstore.h"
#include "app/registers.h"
#include "app/controls.h"
#include "app/vantor.h"
#include "link/procedure.h"
#include "link/silence.h"
#include "link/textconv.h"
#include "link/valuehelpers.h"

namespace {

// The rows: word address of the row in sector 1 (sector 2 is 1000h words further) and its name.
struct FlashRow {
    const char* address;
    const char* name;
};
// Other code picks rows by position: the validity rows 3..6 and kRowActiveSide, kRow1400 and
// kRow6081 (7, 8, 9) all index this table, so moving or inserting an entry means changing those
// constants too. The refresh parses the first four characters of an address as hexadecimal.
const FlashRow kFlashRows[Form5::kRows] = {
    {"2004h", "Format Version"},
    {"2008h", "NodeId"},
    {"200Ch", "Baud"},
    {"2010h", "PartGenValid"},
    {"2014h", "PartManValid"},
    {"2018h", "PartDevValid"},
    {"201Ch", "PartUserValid"},
    {"2FFCh", "Active Side= if Left(x,4) is FFFF"},
    {"209Ch", "1400h1"},
    {"2434h", "6081h0"},
};
// Added to a sector 1 address to reach the same record in sector 2: 2434h + 1000h = 3434h for the
// 6081h row.
constexpr uint32_t kSector2Offset = 0x1000; // words
constexpr int kFirstValidityRow = 3, kLastValidityRow = 6;

const char* const kDescription =
    "Emulated NVM, read word by word through Idx5301h (address sub 1, data sub 2)\r\n"
    "Sector 1 = flash words 2000h..2FFFh, Sector 2 = flash words 3000h..3FFFh\r\n"
    "NVM address 0..FFEh lies at 2000h + address (sector 1) and 3000h + address (sector 2)\r\n"
    "Designate word at 2FFFh (sector 1) and 3FFFh (sector 2): FFFFh = active side, FF00h = backup side\r\n"
    "Sector 2 dominates: when both read FFFFh, sector 2 is the active side";

const QString kSaving = QStringLiteral("saving");
const QString kFFFF = QStringLiteral("FFFF");
const QString kNvmError = QStringLiteral("NVM_Error");

// The value a 1010h box's tag holds: "&h" and one to eight hexadecimal digits.
std::optional<uint32_t> TagValue(const QString& tag)
{
    if (!tag.startsWith(QStringLiteral("&h"))) return std::nullopt;
    const QString digits = tag.mid(2);
    // Blanks at either end make the tag invalid: "&h 12" yields no value, while "&h12" yields 12h.
    if (digits != digits.trimmed()) return std::nullopt;
    return vb::ParseHex(digits);
}

} // namespace

Form5::Form5(Vantor& app) : VForm(app, 5, QStringLiteral("Save/Restore Parameters"))
{
    auto* g = new QGridLayout(this);
    const auto named = [](QWidget* w, const char* name, int index = -1) {
        w->setObjectName(QString::fromLatin1(name));
        if (index >= 0) w->setProperty("Index", index);
    };
    int r = 0;
    QLabel* heads[3] = {new QLabel(QStringLiteral("Sector 1"), this), new QLabel(QStringLiteral("Sector 2"), this),
                        new QLabel(QStringLiteral("CurrentValue"), this)};
    for (int c = 0; c < 3; ++c) g->addWidget(heads[c], r, 2 + c);
    ++r;
    for (int k = 0; k < kRows; ++k, ++r) {
        const NvmRowWidgets w =
            MakeNvmRow(this, k, kFlashRows[k].address, kFlashRows[k].name, "0001E240 =Def =Nvm");
        LabelIdx[k] = w.address;
        Label1[k] = w.name;
        TextFlash1[k] = w.side1;
        TextFlash2[k] = w.side2;
        TextCurrentValue[k] = w.value;
        g->addWidget(LabelIdx[k], r, 0);
        g->addWidget(Label1[k], r, 1);
        g->addWidget(TextFlash1[k], r, 2);
        g->addWidget(TextFlash2[k], r, 3);
        g->addWidget(TextCurrentValue[k], r, 4);
        layoutkit::Pair(LabelIdx[k], Label1[k]);
        layoutkit::Pair(Label1[k], TextFlash1[k]);
    }
    // the column headings over the first row's boxes
    layoutkit::Pair(heads[0], TextFlash1[0], layoutkit::Side::Above);
    layoutkit::Pair(heads[1], TextFlash2[0], layoutkit::Side::Above);
    layoutkit::Pair(heads[2], TextCurrentValue[0], layoutkit::Side::Above);
    Text1 = new QPlainTextEdit(QString::fromLatin1(kDescription), this);
    Text1->setReadOnly(true);
    named(Text1, "Text1");
    Text1->setMinimumHeight(Text1->fontMetrics().lineSpacing() * 7);
    g->addWidget(Text1, r++, 0, 1, 5);

    // 1010h rows: rows 1..4 start with the save signature, row 0 empty
    Label8 = new QLabel(QStringLiteral("Idx1010h.0"), this);
    Label5 = new QLabel(QStringLiteral("Idx1010h.1"), this);
    Label6 = new QLabel(QStringLiteral("Idx1010h.2"), this);
    Label7 = new QLabel(QStringLiteral("Idx1010h.3"), this);
    Label10 = new QLabel(QStringLiteral("Idx1010h.4"), this);
    const std::array<std::pair<QLabel*, const char*>, k1010Rows> labels = {
        {{Label8, "Label8"}, {Label5, "Label5"}, {Label6, "Label6"}, {Label7, "Label7"}, {Label10, "Label10"}}};
    for (int i = 0; i < k1010Rows; ++i, ++r) {
        named(labels[i].first, labels[i].second);
        // The signature shown here is not yet armed: no tag is set with it, and Cmd5Write_Click
        // returns on an empty tag, so a key press in the box has to come before the button.
        Text1010hWrite[i] = new QLineEdit(i == 0 ? QString() : QStringLiteral("65766173"), this);
        named(Text1010hWrite[i], "Text1010hWrite", i);
        Cmd5Write[i] = new QPushButton(QStringLiteral("Write"), this);
        named(Cmd5Write[i], "Cmd5Write", i);
        g->addWidget(labels[i].first, r, 0);
        g->addWidget(Text1010hWrite[i], r, 1);
        g->addWidget(Cmd5Write[i], r, 2);
        layoutkit::Pair(labels[i].first, Text1010hWrite[i]);
        OnKeyPress(Text1010hWrite[i], [this, i](int key) { Text1010hWrite_KeyPress(i, key); });
        connect(Cmd5Write[i], &QPushButton::clicked, this, [this, i] { Cmd5Write_Click(i); });
    }
    Cmd5_SaveToNVM = new QPushButton(QStringLiteral("Save To NVM"), this);
    named(Cmd5_SaveToNVM, "Cmd5_SaveToNVM");
    Text5SaveStatus = new QLineEdit(this);
    named(Text5SaveStatus, "Text5SaveStatus");
    g->addWidget(Cmd5_SaveToNVM, r, 0);
    g->addWidget(Text5SaveStatus, r++, 1);
    connect(Cmd5_SaveToNVM, &QPushButton::clicked, this, [this] { Cmd5_SaveToNVM_Click(); });
}

int Form5::ActiveSideOf(const QString& sector1Text, const QString& sector2Text)
{
    // The sector 2 test runs last and overwrites the first result, which is what lets sector 2
    // win. The designate word is the last of its record (2FFFh in 2FFCh..2FFFh), so the comparison
    // relies on record texts beginning with their highest word.
    int side = 0;
    if (sector1Text.left(4) == kFFFF) side = 1;
    if (sector2Text.left(4) == kFFFF) side = 2;
    return side;
}

QString Form5::ProfileVelocityMarks(const QString& current, const QString& stored1, const QString& stored2)
{
    QString marks;
    if (current == nvm::kDefaultProfileVelocity) marks = QStringLiteral(" =Def");
    // A current value equal to the default and to a stored copy gives " =Def =Nvm"; a match in
    // both sectors still adds the second mark once. The comparison is on text, so all three
    // arguments need the same digit count and letter case.
    if (stored1 == current || stored2 == current) marks += QStringLiteral(" =Nvm");
    return marks;
}

void Form5::RefreshSaveRestoreWindow()
{
    if (!isVisible()) return;
    Link& link = app().link;
    const RegisterWindow flash(app(), regwin::kFlashWindow);
    SilenceWatch watch(link); // a drive that stops answering ends the turn
    for (int k = 0; k < kRows; ++k) {
        // Row 0 gives "2004" and so 2004h, with its twin at 3004h; a text that does not parse
        // falls back to address 0.
        const uint32_t a = vb::ParseHex(vb::Left(LabelIdx[k]->text(), 4)).value_or(0);
        const QString s1 = ReadFlashRecord(flash, a, &watch);
        const QString s2 = watch.silent() ? QString() : ReadFlashRecord(flash, a + kSector2Offset, &watch);
        // The boxes are filled only after both reads of a row, so a drive that falls silent leaves
        // this row, the rows below it and the derived cells with their earlier texts.
        if (watch.silent()) return;
        if (!isVisible()) return; // closed meanwhile (the user's input is delivered between two records)
        TextFlash1[k]->setText(s1);
        TextFlash2[k]->setText(s2);
    }

    const int side = ActiveSideOf(TextFlash1[kRowActiveSide]->text(), TextFlash2[kRowActiveSide]->text());
    TextCurrentValue[kRowActiveSide]->setText(QString::number(side));

    for (int k = kFirstValidityRow; k <= kLastValidityRow; ++k) {
        TextCurrentValue[k]->clear();
        const QString s1 = TextFlash1[k]->text(), s2 = TextFlash2[k]->text();
        QString mark;
        // The active sector's text goes first and the backup's second. With no active side neither
        // order has a meaning, so all the partitions show NVM_Error.
        if (side == 1) mark = ValidityOf(s1, s2);
        else if (side == 2) mark = ValidityOf(s2, s1);
        else mark = kNvmError;
        TextCurrentValue[k]->setText(mark);
    }

    TextCurrentValue[kRow1400]->setText(HexFixed(static_cast<int64_t>(link.SdoReadIndex(0x1400, 1, true)), 4));

    const QString cur = HexFixed(static_cast<int64_t>(link.SdoReadIndex(0x6081, 0, true)), 4);
    TextCurrentValue[kRow6081]->setText(
        cur + ProfileVelocityMarks(cur, StoredValueOf(TextFlash1[kRow6081]->text()), StoredValueOf(TextFlash2[kRow6081]->text())));
}

void Form5::Text1010hWrite_KeyPress(int Index, int KeyAscii)
{
    QLineEdit* b = Text1010hWrite[Index];
    SetTag(b, QString());
    // A "6" typed into an empty box (or after a lone "6") gives the save signature: the key then
    // lands in front of the rest of it.
    if (KeyAscii == '6' && (b->text().isEmpty() || b->text() == QStringLiteral("6"))) {
        b->setText(QStringLiteral("5766173"));
        b->setCursorPosition(0);
    }
    // The test sees the text as it is before the pressed key lands. A "6" in an empty box leaves
    // "5766173" here and therefore no tag; a following Enter (13) finds 65766173 and sets
    // "&h65766173". Enter on text that is not hexadecimal sets "R", which asks for a read without
    // a write.
    if (b->text() == QStringLiteral("65766173") || KeyAscii == 13) {
        const QString s = QStringLiteral("&h") + b->text();
        SetTag(b, TagValue(s) ? s : QStringLiteral("R"));
    }
}

void Form5::Cmd5Write_Click(int Index)
{
    QLineEdit* b = Text1010hWrite[Index];
    if (Tag(b).isEmpty()) return;
    ProcedureGuard guard(saving_);
    if (!guard) return; // a click during another save's wait
    const UserInputHold hold(app().pump); // the store and its read-back
    Link& link = app().link;
    // Only a tag that parses is written; "R" goes straight to the read-back below. The value comes
    // from the tag, not from the box, whose text is replaced by "saving" before the write.
    if (const std::optional<uint32_t> v = TagValue(Tag(b))) {
        b->setText(kSaving);
        const int result = link.SdoWriteIndex(0x1010, Index, *v, 4, true);
        PauseAfterStoreWrite(app(), result);
    }
    b->setText(HexFixed(static_cast<int64_t>(link.SdoReadIndex(0x1010, Index, true)), 4));
    // A click uses up the tag, so pressing the button again does nothing until another key press
    // arms the box.
    SetTag(b, QString());
}

void Form5::Cmd5_SaveToNVM_Click()
{
    ProcedureGuard guard(saving_);
    if (!guard) return;
    const UserInputHold hold(app().pump);
    Link& link = app().link;
    Text5SaveStatus->setText(kSaving);
    // Stores through sub-index 1 like the row of that number, but with a fixed signature and no
    // tag. The pause must stay between the write and the read-back, and it takes the write's
    // result.
    const int result = link.SdoWriteIndex(0x1010, 1, kStoreSignature, 4, true);
    PauseAfterStoreWrite(app(), result);
    Text5SaveStatus->setText(HexFixed(static_cast<int64_t>(link.SdoReadIndex(0x1010, 1, true)), 4));
}
