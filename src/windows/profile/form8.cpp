/*
 * Shows the communication and mapping parameters of one receive and one transmit PDO, picked with
 * the slider, and puts together CAN frames from the mapping. Button, key and slider handlers do no
 * bus traffic: they leave "R" or "W" tags on cells and buttons, and RefreshPdoWindow later serves
 * them through the link. The label texts are shared state, because serveGrid takes the object
 * index from the first label of a grid. A send button works out the frame from the mapping cells,
 * puts it in the frame boxes and posts a request; the refresh then reads those boxes back, checks
 * them and sends.
 */
#include "windows/profile/form8.h"

#include <cmath>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include "app/controls.h"
#include "app/help.h"
#include "app/layoutkit.h"
#include "app/vantor.h"
#include "link/format.h"
#include "link/link.h"
#include "link/textconv.h"
#include "link/valuehelpers.h"
#include "windows/profile/pdohelp.h"

namespace {

// Mapping row 0 holds the entry count and rows 1 to kMaxEntries hold the entries, so kMapRows must
// stay kMaxEntries + 1. mappedBytes relies on this when it indexes the cells by entry number.
constexpr int kCommRows = 6, kMapRows = 9, kMaxEntries = 8, kCellCut = 11;
constexpr int kNeverServedSub = 4; // sub 4 of a communication object is neither written nor read
const QString kTitle = QStringLiteral("PDOs");

const char* CommCaption(int k)
{
    switch (k) {
    case 1: return "h Config";
    case 2: return "PDO type";
    case 3: return "Inhibit Time (.1ms)";
    case 5: return "Event Timer (1ms)";
    default: return "";
    }
}

// The sizes in bytes handed to the SDO write: 4 for sub 1, 2 for the two times in subs 3 and 5, 1
// for the other subs.
int CommWriteSize(int k) { return k == 1 ? 4 : (k == 3 || k == 5) ? 2 : 1; }
int MapWriteSize(int k) { return k == 0 ? 1 : 4; }
// The hex row tests decide both how a typed entry is parsed and how a value read is shown, so a
// cell's text can be written back in the same base.
bool CommHexRow(int k) { return k == 1; }
bool MapHexRow(int k) { return k >= 1; }

// A cell's entry as written: hexadecimal rows take their first 8 characters as hexadecimal
// digits, other rows a decimal number (rounded to a whole one).
std::optional<int64_t> CellEntry(const QString& text, bool hex)
{
    // Characters after the eighth are ignored: "1A2B3C4D x" gives 1A2B3C4Dh. An empty or
    // unreadable entry gives no value, and serveGrid then writes nothing.
    if (hex) {
        const QString digits = vb::Left(text, 8);
        if (digits.trimmed().isEmpty()) return std::nullopt;
        if (const auto v = vb::ParseHex(digits)) return static_cast<int64_t>(*v);
        return std::nullopt;
    }
    const auto d = vb::ParseDecimal(text);
    // The finite and range tests come before llround, whose result is unspecified for a NaN or for
    // a number too large for its type. Halves round away from zero, so 2.5 becomes 3.
    if (!d || !std::isfinite(*d) || std::fabs(*d) > 4294967295.0) return std::nullopt;
    return static_cast<int64_t>(std::llround(*d));
}

// The identifier in the last three hexadecimal digits of a COB-ID cell.
std::optional<int64_t> CobIdOf(const QString& cell)
{
    // The upper digits of a COB-ID carry flags, so they are dropped: "40000201" gives 201h = 513.
    // Three digits can still reach FFFh, which is more than an 11-bit identifier holds; checkFrame
    // refuses such a value when the frame is about to go out.
    const QString tail = vb::Right(cell.trimmed(), 3);
    if (tail.isEmpty()) return std::nullopt;
    const auto v = vb::ParseHex(tail);
    if (!v) return std::nullopt;
    return static_cast<int64_t>(*v);
}

// The number of mapping entries a sub-0 cell names: 0 when it is no number, at most 8.
double MappingCount(const QString& text)
{
    // The count is not capped here: 9 comes back as 9, so that mappedBytes can refuse it with a
    // message. It stays a double so that a huge number can be compared with the limit before being
    // cast to int. Fractions are dropped, 2.7 giving 2.
    const auto d = vb::ParseDecimal(text);
    if (!d || !std::isfinite(*d) || *d < 1) return 0;
    return std::floor(*d);
}

// Whole bytes a mapping entry's bit length gives; none for an entry that is not 8 characters.
std::optional<int> EntryBytes(const QString& entry)
{
    // The low byte of a mapping entry is the object's length in bits: "60400010" ends in 10h = 16
    // bits, which gives 2 bytes. A length under 8 bits gives 0 through the integer division.
    if (entry.size() != 8) return std::nullopt;
    const auto bits = vb::ParseHex(vb::Right(entry, 2));
    if (!bits) return std::nullopt;
    return static_cast<int>(*bits / 8);
}

// A value box for a mapped object's value: room for a 32-bit value in decimal, no wider.
void FitTyped(QLineEdit* box)
{
    layoutkit::FitValues(box, {QStringLiteral("-2147483648")});
    box->setMaximumWidth(box->minimumWidth());
}
constexpr int kFrameBoxWidth = 60; // a frame box's width beyond what its widest value needs
constexpr int kCellWidth = 110;    // a grid cell's, likewise

} // namespace

