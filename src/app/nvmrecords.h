#pragma once
// The drive's emulated non-volatile memory as the NVM windows read and show it: a record is four
// 16-bit words, shown as four groups of four hexadecimal digits with the word at the highest
// address first, so the record's first four bytes (a little-endian value) are the third and
// fourth groups. The flash-word view (5301h) gives the words by word address; the memory view
// (5303h) gives them by byte address, and the record's state (0 blank, 1 not blank with a bad
// checksum, 3 checksum good and not blank).
#include <cstdint>
#include <QString>

class QWidget;
class RegisterWindow;
class SilenceWatch;

namespace nvm {
// A validity record of a partition: valid, or marked invalid.
inline const QString kValidText = QStringLiteral("0100 0000 0000 00FF");
inline const QString kInvalidText = QStringLiteral("0000 0000 0000 0000");
inline const QString kValid = QStringLiteral("Valid");
inline const QString kInvalid = QStringLiteral("InValid");
// Profile velocity 6081h.0 as the drive's defaults set it.
inline const QString kDefaultProfileVelocity = QStringLiteral("0007D000");
} // namespace nvm

// The word as four digits in front of the record text read so far ("1234" + " " + text).
QString PrependWord(const QString& text, double word);

// The four words at word addresses a..a+3 through the flash window, each selected and read
// (signed) in turn; the word at a+3 shows first. An aborted read shows as its value's low word.
// With a watch, the reading stops once the node has gone silent (the text is then of no use).
QString ReadFlashRecord(const RegisterWindow& flash, uint32_t wordAddress, SilenceWatch* watch = nullptr);

// The record at byte address a through the memory window: the words at a, a+2, a+4, a+6 (signed
// reads of sub 3), then the state (sub 5) with the address still at a+6.
struct NvmRecord {
    QString text;
    double state = 0;
};
NvmRecord ReadNvmRecord(const RegisterWindow& memory, uint32_t address, SilenceWatch* watch = nullptr);

// "Valid" or "InValid" when the record text is one of the two validity records, else "".
QString ValidityOf(const QString& recordText);
// The validity of a partition from its two copies: the first copy that decides, else "InValid".
QString ValidityOf(const QString& first, const QString& second);

// The 32-bit value of a record (its third and fourth groups: characters 11-14, then 16-19).
QString StoredValueOf(const QString& recordText);

// The cell's background for a record state: white (blank), grey (bad checksum), light green
// (good), light red (2); any other value leaves the colour as it is.
void PaintRecordState(QWidget* cell, double state);
