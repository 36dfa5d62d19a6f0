#pragma once
// What the register windows share: the grid of register rows. What the hybrid registers window and
// the Lattice registers window share besides: a panel of labels and boxes beside the grid, the
// status looks of the closed-loop step logic, the lead/lag buttons and requests, and the showing
// of the lead/lag and commutation check.
#include <array>
#include <cstdint>
#include <functional>
#include <span>
#include <utility>

#include <QString>

#include "app/colours.h"
#include "app/decode.h"
#include "app/indexgrid.h"
#include "app/registers.h"

class QGridLayout;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QWidget;
class VForm;
struct LeadLagState;
struct SyncResult;

// Bit-field texts of the ASSET and ASMISC rows.
inline constexpr const char* kAsSetBits = "AsEn,Bnds<1,0>,Mtress; EncRes<3..0> ";
inline constexpr const char* kAsMiscBits =
    "Strobe LdLg, Mu_Actv, OpCur, ModeBit;  Start_Trq, Clr_LdLg, Stp_Mu, Use_Mufrq";

// ASMISC bits of the lead/lag requests and the SP_CTL fault clear.
inline constexpr uint32_t kLeadLagStrobe = 0x80, kLeadLagClear = 0x84, kClearFault = 0x10;

// Status looks of the closed-loop step logic's registers.
namespace steplook {
inline constexpr StatusBit kBridge = {0x01, {"Bridge is OFF", colour::LightRed}, {"Bridge is ON", colour::LightGreen}};
inline constexpr StatusBit kPlenorFault = {0x01, {"Plenor OK", colour::LightGreen}, {"Plenor Fault", colour::LightRed}};
inline constexpr StatusBit kOnFullStep = {0x02, {"OffStep", colour::LightGrey}, {"OnStep", colour::LightGreen}};
inline constexpr StatusBit kOnIndex = {0x08, {"OffIndexMark", colour::LightGrey}, {"OnIndexMark", colour::LightGreen}};
inline constexpr StatusBit kCalDone = {0x80, {"Cal Not Done!", colour::LightRed}, {"Cal Done", colour::LightGreen}};
inline constexpr StatusBit kLockedRotor = {0x08, {"No Locked Rotor", colour::LightGreen},
                                           {"Locked Rotor Timeout", colour::LightRed}};
inline constexpr StatusBit kLagLimit = {0x02, {"NoLag Limit", colour::LightGreen}, {"Lag Limit", colour::LightRed}};
inline constexpr StatusBit kLeadLimit = {0x01, {"NoLead Limit", colour::LightGreen}, {"Lead Limit", colour::LightRed}};
} // namespace steplook

// A grid of register rows in `container`, read and written through the register window `r`
// names, untraced; `o` gives the rest (placement).
IndexGrid* MakeRegisterGrid(Vantor& app, std::span<const GridRowDef> rows, GridOptions o, const RegisterRowOptions& r,
                            QWidget* container);

// The register rows at the left of `top`, read and written through the register window `r` names,
// untraced. `action` runs between a row's write and its read, `decode` after the read.
IndexGrid* AddRegisterGrid(VForm& form, QHBoxLayout* top, std::span<const GridRowDef> rows,
                           const RegisterRowOptions& r, std::function<void(const GridRow&)> action,
                           std::function<void(const GridRow&, double)> decode);

// Gives each row's description room, from the start, for the widest text its decoder can show:
// `decoded` gives the description with the text of a value (empty for a row not decoded); it is
// asked for every byte value and the extremes of wider registers.
void FitDecodedCaptions(IndexGrid& grid, const std::function<QString(const GridRow& row, uint32_t value)>& decoded);

// The panel of labels and boxes at the right of the grid, laid out by row and column.
class RegisterPanel {
public:
    explicit RegisterPanel(QWidget* parent);
    QWidget* widget() const { return panel_; }
    QGridLayout* layout() const { return g_; }
    // A label that shows its background colour.
    QLabel* label(const char* text, int row, int col) const;
    // A narrow text box.
    QLineEdit* box(const char* text, int row, int col) const;
    // The commutation quadrant labels "0".."3" and "?" along one row.
    void quadrants(std::array<QLabel*, 5>& out, int row) const;
    // Captions in the cell left of the control each names, declared as naming it.
    void name(std::span<const std::pair<QWidget*, const char*>> named) const;
    // Plain captions, `perRow` a row from `firstRow` on, from column `firstCol` on.
    void captions(std::span<const char* const> texts, int firstRow, int perRow, int firstCol = 0) const;
    // After the last row: rows keep their own height, the room below them stays empty.
    void finish() const;

private:
    QWidget* panel_;
    QGridLayout* g_;
};

// The buttons in the panel's first row: the fault clear (two columns), the lead/lag update and the
// lead/lag clear. The lead/lag buttons step through their caption cycles when clicked.
struct LeadLagButtons {
    QPushButton* clearFault;
    QPushButton* update;
    QPushButton* clear;
};
LeadLagButtons AddLeadLagButtons(const RegisterPanel& p, const char* clearFaultCaption, const char* updateCaption);

// One access-code bracket around the read of the register at `address` and the writes of the
// requests: the update's (the register's byte Or `updateBits`) and, where `clear` is given, the
// clear's. A register whose read failed (or whose bracket could not run) is not written; its
// requests are used up all the same ("Update Once" and "Clear-ing" return to rest).
void ServeLeadLagRequests(Vantor& app, const RegisterWindow& win, uint32_t address, QWidget* update,
                          uint32_t updateBits, QWidget* clear);

// ASCAL decoded: the commutation quadrant and lead/lag polarity into `s`, the quadrant labels
// coloured (the fifth as the on-full-step label).
void DecodeCommutation(LeadLagState& s, uint32_t ascal, const std::array<QLabel*, 5>& quadrants,
                       const QWidget* onFullStep);

// The encoder map register read.
void DecodeEncoderMap(LeadLagState& s, double value);

// The measured lead/lag in encoder counts and the encoder map and its value modulo 80.
void ShowMeasuredLeadLag(const LeadLagState& s, QLineEdit* encoderCounts, const std::array<QLineEdit*, 2>& mps160);

// The boxes of the stator-minus-rotor computation.
struct StatorBoxes {
    QLineEdit* quadrant;
    QLineEdit* commutatingAt;
    QLineEdit* rotor;
    QLineEdit* rotorMinusStator;
    QLineEdit* idealEncCnts;
    QLineEdit* idealReg;
    QLineEdit* syncError;
};
void ShowStator(const LeadLagState& s, const SyncResult& r, const StatorBoxes& b);

// A figure with three decimals, as the lead/lag boxes show it.
QString Fixed3(double v);