// Each cell is tagged "R" as it is made, so the first refresh with the window visible reads both
// PDOs without a click on Read. The slider's range is set before its signal is connected, so
// building the window does not run the change handler.
Form8::Form8(Vantor& app) : VForm(app, 8, QStringLiteral("PDOs"))
{
    auto* top = new QVBoxLayout(this);
    auto* head = new QHBoxLayout;
    SliderPdoNum = new QSlider(Qt::Horizontal, this);
    SliderPdoNum->setRange(0, 2);
    SliderPdoNum->setPageStep(1);
    head->addWidget(SliderPdoNum);
    Cmd500xh0Read = new QPushButton(QStringLiteral("Read"), this);
    head->addWidget(Cmd500xh0Read);
    CmdPdoMonitorOnOff = new QPushButton(QStringLiteral("Pdo_Monitor_Is_On"), this);
    head->addWidget(CmdPdoMonitorOnOff);
    top->addLayout(head);

    // One column per PDO: its heading, the communication rows, then the mapping rows, in one
    // grid so the addresses, cells and captions of both objects stand in the same columns.
    auto* grids = new QHBoxLayout;
    // Builds one side into the member arrays through the pointers passed in. A null toUnit marks
    // the producer side, whose third column is the TextTxPdoFromUnit boxes instead of value boxes
    // with a scale label.
    auto makeSide = [&](const char* heading, QLabel*& headLabel, QLabel** commLabels, QLineEdit** commCells,
                        QLabel** mapLabels, QLineEdit** mapCells, QLabel** toUnitScale, QLineEdit** toUnit) {
        auto* box = new QWidget(this);
        auto* g = new QGridLayout(box);
        headLabel = new QLabel(QString::fromLatin1(heading), box);
        g->addWidget(headLabel, 0, 0, 1, 4);
        auto addRow = [&](int at, QLabel*& label, QLineEdit*& cell) {
            label = new QLabel(box);
            cell = new QLineEdit(box);
            cell->setMaximumWidth(kCellWidth);
            SetTag(cell, QStringLiteral("R"));
            g->addWidget(label, at, 0);
            g->addWidget(cell, at, 1);
            layoutkit::Pair(label, cell);
            QLineEdit* c = cell;
            // A key press drops the cell's tag first, so a read that is pending or under way does
            // not overwrite what is being typed. Enter then posts the write; leaving the cell
            // without Enter posts nothing, and the text stays as typed.
            OnKeyPress(c, [c](int key) {
                SetTag(c, QString());
                if (key == 13) {
                    c->setText(vb::Left(c->text(), kCellCut));
                    request::Post(c, QStringLiteral("W"), QStringLiteral("R"));
                }
            });
        };
        for (int k = 0; k < kCommRows; ++k) {
            addRow(1 + k, commLabels[k], commCells[k]);
            // the COB-ID and the mapping entries show eight hex digits, the others a byte or a word
            layoutkit::FitValues(commCells[k], {CommHexRow(k) ? QStringLiteral("DDDDDDDD") : QStringLiteral("4294967295")});
            // Subs 0 and 4 have an empty caption and get no label.
            if (const char* caption = CommCaption(k); *caption) {
                auto* c = new QLabel(QString::fromLatin1(caption), box);
                g->addWidget(c, 1 + k, 2, 1, 2);
                layoutkit::Pair(c, commCells[k], layoutkit::Side::Right);
            }
            if (k == 1)
                commCells[k]->setToolTip(QStringLiteral("On*,RtrAllowed*,ext,0; 0000; 0000; 0000; 0000; 0,COB-ID"));
        }
        for (int k = 0; k < kMapRows; ++k) {
            const int at = 1 + kCommRows + k;
            addRow(at, mapLabels[k], mapCells[k]);
            layoutkit::FitValues(mapCells[k], {QStringLiteral("DDDDDDDD"), QStringLiteral("4294967295")});
            // Row 0 is the entry count and has no value of its own, so value boxes and scale
            // labels start at index 1. Code that walks those arrays must start there too.
            if (k == 0) continue;
            if (toUnit) {
                toUnit[k] = new QLineEdit(QStringLiteral("0"), box);
                FitTyped(toUnit[k]);
                toUnitScale[k] = new QLabel(QStringLiteral("h"), box);
                g->addWidget(toUnit[k], at, 2);
                g->addWidget(toUnitScale[k], at, 3);
                layoutkit::Pair(toUnitScale[k], toUnit[k], layoutkit::Side::Right);
            } else {
                TextTxPdoFromUnit[k] = new QLineEdit(box);
                FitTyped(TextTxPdoFromUnit[k]);
                g->addWidget(TextTxPdoFromUnit[k], at, 2);
            }
        }
        layoutkit::Pair(headLabel, commLabels[0], layoutkit::Side::Above);
        g->setColumnStretch(2, 1);
        grids->addWidget(box);
    };
    makeSide("Consumer RxPDO", Label13, LabelRxPdoComm.data(), Text1400h_PdoConsumComm.data(), LabelRxPdoMap.data(),
             Text1600h_PdoConsumMap.data(), LabelRxPdoScale.data(), TextRxPdoToUnit.data());
    makeSide("Producer TxPDO", Label14, LabelTxPdoComm.data(), Text1800h_PdoProduceComm.data(), LabelTxPdoMap.data(),
             Text1A00h_PdoProduceMap.data(), nullptr, nullptr);
    top->addLayout(grids);

    // The RxPDO frame (data bytes, identifier, length) and the remote request (identifier,
    // length), each box under its caption; the request's boxes under the frame's identifier and
    // length.
    auto* frames = new QGridLayout;
    // the widest texts the window puts there: a byte, three hex digits of identifier, a length
    auto boxUnder = [&](QLineEdit*& box, const QString& caption, int row, int column) {
        box = new QLineEdit(QStringLiteral("0"), this);
        // The column alone decides the width, which also suits the remote request's boxes, as they
        // stand in columns 8 and 9. 4095 is FFFh, the largest identifier CobIdOf can deliver.
        layoutkit::FitValues(box, {column < 8 ? QStringLiteral("255") : column == 8 ? QStringLiteral("4095") : QStringLiteral("8")});
        box->setMaximumWidth(std::max(box->minimumWidth(), kFrameBoxWidth));
        auto* c = new QLabel(caption, this);
        frames->addWidget(c, row, column);
        frames->addWidget(box, row + 1, column);
        layoutkit::Pair(c, box, layoutkit::Side::Above);
    };
    for (int i = 0; i < 8; ++i) boxUnder(TextPdoRx[i], QStringLiteral("Byte %1").arg(i), 0, i);
    boxUnder(TextPdoRx[8], QStringLiteral("ID"), 0, 8);
    boxUnder(TextPdoRx[9], QStringLiteral("Len"), 0, 9);
    boxUnder(TextPdo1TxAutoRtr[0], QStringLiteral("ID"), 2, 8);
    boxUnder(TextPdo1TxAutoRtr[1], QStringLiteral("Len"), 2, 9);
    CmdSendPdo1 = new QPushButton(QStringLiteral("Send PDO to Unit"), this);
    CmdSendPdo1AutoRtr = new QPushButton(QStringLiteral("Send PDO AutoRtr to Unit"), this);
    frames->addWidget(CmdSendPdo1, 1, 10);
    frames->addWidget(CmdSendPdo1AutoRtr, 3, 10);
    top->addLayout(frames);

    auto* bottom = new QHBoxLayout;
    RichTextBox8_MsgBd = new QTextEdit(this);
    bottom->addWidget(RichTextBox8_MsgBd, 1);
    auto* side = new QVBoxLayout;
    CmdClearScreen8MsgBd = new QPushButton(QStringLiteral("Clear Screen"), this);
    side->addWidget(CmdClearScreen8MsgBd);
    const char* helpNames[] = {"Cmd1Help1", "Cmd1Help2", "Cmd1Help3", "Cmd1Help4", "CmdHelp5_RxPdo", "CmdHelp5_TxPdo"};
    const char* helpCaptions[] = {"?Config", "?RxType", "?TxType", "?Comm", "?CiA Rx", "?CiA Tx"};
    const HelpTopic* topics[] = {&pdohelp::kConfigure,     &pdohelp::kRxTypes,      &pdohelp::kTxTypes,
                                 &pdohelp::kCommunication, &pdohelp::kCiaReception, &pdohelp::kCiaTransmission};
    for (int i = 0; i < 6; ++i) {
        helpButtons[i] = new QPushButton(QString::fromLatin1(helpCaptions[i]), this);
        helpButtons[i]->setObjectName(QString::fromLatin1(helpNames[i]));
        side->addWidget(helpButtons[i]);
        // The topics array ends with the constructor, so the handler keeps a copy of the pointer
        // rather than a reference into the array.
        const HelpTopic* t = topics[i];
        connect(helpButtons[i], &QPushButton::clicked, this, [this, t] { ShowHelpTopic(this->app(), *t); });
    }
    bottom->addLayout(side);
    top->addLayout(bottom);

    connect(SliderPdoNum, &QSlider::valueChanged, this, [this] { SliderPdoNum_Change(); });
    connect(Cmd500xh0Read, &QPushButton::clicked, this, [this] { PdoLockFields(); });
    connect(CmdClearScreen8MsgBd, &QPushButton::clicked, this, [this] { RichTextBox8_MsgBd->clear(); });
    connect(CmdPdoMonitorOnOff, &QPushButton::clicked, this, [this] { CmdPdoMonitorOnOff_Click(); });
    connect(CmdSendPdo1, &QPushButton::clicked, this, [this] { CmdSendPdo1_Click(); });
    connect(CmdSendPdo1AutoRtr, &QPushButton::clicked, this, [this] { CmdSendPdo1AutoRtr_Click(); });
    for (int i = 1; i <= kMaxEntries; ++i) OnClick(LabelRxPdoScale[i], [this, i] { LabelRxPdoScale_Click(i); });

    // The labels must have their texts before the first refresh, as serveGrid parses the object
    // index out of them.
    PdoShowIndexLabels(); // the load handler
}

