/*
 * Reads records of four words through a register window and turns them into text, which the other
 * routines then judge by exact comparison or cut by character position. Both readers go up through
 * the addresses and put each new word in front, so the highest address ends up leftmost. The
 * single spaces between the groups must stay exactly as built here, because ValidityOf and
 * StoredValueOf depend on them.
 */
#include "app/nvmrecords.h"

#include <QLabel>
#include <QLineEdit>

#include "app/colours.h"
#include "app/registers.h"
#include "link/silence.h"
#include "link/textconv.h"
#include "link/valuehelpers.h"

using namespace regwin;

QString PrependWord(const QString& text, double word)
{
    return HexFixed(static_cast<int64_t>(word), 2) + QLatin1Char(' ') + text;
}

QString ReadFlashRecord(const RegisterWindow& flash, uint32_t wordAddress, SilenceWatch* watch)
{
    QString text;
    // The words 00FF, 0000, 0000, 0100 from wordAddress upwards become "0100 0000 0000 00FF",
    // which is kValidText.
    for (uint32_t j = 0; j < 4; ++j) {
        // Each word's selection and read is a group of its own (readValueAt holds it).
        text = PrependWord(text, flash.readValueAt(wordAddress + j, kByteSub, true));
        if (watch && watch->noteRead()) break;
    }
    return text.trimmed();
}

NvmRecord ReadNvmRecord(const RegisterWindow& memory, uint32_t address, SilenceWatch* watch)
{
    NvmRecord r;
    for (uint32_t j = 0; j < 4; ++j) {
        // Each word's selection and read is a group of its own; the state read belongs to the
        // last word's address, in its group.
        const UserInputHold held = memory.hold();
        r.text = PrependWord(r.text, memory.readValueAt(address + 2 * j, kWordSub, true));
        // Returning here leaves the space at the end of the text and, as the state has not been
        // read yet, a state of 0.
        if (watch && watch->noteRead()) return r;
        if (j < 3) continue;
        r.state = memory.readValue(kRecordStateSub, true);
        if (watch) watch->noteRead();
    }
    // The first word was put in front of an empty text, which left a space at the end; with it the
    // text would equal neither validity record.
    r.text.chop(1);
    return r;
}

QString ValidityOf(const QString& recordText)
{
    if (recordText == nvm::kValidText) return nvm::kValid;
    if (recordText == nvm::kInvalidText) return nvm::kInvalid;
    return QString();
}

QString ValidityOf(const QString& first, const QString& second)
{
    // A first copy that is marked settles it: invalid first and valid second give "InValid". The
    // second copy counts only when the first is neither.
    QString v = ValidityOf(first);
    if (v.isEmpty()) v = ValidityOf(second);
    return v.isEmpty() ? nvm::kInvalid : v;
}

// Mid counts from 1, so "0100 0000 0007 D000" gives "0007D000", the form of
// kDefaultProfileVelocity.
QString StoredValueOf(const QString& recordText) { return vb::Mid(recordText, 11, 4) + vb::Mid(recordText, 16, 4); }

void PaintRecordState(QWidget* cell, double state)
{
    if (state == 0) SetBackColour(cell, colour::WindowBackground);
    else if (state == 1) SetBackColour(cell, colour::LightGrey);
    else if (state == 3) SetBackColour(cell, colour::LightGreen);
    else if (state == 2) SetBackColour(cell, colour::LightRed);
}

NvmRowWidgets MakeNvmRow(QWidget* parent, int k, const char* address, const char* name, const char* valueSample)
{
    const auto named = [k](QWidget* w, const char* control) {
        w->setObjectName(QString::fromLatin1(control));
        w->setProperty("Index", k);
    };
    NvmRowWidgets w;
    w.address = new QLabel(QString::fromLatin1(address), parent);
    w.name = new QLabel(QString::fromLatin1(name), parent);
    w.side1 = new QLineEdit(parent);
    w.side2 = new QLineEdit(parent);
    w.value = new QLineEdit(parent);
    named(w.address, "LabelIdx");
    named(w.name, "Label1");
    named(w.side1, "TextFlash1");
    named(w.side2, "TextFlash2");
    named(w.value, "TextCurrentValue");
    for (QLineEdit* e : {w.side1, w.side2})
        e->setMinimumWidth(e->fontMetrics().horizontalAdvance(QStringLiteral("0000 0000 0000 0000")) + 16);
    w.value->setMinimumWidth(w.value->fontMetrics().horizontalAdvance(QString::fromLatin1(valueSample)) + 16);
    return w;
}
