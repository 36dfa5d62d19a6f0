/*
 * Holds the parts the register windows have in common: grids wired to register access, a panel of
 * labels and boxes on a grid layout, and the lead/lag requests, decoding and display. The decode
 * functions store quadrant, polarity and encoder map in the shared LeadLagState, and the show
 * functions just print what is there. A window therefore has to decode and compute before it
 * shows, or the boxes carry the values of an earlier read.
 */
#include "windows/hardware/registerpanel.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "app/controls.h"
#include "app/layoutkit.h"
#include "app/vantor.h"
#include "app/vform.h"
#include "link/format.h"
#include "link/textconv.h"
#include "windows/hardware/leadlag.h"

// The options come by value, so the address form and write tracing set here override the caller's
// choice without touching the caller's copy.
IndexGrid* MakeRegisterGrid(Vantor& app, std::span<const GridRowDef> rows, GridOptions o, const RegisterRowOptions& r,
                            QWidget* container)
{
    o.address = AddressForm::RegisterAddress;
    o.traceWrites = false;
    auto* grid = new IndexGrid(app, rows, o, container);
    grid->setAccess(MakeRegisterRowAccess(app, r));
    return grid;
}

IndexGrid* AddRegisterGrid(VForm& form, QHBoxLayout* top, std::span<const GridRowDef> rows,
                           const RegisterRowOptions& r, std::function<void(const GridRow&)> action,
                           std::function<void(const GridRow&, double)> decode)
{
    auto* container = new QWidget(&form);
    auto* grid = MakeRegisterGrid(form.app(), rows, GridOptions{}, r, container);
    grid->betweenWriteAndRead = std::move(action);
    grid->rowRead = std::move(decode);
    top->addWidget(container);
    return grid;
}

void FitDecodedCaptions(IndexGrid& grid, const std::function<QString(const GridRow& row, uint32_t value)>& decoded)
{
    for (int k = 0; k < grid.rowCount(); ++k) {
        const GridRow row = grid.row(k);
        // The largest value the register can hold: FFh for 1 byte, FFFFh for 2. Four bytes are
        // handled apart because shifting a 32-bit number by 32 is undefined.
        const uint32_t all = row.size >= 4 ? 0xFFFFFFFFu : (1u << (8 * row.size)) - 1;
        QStringList texts{grid.LabelOfIdx[k]->text()};
        auto add = [&](uint32_t v) {
            if (const QString t = decoded(row, v & all); !t.isEmpty()) texts << t;
        };
        // Trying 0 to FFh covers a one-byte register completely. Wider ones are sampled further at
        // their sign and full-scale limits, and values cut down by the mask merely repeat texts
        // that removeDuplicates drops.
        for (uint32_t v = 0; v <= 0xFF; ++v) add(v);
        for (uint32_t v : {0x7FFFu, 0x8000u, 0xFFFFu, 0x7FFFFFFFu, 0x80000000u, 0xFFFFFFFFu}) add(v);
        texts.removeDuplicates();
        layoutkit::FitTexts(grid.LabelOfIdx[k], texts);
    }
}

RegisterPanel::RegisterPanel(QWidget* parent) : panel_(new QWidget(parent)), g_(new QGridLayout(panel_)) {}

QLabel* RegisterPanel::label(const char* text, int row, int col) const
{
    auto* l = new QLabel(QString::fromLatin1(text), panel_);
    // Without this a label paints no background of its own, and the colours that mark the quadrant
    // would not show.
    l->setAutoFillBackground(true);
    g_->addWidget(l, row, col);
    return l;
}

QLineEdit* RegisterPanel::box(const char* text, int row, int col) const
{
    auto* t = new QLineEdit(QString::fromLatin1(text), panel_);
    t->setMaximumWidth(90);
    g_->addWidget(t, row, col);
    return t;
}

void RegisterPanel::quadrants(std::array<QLabel*, 5>& out, int row) const
{
    // Cells 0 to 3 stand for the quadrants; the fifth takes the colour of the full-step widget in
    // DecodeCommutation.
    const char* quads[] = {"0", "1", "2", "3", "?"};
    for (int q = 0; q < 5; ++q) out[q] = label(quads[q], row, q);
}

// Finds where a box already sits and puts its caption one column to the left, so the box must have
// been added to the grid before, in column 1 or higher.
void RegisterPanel::name(std::span<const std::pair<QWidget*, const char*>> named) const
{
    for (const auto& [box, text] : named) {
        int row = 0, col = 0, rows = 0, cols = 0;
        g_->getItemPosition(g_->indexOf(box), &row, &col, &rows, &cols);
        auto* caption = new QLabel(QString::fromLatin1(text), panel_);
        caption->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        g_->addWidget(caption, row, col - 1);
        layoutkit::Pair(caption, box, layoutkit::Side::Left, false);
    }
}

