/*
 * Builds description and status texts from register values and puts them on labels. Table lookups
 * yield the decoded text; one of the caption rules joins it to the row's own words. The label
 * setters go through setDecoded, which keeps the last text in a property of the label and tries to
 * remove exactly that before it falls back on the rule.
 */
#include "app/decode.h"

#include <QVariant>
#include <QWidget>

#include "app/colours.h"
#include "app/controls.h"

QString CaptionWithText(const QString& caption, const QString& text)
{
    // Without "=" indexOf gives -1, so left(0) keeps nothing and the result is a blank and the
    // text.
    return caption.left(caption.indexOf(u'=') + 1) + u' ' + text;
}

QString CaptionWithTextInColumn(const QString& caption, const QString& text, int column)
{
    const QString own = caption.left(caption.indexOf(u'=') + 1);
    const int width = column > 1 ? column - 1 : 0;
    // The third argument makes leftJustified cut as well as pad. With column 6, "ab=" becomes
    // "ab=" and two blanks, and the text starts at the sixth character.
    return own.leftJustified(width, u' ', true) + text;
}

QString CaptionWithTextAfterBlank(const QString& caption, const QString& text)
{
    return caption.left(caption.indexOf(QLatin1String(" = ")) + 1) + QStringLiteral("= ") + text;
}

namespace {
const char* const kDecoded = "_decodedText";

// The caption with the decoded text: the caption's own part is what remains without the text
// it was given last time (and its joint), or else the part the rule keeps.
void setDecoded(QWidget* label, const QString& text, const QString& joint,
                QString (*rule)(const QString&, const QString&))
{
    const QString caption = Caption(label);
    const QVariant last = label->property(kDecoded);
    QString next;
    const QString tail = joint + last.toString();
    // Example: a label reading "Mode" is given "a=b" and shows " a=b". On the next pass that tail
    // matches and is removed whole, so "c" gives " c"; the rule alone would have kept " a=". If
    // the caption was changed elsewhere and the tail no longer matches, the rule decides again.
    if (last.isValid() && caption.endsWith(tail)) next = caption.left(caption.size() - tail.size()) + joint + text;
    else next = rule(caption, text);
    label->setProperty(kDecoded, text);
    SetCaption(label, next);
}
} // namespace

void SetCaptionWithText(QWidget* label, const QString& text)
{
    setDecoded(label, text, QStringLiteral(" "), CaptionWithText);
}

void SetCaptionWithTextAfterBlank(QWidget* label, const QString& text)
{
    setDecoded(label, text, QStringLiteral("= "), CaptionWithTextAfterBlank);
}

QString BitTexts(uint32_t value, std::span<const BitText> table)
{
    QString out;
    for (const BitText& b : table) {
        // All bits of the mask must be set: with mask 6, value 2 takes the clear text and value 6
        // the set text.
        const char* t = (value & b.mask) == b.mask ? b.set : b.clear;
        if (t) out += QLatin1String(t);
    }
    return out;
}

QString ValueTextOf(uint32_t value, std::span<const ValueText> table, const QString& otherwise)
{
    // The first match wins, so a narrower row must stand before a wider one that also covers its
    // value.
    for (const ValueText& v : table)
        if ((value & v.mask) == v.value) return QLatin1String(v.text);
    return otherwise;
}

void ShowStatus(QWidget* label, const StatusLook& look)
{
    SetCaption(label, QLatin1String(look.caption));
    SetBackColour(label, look.colour);
}

void ShowStatus(QWidget* label, uint32_t value, const StatusBit& bit)
{
    // Here one set bit of the mask is enough, unlike in BitTexts.
    ShowStatus(label, (value & bit.mask) != 0 ? bit.set : bit.clear);
}
