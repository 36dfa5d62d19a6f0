#pragma once
// The index grid shared by the register windows: one row per dictionary entry, made of three
// controls (address label, caption label, value cell). A user action only marks a row; the
// window's refresh routine runs the grid pass on its turn, writing marked rows and reading all
// polled rows.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <vector>
#include <QColor>
#include <QLabel>
#include <QLineEdit>
#include <QObject>
#include <QString>

#include "app/controls.h"

class QGridLayout;
class QWidget;
class Vantor;

// ---------------------------------------------------------------------------------------------
// One row as the window's design gives it.
struct GridRowDef {
    const char* address;        // "Idx607Ah.0" (or a register address, "206Eh")
    const char* typeTag;        // "S4", "U2", "S2M8192": sign, size in bytes, optional mask
    const char* caption;        // display flag "h"/"d", then the label: "d %Run Current"
    const char* cellTag;        // "RWR" or "ROR"
    const char* text = "0";     // initial cell text
    const char* toolTip = nullptr;
    bool cellHidden = false;    // the cell starts hidden
};

enum class SubIndexForm { OneDecimal, TwoDecimal, OneHex, TwoHex };
enum class AddressForm { ObjectIndex, RegisterAddress };

struct GridOptions {
    SubIndexForm subIndex = SubIndexForm::OneDecimal;
    AddressForm address = AddressForm::ObjectIndex;
    bool colourStep = false;        // grey after an abort and while typing
    bool visibleRowsOnly = false;   // rows whose cell is hidden are not touched
    bool readNeedsCycleReading = false; // the read step runs only while cycle reading is ticked
    bool captionClickToggles = true;    // a click on the caption label toggles hex/decimal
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
};
std::unique_ptr<GridRowAccess> MakeSdoRowAccess(Vantor& app);

// The number a cell's typed text stands for in a row: hexadecimal digits (two a byte) when the
// row shows hex, else a decimal number rounded to a whole one. Nothing when the text is no number
// or, with outOfRange set, a number the row's size cannot carry.
std::optional<double> GridEntryValue(const QString& typed, const GridRow& r, bool& outOfRange);

// Grey of a cell being edited or whose last read was aborted.
inline QColor GridGrey() { return QColor(0xE0, 0xE0, 0xE0); }

class IndexGrid : public QObject {
    Q_OBJECT
public:
    // Makes the three controls of every row inside `container` (laid out in a grid).
    IndexGrid(Vantor& app, std::span<const GridRowDef> rows, const GridOptions& options, QWidget* container);
    ~IndexGrid() override;

    std::vector<QLabel*> LabelIdx;
    std::vector<QLabel*> LabelOfIdx;
    std::vector<QLineEdit*> TextOfIndex;
    int rowCount() const { return static_cast<int>(TextOfIndex.size()); }
    const GridOptions& options() const { return options_; }

    // Toggles the row's display flag between "h" and "d".
    void LabelOfIdx_Click(int k);
    // A key typed into a cell (keyAscii 13 = Enter).
    void TextOfIndex_KeyPress(int k, int keyAscii);

    // One grid pass, as the window's refresh routine runs it on its turn.
    void pass();
    // The row description derived from its controls.
    GridRow row(int k) const;
    // Read buttons: every cell back to polling (ends any editing).
    void setAllRead();
    // Value buttons: put a text into the row's cell and mark it for writing.
    void requestWrite(int k, const QString& text);

    // Shows or hides all three controls of a row.
    void setRowVisible(int k, bool visible);

    QColor cellColour(int k) const;
    QColor windowColour() const { return windowColour_; }

    // A window that writes some rows its own way: called with a row's entry when it is a number;
    // returning true means the window took it and the row is not written.
    std::function<bool(const GridRow& row, double value)> takeEntry;
    // Row decoder: called with every value read (after the mask), for the window's own texts.
    std::function<void(const GridRow& row, double value)> rowRead;

    void setAccess(std::unique_ptr<GridRowAccess> access);

protected:

private:
    void writeStep(int k, const GridRow& r);
    void readStep(int k, const GridRow& r);
    void setCellColour(int k, const QColor& c);
    bool readAllowed() const;

    Vantor& app_;
    GridOptions options_;
    std::unique_ptr<GridRowAccess> access_;
    QColor windowColour_;
};

// Cell tag helpers: "RW"/"RO" access, then the state "R" (polled), "W" (write pending) or " ".
namespace celltag {
QString access(const QString& tag);
QChar state(const QString& tag);
void setState(QLineEdit* cell, QChar state);
} // namespace celltag
