#include "app/settings.h"

#include <cmath>
#include <limits>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include "link/textconv.h"

namespace settings {

QString WorkDirFor(const QString& currentDir)
{
#ifndef Q_OS_WIN
    // A path without a drive letter (Linux, macOS): the working directory itself.
    const bool driveLetterPath = currentDir.size() >= 2 && currentDir[1] == u':';
    if (!driveLetterPath) return currentDir;
#endif
    const QChar c = currentDir.isEmpty() ? QChar() : currentDir[0];
    if (c == u'C' || c == u'D') return currentDir;
    return QStringLiteral("C:\\temp");
}

QString FilePath(const QString& workDir)
{
    const QString sep = workDir.contains(u'\\') && !workDir.contains(u'/') ? QStringLiteral("\\") : QStringLiteral("/");
    return workDir + sep + QString::fromLatin1(kFileName);
}

std::optional<QStringList> ReadIniLines(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return std::nullopt;
    const QByteArray all = f.readAll();
    if (f.error() != QFileDevice::NoError) return std::nullopt;
    QString text = vb::DecodeFileText(all);
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(u'\r', u'\n');
    QStringList lines = text.split(u'\n');
    if (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast(); // the final line end
    return lines;
}

namespace {
// Lines that open or close some window's block.
bool IsBlockMark(const QString& line)
{
    return line.startsWith(QLatin1String("[Start]Form")) || line.startsWith(QLatin1String("[End]Form"));
}
} // namespace

QStringList CopyIniFormSections(const QStringList& lines, int first, int last)
{
    QStringList out;
    // One empty line for every window number, whether or not it has a block.
    for (int k = first; k <= last; ++k) {
        const QString start = QStringLiteral("[Start]Form") + QString::number(k);
        const QString end = QStringLiteral("[End]Form") + QString::number(k);
        const qsizetype s = lines.indexOf(start);
        if (s >= 0) {
            // The block runs to its end line. A block whose end line is missing ends where another
            // block's mark comes (or at the last line) and is written closed, so that no line is
            // copied twice and the file reads the same after every rewrite.
            out << start;
            for (qsizetype i = s + 1; i < lines.size() && !IsBlockMark(lines[i]); ++i) out << lines[i];
            out << end;
        }
        out << QString();
    }
    return out;
}

QStringList FormBlock(int formNumber, const QStringList& keyLines)
{
    QStringList out;
    out << QStringLiteral("[Start]Form") + QString::number(formNumber);
    out << keyLines;
    out << QStringLiteral("[End]Form") + QString::number(formNumber);
    out << QString();
    return out;
}

bool RewriteSettings(const QString& path, int own, const QStringList& ownKeyLines, int copyFirst, int copyLast)
{
    QStringList old;
    // A window writes its own block alone when there is no file yet (or one without any line);
    // once the file holds lines, every rewrite copies the other windows' numbers (blocks and empty
    // lines), so that rewriting a file again gives the same bytes.
    const bool existed = QFile::exists(path);
    if (existed) {
        // A file that is there but cannot be read or written is kept as it is: rewriting it would
        // lose the other windows' blocks or override the user's write protection.
        if (!QFileInfo(path).isWritable()) return false;
        auto read = ReadIniLines(path);
        if (!read) return false;
        old = *read;
    }
    const bool copyOthers = !old.isEmpty();
    QStringList out;
    if (copyOthers && copyFirst < own) out << CopyIniFormSections(old, copyFirst, own - 1);
    out << FormBlock(own, ownKeyLines);
    if (copyOthers && copyLast > own) out << CopyIniFormSections(old, own + 1, copyLast);
    const QByteArray bytes = vb::EncodeFileText(out.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n"));
    QSaveFile f(path);
    // Unbuffered, so a short write (a full disk) shows here and the old file stays.
    if (!f.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) return false;
    if (f.write(bytes) != bytes.size()) {
        f.cancelWriting();
        return false;
    }
    return f.commit();
}

namespace {
// List-input items of a text: split at line ends and commas, blanks before an item skipped,
// a quoted item runs to its closing quote.
QStringList ListItems(const QString& text)
{
    QStringList items;
    const int n = text.size();
    int i = 0;
    while (i < n) {
        while (i < n && (text[i] == u' ' || text[i] == u'\t')) ++i;
        if (i >= n) break;
        QString item;
        if (text[i] == u'"') {
            ++i;
            while (i < n && text[i] != u'"' && text[i] != u'\n') item += text[i++];
            if (i < n && text[i] == u'"') ++i;
            while (i < n && text[i] != u',' && text[i] != u'\n') ++i; // rest up to the separator
        } else {
            while (i < n && text[i] != u',' && text[i] != u'\n') item += text[i++];
            // trailing blanks of an unquoted item are not part of it
            while (!item.isEmpty() && item.back() == u' ') item.chop(1);
        }
        if (i < n) ++i; // the separator
        items << item;
    }
    return items;
}
} // namespace

std::optional<QStringList> ReadBlockItems(const QString& path, int formNumber)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return std::nullopt;
    QString text = vb::DecodeFileText(f.readAll());
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(u'\r', u'\n');
    const QStringList items = ListItems(text);
    const QString start = QStringLiteral("[Start]Form") + QString::number(formNumber);
    QStringList block;
    int i = items.indexOf(start);
    if (i < 0) return block;
    for (++i; i < items.size(); ++i) {
        if (!items[i].contains(u'=')) break;
        block << items[i];
    }
    return block;
}

std::optional<QStringList> ReadBlockLines(const QString& path, int formNumber)
{
    const auto lines = ReadIniLines(path);
    if (!lines) return std::nullopt;
    QStringList block;
    qsizetype i = lines->indexOf(QStringLiteral("[Start]Form") + QString::number(formNumber));
    if (i < 0) return block;
    for (++i; i < lines->size(); ++i) {
        if (!(*lines)[i].contains(u'=')) break;
        block << (*lines)[i];
    }
    return block;
}

std::optional<int> KeyNumber(const QString& value)
{
    const double n = vb::Val(value);
    if (std::isnan(n) || n >= 2147483648.0) return std::nullopt;
    if (n <= -2147483649.0) return std::numeric_limits<int>::min();
    return static_cast<int>(n);
}

void SplitItem(const QString& item, QString& key, QString& value)
{
    const int p = item.indexOf(u'=');
    if (p < 0) {
        key = item;
        value.clear();
        return;
    }
    key = item.left(p);
    value = item.mid(p + 1);
}

} // namespace settings