void Form8::showEvent(QShowEvent* e)
{
    VForm::showEvent(e);
    Form_Activate();
}


// Runs at each show, so a version that has changed since the last one is taken into account. Seven
// characters are compared: "V7.14_9" with any suffix passes, "V7.14_8" does not.
void Form8::Form_Activate()
{
    // Four PDOs from firmware V7.14_9 on (the version compared as text).
    if (vb::Left(app().st.glbVersion, 7) >= QLatin1String("V7.14_9")) SliderPdoNum->setMaximum(3);
}

// With the slider at 1 the labels read "Idx1401h.0" and so on, while the headings count from one
// and say 2. The four digits after "Idx" must keep their place, because serveGrid cuts the index
// out from the fourth character.
void Form8::PdoShowIndexLabels()
{
    const int n = SliderPdoNum->value();
    const QString nn = vb::Format(n, QStringLiteral("00"));
    for (int k = 0; k < kCommRows; ++k) {
        LabelRxPdoComm[k]->setText(QStringLiteral("Idx14%1h.%2").arg(nn).arg(k));
        LabelTxPdoComm[k]->setText(QStringLiteral("Idx18%1h.%2").arg(nn).arg(k));
    }
    for (int k = 0; k < kMapRows; ++k) {
        LabelRxPdoMap[k]->setText(QStringLiteral("Idx16%1h.%2").arg(nn).arg(k));
        LabelTxPdoMap[k]->setText(QStringLiteral("Idx1A%1h.%2").arg(nn).arg(k));
    }
    Label13->setText(QStringLiteral("Consumer RxPdo%1").arg(n + 1));
    Label14->setText(QStringLiteral("Producer TxPdo%1").arg(n + 1));
}

