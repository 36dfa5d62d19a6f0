#pragma once
// The index grid shared by the register windows: one row per dictionary entry, made of three
// controls (address label, caption label, value cell). A user action only marks a row; the
// window's refresh routine runs the grid pass on its turn, writing marked rows and reading all
// polled rows.
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>
#include <span>
#include <vector>
#include <QColor>
#include <QLabel>
#include <QLineEdit>
#include <QObject>
#include <QPointer>
#include <QString>

#include "app/controls.h"

class QGridLayout;
class QWidget;
class Vantor;

// ---------------------------------------------------------------------------------------------
// Unit types as sets, for rows that a window shows, sizes or places by the connected unit.
enum UnitBit : unsigned {
    kUnitUnknown = 1u << 0, // not yet determined (empty)
    kUnitTorvex = 1u << 1,
    kUnitHybrid = 1u << 2,
    kUnitZrk = 1u << 3,     // "ZRK_Closed_Loop", "ZRK_Open_Loop", "ZRK"
    kUnitWpl = 1u << 4,
    kUnitOther = 1u << 5,
};
using UnitSet = unsigned;
constexpr UnitSet kAllUnits = 0x3F;
constexpr UnitSet kZrkOrWpl = kUnitZrk | kUnitWpl;
UnitSet UnitOf(const QString& unitType);

// One row as the window's design gives it.
struct GridRowDef {
    const char* address;        // "Idx607Ah.0" (or a register address, "206Eh")
    const char* typeTag;        // "S4", "U2", "S2M8192": sign, size in bytes, optional mask
    const char* caption;        // display flag "h"/"d", then the label: "d %Run Current"
    const char* cellTag;        // "RWR" or "ROR" ("R" where the window keeps state-only tags)
    const char* text = "0";     // initial cell text
    const char* toolTip = nullptr;
    bool cellHidden = false;    // the cell starts hidden
    UnitSet shownOn = kAllUnits; // layoutByUnit shows the row on these unit types and hides it on the others
    int sub = -1;               // the sub-index the row addresses when it is not the one its caption names
    int size = 0;               // size in bytes on the unit types sizeOn, instead of the type tag's
    UnitSet sizeOn = 0;
    int top = -1;               // place in twips, in windows placed by twips
    int left = 0;
    int topOn = -1;             // top in twips on the unit types placedOn, instead of top
    UnitSet placedOn = 0;
};

enum class SubIndexForm { OneDecimal, TwoDecimal, OneHex, TwoHex };
enum class AddressForm { ObjectIndex, RegisterAddress };
// Cell tags: access "RW"/"RO" then the state; or the state alone ("R", "W", "" while typing),
// where every cell is writable.
enum class CellTags { AccessAndState, StateOnly };

struct GridOptions {
    SubIndexForm subIndex = SubIndexForm::OneDecimal;
    AddressForm address = AddressForm::ObjectIndex;
    CellTags cellTags = CellTags::AccessAndState;
    bool colourStep = false;        // grey after an abort and while typing
    bool visibleRowsOnly = false;   // rows whose cell is hidden are not touched
    bool enabledRowsOnly = false;   // rows whose cell is disabled (inactive rows) are not touched
    bool readNeedsCycleReading = false; // the read step runs only while cycle reading is ticked (tested row by row)
    bool captionClickToggles = true;    // a click on the caption label toggles hex/decimal
    bool signFold = false;          // values read at or above 2^31 are shown less 2^32
    bool traceWrites = true;        // the write requests go to the trace
    bool decodeAbortedReads = true; // the decoder also sees the abort value an aborted read shows
    bool placeByTwips = false;      // rows stand where their definitions place them
    int cellLeft = 1200;            // twips from a row's left edge to its cell, when placed by twips
    int captionLeft = 2400;         // ... and to its caption
};

