#include "app/nvmrecords.h"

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
    for (uint32_t j = 0; j < 4; ++j) {
        flash.select(wordAddress + j);
        text = PrependWord(text, flash.readValue(kByteSub, true));
        if (watch && watch->noteRead()) break;
    }
    return text.trimmed();
}

NvmRecord ReadNvmRecord(const RegisterWindow& memory, uint32_t address, SilenceWatch* watch)
{
    NvmRecord r;
    for (uint32_t j = 0; j < 4; ++j) {
        memory.select(address + 2 * j);
        r.text = PrependWord(r.text, memory.readValue(kWordSub, true));
        if (watch && watch->noteRead()) return r;
    }
    r.state = memory.readValue(kRecordStateSub, true);
    if (watch) watch->noteRead();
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
    QString v = ValidityOf(first);
    if (v.isEmpty()) v = ValidityOf(second);
    return v.isEmpty() ? nvm::kInvalid : v;
}

QString StoredValueOf(const QString& recordText) { return vb::Mid(recordText, 11, 4) + vb::Mid(recordText, 16, 4); }

void PaintRecordState(QWidget* cell, double state)
{
    if (state == 0) SetBackColour(cell, colour::WindowBackground);
    else if (state == 1) SetBackColour(cell, colour::LightGrey);
    else if (state == 3) SetBackColour(cell, colour::LightGreen);
    else if (state == 2) SetBackColour(cell, colour::LightRed);
}