// Setting "R" also replaces a "W" still waiting, so an unserved write is dropped. The cells are
// emptied at once and filled again by later refreshes.
void Form8::PdoLockFields()
{
    for (int k = 0; k < kCommRows; ++k)
        for (QLineEdit* c : {Text1400h_PdoConsumComm[k], Text1800h_PdoProduceComm[k]}) {
            SetTag(c, QStringLiteral("R"));
            c->clear();
        }
    for (int k = 0; k < kMapRows; ++k)
        for (QLineEdit* c : {Text1600h_PdoConsumMap[k], Text1A00h_PdoProduceMap[k]}) {
            SetTag(c, QStringLiteral("R"));
            c->clear();
        }
}

// The tags must be reset along with the labels: an entry typed for the former PDO and still
// waiting as "W" would otherwise be written to the index the labels now name.
void Form8::SliderPdoNum_Change()
{
    PdoShowIndexLabels();
    PdoLockFields();
}

void Form8::CmdPdoMonitorOnOff_Click()
{
    // The caption is the monitor's state here; no separate flag is kept, so changing the wording
    // in one place breaks the toggle.
    const bool off = CmdPdoMonitorOnOff->text() == QLatin1String("Pdo_Monitor_Is_Off");
    CmdPdoMonitorOnOff->setText(off ? QStringLiteral("Pdo_Monitor_Is_On") : QStringLiteral("Pdo_Monitor_Is_Off"));
}