// What the pass derives from a row's controls on each turn.
struct GridRow {
    int k = 0;
    QString address;   // address caption as shown
    uint32_t index = 0; // object index, or the register address in the register form
    int sub = 0;
    bool isSigned = false;
    int size = 0;
    int64_t mask = -1; // -1: no mask
    bool hex = false;
};

// Reads and writes one row's value. The default reaches the object through SDO on the current
// node and asks IsIndexSupported; register windows supply one that goes through the register-
// window objects.
class GridRowAccess {
public:
    virtual ~GridRowAccess() = default;
    virtual bool supported(const GridRow& row) = 0;
    // ok is false when the drive answered with an abort (or not at all).
    virtual double read(const GridRow& row, bool& ok) = 0;
    virtual void write(const GridRow& row, int64_t value) = 0;
    // The write step of a row marked for writing: the entry as a number, or none when it is not
    // one. By default a number is written when the row is supported; register windows select
    // their addresses here whatever the entry is.
    virtual void writeEntry(const GridRow& row, std::optional<int64_t> value)
    {
        if (value && supported(row)) write(row, *value);
    }
    // The read step: the row's value, or none when the row shows "na". By default an object the
    // firmware lacks is not read; register rows read their cells and give none when the bytes
    // do not form a number.
    virtual std::optional<double> readRow(const GridRow& row, bool& ok)
    {
        if (!supported(row)) return std::nullopt;
        return read(row, ok);
    }
};
std::unique_ptr<GridRowAccess> MakeSdoRowAccess(Vantor& app, bool traceWrites = true);

// The number a cell's typed text stands for in a row: hexadecimal digits (two a byte) when the
// row shows hex, else a decimal number rounded to a whole one of which only the low four bytes
// count. Nothing when the text is no number.
std::optional<int64_t> GridEntryValue(const QString& typed, const GridRow& r);

// The widest texts a row's cell can show in its two display bases: the row's most negative
// (signed) or largest (unsigned) decimal number, and two hex digits a byte. Cells are never
// narrower than the wider of them.
QStringList GridWidestValues(const GridRow& r);

// Grey of a cell being edited or whose last read was aborted.
inline QColor GridGrey() { return QColor(0xE0, 0xE0, 0xE0); }

class IndexGrid : public QObject {
    Q_OBJECT
public:
    // Makes the three controls of every row inside `container` (laid out in a grid).
    IndexGrid(Vantor& app, std::span<const GridRowDef> rows, const GridOptions& options, QWidget* container);
    static constexpr int kRowTwips = 240; // height of a row placed by twips
    ~IndexGrid() override;

    std::vector<QLabel*> LabelIdx;
    std::vector<QLabel*> LabelOfIdx;
    std::vector<QLineEdit*> TextOfIndex;
    int rowCount() const { return static_cast<int>(TextOfIndex.size()); }
    const GridOptions& options() const { return options_; }

    // Toggles the row's display flag between "h" and "d". An entry waiting to be written is shown
    // in the new base (the number it stands for is kept).
    void LabelOfIdx_Click(int k);
    // A key typed into a cell (keyAscii 13 = Enter).
    void TextOfIndex_KeyPress(int k, int keyAscii);

    // One grid pass, as the window's refresh routine runs it on its turn.
    void pass();
    // The row description derived from its controls.
    GridRow row(int k) const;
    // Read buttons: every cell back to polling (ends any editing).
    void setAllRead();
    // Value buttons: put a text into a writable row's cell and mark it for writing. Returns
    // false (and changes nothing) on a read-only row.
    bool requestWrite(int k, const QString& text);
    // Bit buttons: OR `bits` into the number the writable row's cell shows, in the row's display
    // base, and mark it for writing. A cell that shows no number stays held as being edited until
    // the user presses Enter in it. Returns false on a read-only row.
    bool requestSetBits(int k, uint32_t bits);

