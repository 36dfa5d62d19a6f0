#pragma once
// The settings file "VIZizadezez.ini": one block of key=value lines per window that keeps
// settings ("[Start]Form<n>" .. "[End]Form<n>", then an empty line), lines ended by CR LF.
#include <optional>
#include <QString>
#include <QStringList>

#include "app/twips.h"

namespace settings {

inline const char* kFileName = "VIZizadezez.ini";

// Window positions are kept in twips.
using ::kTwipsPerPixel;
using ::Pixels;
using ::Twips;

// Folder of the settings file for a working directory: the directory itself when its first
// character is "C" or "D", else "C:\temp" (another drive, a network path). Where paths have no
// drive letters (Linux) a path without one keeps the working directory.
QString WorkDirFor(const QString& currentDir);
QString FilePath(const QString& workDir);

// Every line of the file, or nothing when it cannot be read. There is no line limit: a long
// file is read whole, so no window's block is lost on a rewrite.
std::optional<QStringList> ReadIniLines(const QString& path);

// The blocks of windows first..last from lines, in order: each found block (its first occurrence)
// with its start line, its lines and its end line, then one empty line for every window number,
// found or not. A block without its end line ends before the next line that opens or closes a
// block (or at the last line) and is written with its end line.
QStringList CopyIniFormSections(const QStringList& lines, int first, int last);

// A window's own block: "[Start]Form<n>", the key lines, "[End]Form<n>", an empty line.
QStringList FormBlock(int formNumber, const QStringList& keyLines);

// Rewrites the file for window `own`: the blocks of windows copyFirst..own-1 from the old file,
// the window's own block, then those of own+1..copyLast. The new file replaces the old one only
// when it was written completely; a file that cannot be read or written is left as it was.
// Returns false when nothing was written.
bool RewriteSettings(const QString& path, int own, const QStringList& ownKeyLines, int copyFirst, int copyLast);

// Items of window n's block, read as list input: an item ends at the end of its line or at a
// comma, leading blanks are skipped, a leading double quote starts a quoted item. The items from
// the one after "[Start]Form<n>" up to (not including) the first item without "=".
// Nothing when the file cannot be read; an empty list when there is no such block.
std::optional<QStringList> ReadBlockItems(const QString& path, int formNumber);

// Whole lines of window n's block: the lines after "[Start]Form<n>" up to (not including) the
// first line without "=" (its end line, an empty line). Paths with commas stay whole.
// Nothing when the file cannot be read; an empty list when there is no such block.
std::optional<QStringList> ReadBlockLines(const QString& path, int formNumber);

// The number of a key's value as a window applies it: the leading number of the text (0 when it
// has none), the most negative 32-bit number for anything below it. Nothing when it is above
// 2147483647: no window position or list index can take it.
std::optional<int> KeyNumber(const QString& value);

// Splits "key=value" at the first "=".
void SplitItem(const QString& item, QString& key, QString& value);

} // namespace settings