void Form8::LabelRxPdoScale_Click(int index)
{
    // The label's text is the state that CmdSendPdo1_Click reads. The typed value is not
    // converted: "10" means 16 under "h" and 10 under "d".
    QLabel* l = LabelRxPdoScale[index];
    l->setText(l->text() == QLatin1String("h") ? QStringLiteral("d") : QStringLiteral("h"));
}

// --- refresh ---------------------------------------------------------------------------------------

void Form8::RefreshPdoWindow()
{
    // While the window is hidden nothing is served and the requests keep their tags. Visibility is
    // tested again after the grids, so no frame goes out if the window was closed in the meantime.
    if (!isVisible()) return;
    serveGrid(LabelRxPdoComm.data(), Text1400h_PdoConsumComm.data(), kCommRows, false);
    serveGrid(LabelRxPdoMap.data(), Text1600h_PdoConsumMap.data(), kMapRows, true);
    serveGrid(LabelTxPdoComm.data(), Text1800h_PdoProduceComm.data(), kCommRows, false);
    serveGrid(LabelTxPdoMap.data(), Text1A00h_PdoProduceMap.data(), kMapRows, true);
    if (!isVisible()) return;
    // The tags are cleared whether the frame was sent or refused, so one click leads to at most
    // one frame and a refusal is not repeated at the next refresh.
    if (request::Is(CmdSendPdo1, QStringLiteral("W"))) sendPdo();
    SetTag(CmdSendPdo1, QString());
    if (request::Is(CmdSendPdo1AutoRtr, QStringLiteral("W"))) sendRemoteRequest();
    SetTag(CmdSendPdo1AutoRtr, QString());
}

