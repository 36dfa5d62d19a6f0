#pragma once
// Firmware files: the file-type decision by name, and the reader and checker that every download
// and erase runs first. A file is read and checked completely before the first frame goes out, so
// a bad file never leaves a drive erased or half loaded.
#include <QByteArray>
#include <QString>
#include <vector>

// "Torvex", "Hybrid", "ZRK", "WPL" or "?", decided from the file name (path included).
QString FirmwareFileType(const QString& fileName);

enum class FirmwareFormat { IntelHex, SRecord };

// The format a file type is sent in: Torvex and Hybrid images are Intel HEX, ZRK and WPL images
// S-records.
FirmwareFormat FormatOfType(const QString& fileType);

struct FirmwareRecord {
    QByteArray text;   // the line as sent, without line end
    int lineNumber;    // 1-based line of the file
};

struct FirmwareCheck {
    bool ok = false;
    QString message;                      // why the file was refused (empty when ok)
    std::vector<FirmwareRecord> records;  // every record, in file order (ok only)
};

// Checks the text of a whole firmware file up to its end record: every record's syntax, length
// and checksum, and that the end record comes. Lines after the end record are left out. Lines may
// end in CR LF or LF; blank lines are skipped.
FirmwareCheck CheckFirmwareText(const QByteArray& content, FirmwareFormat format);
// Reads the named file and checks it; an empty, missing or unreadable file is refused.
FirmwareCheck CheckFirmwareFile(const QString& fileName, FirmwareFormat format);

// Largest file the reader takes: an image far beyond any drive's flash is refused, not read.
constexpr qint64 kMaxFirmwareFileBytes = 64ll * 1024 * 1024;