void RegisterPanel::captions(std::span<const char* const> texts, int firstRow, int perRow, int firstCol) const
{
    int k = 0;
    for (const char* c : texts) {
        // Fills row by row: with 4 a row, text 5 goes one row down and one column right of the
        // first. perRow must not be 0.
        g_->addWidget(new QLabel(QString::fromLatin1(c), panel_), firstRow + k / perRow, firstCol + k % perRow);
        ++k;
    }
}

// Gives the spare height to the empty row after the last, which keeps the panel's rows together at
// the top. Call it once the rows are in place, since rowCount is taken now.
void RegisterPanel::finish() const { g_->setRowStretch(g_->rowCount(), 1); }

LeadLagButtons AddLeadLagButtons(const RegisterPanel& p, const char* clearFaultCaption, const char* updateCaption)
{
    QWidget* panel = p.widget();
    LeadLagButtons b;
    b.clearFault = new QPushButton(QString::fromLatin1(clearFaultCaption), panel);
    b.update = new QPushButton(QString::fromLatin1(updateCaption), panel);
    b.clear = new QPushButton(QStringLiteral("Clear"), panel);
    b.clear->setToolTip(QStringLiteral("Clear LdLg = ASMISC | 0x04"));
    p.layout()->addWidget(b.clearFault, 0, 0, 1, 2);
    p.layout()->addWidget(b.update, 0, 2);
    p.layout()->addWidget(b.clear, 0, 3);
    caption::Bind(b.update, kLeadLagUpdateCycle);
    caption::Bind(b.clear, kLeadLagClearCycle);
    return b;
}

void ServeLeadLagRequests(Vantor& app, const RegisterWindow& win, uint32_t address, QWidget* update,
                          uint32_t updateBits, QWidget* clear)
{
    // Set once the register has been read, even if no request is waiting and nothing gets written;
    // it decides whether the requests still have to be used up below.
    bool written = false;
    WithAccessCode(app.link, [&] {
        win.select(address);
        const std::optional<uint32_t> read = win.read();
        if (!read) return;
        written = true;
        // Both requests work on this one copy of the low byte, so a clear served after an update
        // writes the update bits again instead of dropping them.
        uint32_t m = *read & 0xFF;
        caption::Serve(update, kLeadLagUpdateCycle, [&] {
            m |= updateBits;
            win.write(regwin::kByteSub, m, 1);
        });
        if (!clear) return;
        caption::Serve(clear, kLeadLagClearCycle, [&] {
            m |= kLeadLagClear;
            win.write(regwin::kByteSub, m, 1);
        });
    });
    if (written) return;
    // The drive could not be reached (the access code or the register unreadable): nothing is
    // written over bits that are unknown, but the requests are used up all the same.
    caption::Serve(update, kLeadLagUpdateCycle, {});
    if (clear) caption::Serve(clear, kLeadLagClearCycle, {});
}

void DecodeCommutation(LeadLagState& s, uint32_t ascal, const std::array<QLabel*, 5>& quadrants,
                       const QWidget* onFullStep)
{
    // Bits 5-4 are the quadrant and bit 3 the polarity: 28h means quadrant 2, inverted. The mask
    // keeps the index within 0 to 3.
    s.CommutationQuadrant = static_cast<int>((ascal & 0x30) >> 4);
    s.MtrLLPolarityInverted = (ascal & 0x08) != 0;
    for (int q = 0; q < 4; ++q) SetBackColour(quadrants[q], colour::LightGrey);
    SetBackColour(quadrants[s.CommutationQuadrant], colour::LightGreen);
    // Copies the colour the full-step widget has at this moment, so that widget must be coloured
    // first.
    SetBackColour(quadrants[4], BackColourOf(onFullStep));
}

void DecodeEncoderMap(LeadLagState& s, double value)
{
    s.EncMapValue = value;
    // Tells a map value of 0 from one not read yet, for which ShowMeasuredLeadLag leaves the box
    // empty.
    s.EncMapRead = true;
}

void ShowMeasuredLeadLag(const LeadLagState& s, QLineEdit* encoderCounts, const std::array<QLineEdit*, 2>& mps160)
{
    encoderCounts->setText(Fixed3(s.MotorLeadLagEncCnts));
    mps160[0]->setText(s.EncMapRead ? vb::CStr(s.EncMapValue) : QString());
    mps160[1]->setText(vb::CStr(s.EncMapMod80));
}

void ShowStator(const LeadLagState& s, const SyncResult& r, const StatorBoxes& b)
{
    b.quadrant->setText(QString::number(s.CommutationQuadrant));
    b.commutatingAt->setText(Fixed3(s.CommutatingAtUsteps));
    b.rotor->setText(Fixed3(s.RotorUsteps));
    b.rotorMinusStator->setText(Fixed3(r.rotorMinusStator));
    b.idealEncCnts->setText(Fixed3(r.idealEncCnts));
    // Shown as a whole number, since the register counts in whole units.
    b.idealReg->setText(vb::CStr(vb::Int(r.idealReg)));
    b.syncError->setText(Fixed3(s.SyncErrorEncCnts));
}

QString Fixed3(double v) { return vb::Format(v, QStringLiteral("##0.000")); }