void Form8::serveGrid(QLabel* const* labels, QLineEdit* const* cells, int rows, bool mapping)
{
    Link& link = app().link;
    // The index is taken once, before the loop, so all rows of one pass address the same object.
    // Characters 4 to 7 of "Idx1401h.0" give 1401h, and the row number serves as the sub-index.
    const uint32_t index = vb::ParseHex(vb::Mid(labels[0]->text(), 4, 4)).value_or(0);
    for (int k = 0; k < rows; ++k) {
        if (!mapping && k == kNeverServedSub) continue;
        QLineEdit* cell = cells[k];
        const bool hex = mapping ? MapHexRow(k) : CommHexRow(k);
        const int size = mapping ? MapWriteSize(k) : CommWriteSize(k);
        // The write comes before the read test, so a cell that ends up tagged "R" after its write
        // shows the drive's value in the same pass. An entry CellEntry cannot read is not sent.
        request::Serve(cell, QStringLiteral("W"), QStringLiteral("R"), [&] {
            if (const auto v = CellEntry(cell->text(), hex)) link.SdoWriteIndex(index, k, *v, size, true);
        });
        // Nothing below clears the "R", so a cell is read anew at each refresh until a key press
        // or a write request changes its tag.
        if (!request::Is(cell, QStringLiteral("R"))) continue;
        if (hex) {
            // The tag is tested again after the read, because a key pressed during it clears the
            // tag and the user's text must then stand. A double holds a 32-bit value exactly, so
            // the cast to an integer loses nothing.
            const double v = link.SdoReadIndex(index, k, true);
            if (request::Is(cell, QStringLiteral("R"))) cell->setText(HexFixed(static_cast<int64_t>(v), 4));
        } else {
            const double v = link.SdoReadIndex(index, k, false);
            if (request::Is(cell, QStringLiteral("R"))) cell->setText(vb::CStr(v));
        }
    }
}

std::optional<int64_t> Form8::FrameNumber(const QString& text)
{
    // A fraction is refused here rather than rounded as in CellEntry, so 1.5 is not a frame
    // number. The range is tested before the cast, which is undefined for a double the integer
    // type cannot hold.
    const auto d = vb::ParseNumber(text);
    if (!d || !std::isfinite(*d) || *d != std::floor(*d) || *d < -2147483648.0 || *d > 2147483647.0)
        return std::nullopt;
    return static_cast<int64_t>(*d);
}

void Form8::refuseFrame(const QString& what, const QString& why)
{
    app().dialogs.MsgBox(this, what + QStringLiteral(": ") + why + QStringLiteral(". Nothing was sent."),
                         MsgBoxButtons::OkOnly, kTitle);
}

// Gives the byte length of each mapped entry, element 0 belonging to mapping row 1. A count of 2
// with "60400010" and "60FF0020" gives {2, 4}. No result means the user has already been told why,
// so callers just return.
std::optional<std::vector<int>> Form8::mappedBytes(const QString& what, const std::array<QLineEdit*, 9>& map,
                                                   int maxEntryBytes)
{
    auto refuse = [&](const QString& why) -> std::optional<std::vector<int>> {
        refuseFrame(what, why);
        return std::nullopt;
    };
    const double count = MappingCount(map[0]->text());
    if (count > kMaxEntries)
        return refuse(QStringLiteral("the mapping count %1 is above %2").arg(map[0]->text().trimmed()).arg(kMaxEntries));
    std::vector<int> bytes;
    int total = 0;
    for (int i = 1; i <= static_cast<int>(count); ++i) {
        // An entry that cannot be read counts as 0 bytes but keeps its place in the list, so that
        // list positions and mapping rows stay in step.
        const int n = EntryBytes(map[i]->text()).value_or(0);
        if (n > maxEntryBytes)
            return refuse(QStringLiteral("entry %1 (%2) is longer than %3 bits").arg(i).arg(map[i]->text()).arg(8 * maxEntryBytes));
        total += n;
        bytes.push_back(n);
    }
    // A CAN data frame holds 8 bytes, so 4 + 4 + 1 is refused. The limit also protects
    // CmdSendPdo1_Click, which fills TextPdoRx by byte position: a ninth byte would land in the
    // identifier box.
    if (total > 8) return refuse(QStringLiteral("the mapped objects take %1 bytes, more than 8").arg(total));
    return bytes;
}

