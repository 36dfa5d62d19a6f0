#include "app/optioncombo.h"

#include <QComboBox>
#include <QLineEdit>

#include "app/indexsupport.h"
#include "app/unitfamily.h"
#include "app/vantor.h"
#include "app/vform.h"
#include "link/textconv.h"

namespace {
uint32_t IndexOf(const OptionComboDef& def) { return vb::ParseHex(vb::Mid(def.address, 4, 4)).value_or(0); }
int SubOf(const OptionComboDef& def) { return static_cast<int>(vb::ParseHex(vb::Mid(def.address, 10, 1)).value_or(0)); }
} // namespace

int OptionWriteSize(const OptionComboDef& def, const QString& unitType)
{
    return def.sizeZrkWpl > 0 && IsZrkOrWplFamily(unitType) ? def.sizeZrkWpl : def.size;
}

QComboBox* MakeOptionCombo(const OptionComboDef& def, const QString& initialText, QWidget* parent)
{
    auto* combo = new QComboBox(parent);
    // The box shows texts that are no item (a number out of range, "na"), so it is editable; the
    // user picks from the list.
    combo->setEditable(true);
    combo->lineEdit()->setReadOnly(true);
    combo->setInsertPolicy(QComboBox::NoInsert);
    for (const char* item : def.items) combo->addItem(QString::fromLatin1(item));
    combo->setEditText(initialText);
    SetTag(combo, QStringLiteral("R"));
    QObject::connect(combo, &QComboBox::activated, combo, [combo](int) { OptionComboClick(combo); });
    return combo;
}

bool OptionCodeOf(const QString& text, int& code)
{
    const auto n = vb::ParseDecimal(vb::Left(text, 2).trimmed());
    if (!n) return false;
    code = static_cast<int>(*n);
    return true;
}

void OptionComboClick(QComboBox* combo)
{
    int code = 0;
    SetTag(combo, OptionCodeOf(combo->currentText(), code) ? QStringLiteral("W") : QStringLiteral("R"));
}

QString OptionTextFor(const QComboBox* combo, const OptionComboDef& def, int64_t code)
{
    const int64_t item = code + def.offset;
    if (item >= 0 && item < combo->count()) return combo->itemText(static_cast<int>(item));
    return vb::CStr(code);
}

void ServeOptionCombo(Vantor& app, QComboBox* combo, const OptionComboDef& def)
{
    const uint32_t index = IndexOf(def);
    const int sub = SubOf(def);
    if (Tag(combo) == QStringLiteral("W")) {
        int code = 0;
        if (OptionCodeOf(combo->currentText(), code) && IsIndexSupported(app.st, index, sub))
            app.link.SdoWriteIndex(index, sub, code, OptionWriteSize(def, app.st.glbUnitType), true);
        SetTag(combo, QStringLiteral("R"));
    }
    if (Tag(combo) == QStringLiteral("R")) {
        if (!IsIndexSupported(app.st, index, sub)) {
            combo->setEditText(QStringLiteral("na"));
            return;
        }
        const double v = app.link.SdoReadIndex(index, sub, true);
        combo->setEditText(OptionTextFor(combo, def, static_cast<int64_t>(v)));
    }
}