    // Shows or hides all three controls of a row.
    void setRowVisible(int k, bool visible);
    // Active rows show their labels and take entries; an inactive row hides its labels and
    // disables its cell (which stays in place).
    void setRowActive(int k, bool active);
    // Makes the rows whose definitions name unit types (shownOn) active on those and inactive on
    // the others.
    void activateByUnit(const QString& unitType);
    // Shows, hides and places the rows whose definitions depend on the unit type.
    void layoutByUnit(const QString& unitType);
    // Moves the three controls of a row to a top in twips (windows placed by twips).
    void placeRow(int k, int topTwips);
    int rowTop(int k) const; // twips
    // Gives the row's cell the width of the widest value its row can show (as a minimum).
    void fitCell(int k);
    // Grids laid out in rows: the rows from each of `firstRows` on stand in a block of their own
    // to the right of the previous block, so a long grid stands in columns side by side.
    void splitIntoColumns(std::initializer_list<int> firstRows);
    // Grids laid out in rows: `heading` stands on a line of its own above row k, across the
    // row's three controls (and is declared as the heading of the row's address label).
    void addHeading(int k, QWidget* heading);
    // Declares every row's address label and caption as the names of its cell (address left of
    // the cell, caption right of it), for the layout check.
    void pairCaptions();

    // The cell's state: 'R' polled, 'W' write pending, ' ' being edited. Marking a row 'W' takes
    // its text as an entry in the base the row shows at that moment. An entry is written by the
    // pass of a turn the window has while it stays open: closing the window drops the entries not
    // yet written (their rows go back to polling), so none is written on a later opening.
    QChar state(int k) const;
    void setState(int k, QChar state);
    bool writable(int k) const;

    QColor cellColour(int k) const;
    QColor windowColour() const { return windowColour_; }

    // A window that writes some rows its own way: called with a row's entry when it is a number;
    // returning true means the window took it and the row is not written.
    std::function<bool(const GridRow& row, double value)> takeEntry;
    // Row decoder: called with the value of every row read and shown as a number in the pass
    // (after sign fold and mask), for the window's own texts; never after "na" or a read the user
    // typed over; after an aborted read (the abort value shown) only with decodeAbortedReads.
    std::function<void(const GridRow& row, double value)> rowRead;
    // Row actions of the window: between a row's write and read steps (every row the pass does
    // not skip), and after its read step (before the decoder).
    std::function<void(const GridRow& row)> betweenWriteAndRead;
    std::function<void(const GridRow& row)> afterRead;
    // After the read step of every row the pass does not skip, whether the row was read or not
    // (a request a row serves whatever its cell's state), before the decoder.
    std::function<void(const GridRow& row)> afterReadStep;

    void setAccess(std::unique_ptr<GridRowAccess> access);

private:
    void writeStep(int k, const GridRow& r);
    // Reads the row and shows it; the value when it shows a number that the decoder may see.
    std::optional<double> readStep(int k, const GridRow& r);
    void setCellColour(int k, const QColor& c);
    bool readAllowed() const;
    void fitContainer(); // rows placed by twips: the container covers them all

    Vantor& app_;
    // Puts the rows and their headings into the grid's layout, block by block.
    void arrangeRows();
    std::vector<int> blockStarts_;
    std::vector<std::pair<int, QWidget*>> headings_;
    std::vector<GridRowDef> defs_;
    GridOptions options_;
    std::unique_ptr<GridRowAccess> access_;
    QColor windowColour_;
    // The entry waiting in a row for its write step: the base its text is written in (the one the
    // row showed when the entry was made, whatever the display flag says by the turn), and a
    // number that tells one entry from the next.
    struct Entry {
        bool hex = false;
        unsigned serial = 0;
    };
    std::vector<Entry> entries_;
    unsigned entrySerial_ = 0;
};

// Cell tag helpers: "RW"/"RO" access, then the state "R" (polled), "W" (write pending) or " ".
namespace celltag {
QString access(const QString& tag);
QChar state(const QString& tag);
void setState(QLineEdit* cell, QChar state);
} // namespace celltag