// Checks the texts in order and reports the first fault only. The identifier and length are handed
// back on success alone. A remote request passes null data with nData 0, so the data loop never
// touches the pointer.
bool Form8::checkFrame(const QString& what, const QString& idText, const QString& lenText, const QString* data,
                       int nData, int64_t& id, int64_t& len, std::array<int64_t, 8>& bytes)
{
    auto refuse = [&](const QString& why) {
        refuseFrame(what, why);
        return false;
    };
    const auto idv = FrameNumber(idText);
    if (!idv) return refuse(QStringLiteral("the identifier \"%1\" is not a number").arg(idText));
    // 7FFh = 2047 is the largest 11-bit CAN identifier.
    if (*idv < 0 || *idv > 0x7FF) return refuse(QStringLiteral("the identifier %1 is outside 0..7FFh").arg(*idv));
    const auto lenv = FrameNumber(lenText);
    if (!lenv) return refuse(QStringLiteral("the length \"%1\" is not a number").arg(lenText));
    if (*lenv < 0 || *lenv > 8) return refuse(QStringLiteral("the length %1 is outside 0..8").arg(*lenv));
    bytes.fill(0);
    for (int i = 0; i < nData; ++i) {
        const auto b = FrameNumber(data[i]);
        if (!b) return refuse(QStringLiteral("data byte %1 \"%2\" is not a number").arg(i).arg(data[i]));
        if (*b < 0 || *b > 255) return refuse(QStringLiteral("data byte %1 = %2 is outside 0..255").arg(i).arg(*b));
        bytes[i] = *b;
    }
    id = *idv;
    len = *lenv;
    return true;
}

void Form8::sendPdo()
{
    // The boxes are read at send time, not at the click, so what the user changed in between is
    // what goes out, after the same checks. All eight data boxes must be valid, even those beyond
    // the length.
    QString data[8];
    for (int i = 0; i < 8; ++i) data[i] = TextPdoRx[i]->text();
    int64_t id = 0, len = 0;
    std::array<int64_t, 8> b{};
    if (!checkFrame(QStringLiteral("Send PDO"), TextPdoRx[8]->text(), TextPdoRx[9]->text(), data, 8, id, len, b)) return;
    app().link.CanWriteMsg(static_cast<uint32_t>(id), 0, true, static_cast<int>(len), int(b[0]), int(b[1]), int(b[2]),
                           int(b[3]), int(b[4]), int(b[5]), int(b[6]), int(b[7]));
}

void Form8::sendRemoteRequest()
{
    int64_t id = 0, len = 0;
    std::array<int64_t, 8> b{};
    if (!checkFrame(QStringLiteral("Send PDO AutoRtr"), TextPdo1TxAutoRtr[0]->text(), TextPdo1TxAutoRtr[1]->text(),
                    nullptr, 0, id, len, b))
        return;
    // The second argument is 1 here and 0 in sendPdo, which marks the remote request. Such a frame
    // carries no data; its length names the data length asked for, hence the zero bytes.
    app().link.CanWriteMsg(static_cast<uint32_t>(id), 1, true, static_cast<int>(len), 0, 0, 0, 0, 0, 0, 0, 0);
}

// --- frames ------------------------------------------------------------------------------------------

void Form8::CmdSendPdo1_Click()
{
    // Only prepares the frame: identifier from the COB-ID cell, bytes from the value boxes, length
    // from the mapping. A refusal returns before the request is posted, though boxes of entries
    // already handled may hold new bytes by then.
    const auto id = CobIdOf(Text1400h_PdoConsumComm[1]->text());
    if (!id) {
        app().dialogs.MsgBox(this,
                             QStringLiteral("Send PDO: the RxPDO COB-ID \"%1\" ends in no hexadecimal identifier.")
                                 .arg(Text1400h_PdoConsumComm[1]->text()),
                             MsgBoxButtons::OkOnly, kTitle);
        return;
    }
    // The values come from 32-bit boxes: an object longer than that has no value to send.
    const auto mapped = mappedBytes(QStringLiteral("Send PDO"), Text1600h_PdoConsumMap, 4);
    if (!mapped) return;
    int pos = 0;
    for (int i = 1; i <= static_cast<int>(mapped->size()); ++i) {
        const int bytes = (*mapped)[i - 1];
        // An entry of no whole byte takes no place in the frame, and its typed value is not looked
        // at.
        if (bytes == 0) continue;
        QString typed = TextRxPdoToUnit[i]->text();
        const bool hex = LabelRxPdoScale[i]->text() == QLatin1String("h");
        std::optional<int64_t> value;
        if (hex) {
            if (const auto v = vb::ParseHex(typed)) value = *v;
        } else if (const auto d = vb::ParseDecimal(typed); d && std::isfinite(*d)) {
            // The test precedes the conversion to a 32-bit integer, so a value that does not fit
            // is reported instead of being sent altered.
            if (*d < -2147483648.0 || *d > 2147483647.0) {
                app().dialogs.MsgBox(
                    this, QStringLiteral("Send PDO: the value %1 of entry %2 is outside the 32-bit range.").arg(typed).arg(i),
                    MsgBoxButtons::OkOnly, kTitle);
                return;
            }
            value = static_cast<int64_t>(vb::CLng(*d));
        }
        // Text that is no number is sent as 0. The unsigned cast keeps the two's complement
        // pattern, so -2 becomes FFFFFFFEh and a 2-byte entry sends 254, 255.
        const uint32_t word = static_cast<uint32_t>(value.value_or(0));
        // Bytes go out lowest first, as CANopen requires: 1000 = 3E8h in a 2-byte entry fills two
        // boxes with 232 and 3. The limit of 4 bytes given to mappedBytes keeps the shift at 24 or
        // less; shifting a 32-bit word by 32 would be undefined.
        for (int j = 1; j <= bytes; ++j, ++pos)
            TextPdoRx[pos]->setText(vb::CStr(static_cast<int64_t>((word >> (8 * (j - 1))) & 0xFF)));
    }
    // Overwrites what a longer earlier frame left behind in the boxes after the last mapped byte.
    for (int p = pos; p < 8; ++p) TextPdoRx[p]->setText(QStringLiteral("0"));
    TextPdoRx[8]->setText(vb::CStr(*id));
    TextPdoRx[9]->setText(vb::CStr(static_cast<int64_t>(pos)));
    // Posted last, once identifier, data and length all belong to the same frame.
    request::Post(CmdSendPdo1, QStringLiteral("W"), QString());
}

void Form8::CmdSendPdo1AutoRtr_Click()
{
    const auto id = CobIdOf(Text1800h_PdoProduceComm[1]->text());
    if (!id) {
        app().dialogs.MsgBox(this,
                             QStringLiteral("Send PDO AutoRtr: the TxPDO COB-ID \"%1\" ends in no hexadecimal identifier.")
                                 .arg(Text1800h_PdoProduceComm[1]->text()),
                             MsgBoxButtons::OkOnly, kTitle);
        return;
    }
    // The limit is 8 bytes here, not 4, because no values come from the 32-bit boxes: a single
    // 64-bit object can be asked for.
    const auto mapped = mappedBytes(QStringLiteral("Send PDO AutoRtr"), Text1A00h_PdoProduceMap, 8);
    if (!mapped) return;
    int pos = 0;
    // The sum is at most 8, as mappedBytes has checked. Entries of 16 and 32 bits give a length of
    // 6.
    for (int bytes : *mapped) pos += bytes;
    TextPdo1TxAutoRtr[0]->setText(vb::CStr(*id));
    TextPdo1TxAutoRtr[1]->setText(vb::CStr(static_cast<int64_t>(pos)));
    request::Post(CmdSendPdo1AutoRtr, QStringLiteral("W"), QString());
}
