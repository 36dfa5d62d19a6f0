/*
 * Paints controls through their palettes and reads the colours back as numbers. The setters store
 * the number as a dynamic property of the widget and put the matching QColor into the palette role
 * its kind of control draws with. The getters compare the two: the stored number counts only while
 * the palette still shows its colour. Setter and getter must therefore agree on role and property
 * name, which the helpers here settle for both.
 */
#include "app/colours.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPalette>
#include <QWidget>

namespace {

// The top bit tells a system colour from a 00BBGGRR number.
constexpr uint32_t kSystem = 0x80000000;

struct SystemColour {
    uint32_t vb;
    QPalette::ColorRole role;
};
// The system colours the program names, by palette role.
const SystemColour kSystemColours[] = {
    {colour::WindowBackground, QPalette::Base}, {colour::WindowText, QPalette::Text},
    {colour::HighlightText, QPalette::HighlightedText}, {colour::ButtonFace, QPalette::Button},
    {colour::ButtonShadow, QPalette::Dark}, {colour::ButtonText, QPalette::ButtonText},
};

// QAbstractScrollArea also covers the multi-line text boxes, lists and tables.
bool isTextBox(const QWidget* w)
{
    return qobject_cast<const QLineEdit*>(w) || qobject_cast<const QAbstractScrollArea*>(w) ||
           qobject_cast<const QAbstractSpinBox*>(w);
}

// The palette role that shows a control's background or text.
QPalette::ColorRole backRole(const QWidget* w)
{
    if (isTextBox(w)) return QPalette::Base;
    if (qobject_cast<const QAbstractButton*>(w) || qobject_cast<const QComboBox*>(w)) return QPalette::Button;
    return QPalette::Window;
}
QPalette::ColorRole foreRole(const QWidget* w)
{
    if (isTextBox(w)) return QPalette::Text;
    if (qobject_cast<const QAbstractButton*>(w) || qobject_cast<const QComboBox*>(w)) return QPalette::ButtonText;
    return QPalette::WindowText;
}

// Red goes into the lowest byte: QColor(255, 128, 128) becomes 8080FFh. Alpha is dropped.
uint32_t toVb(const QColor& c) { return uint32_t(c.blue()) << 16 | uint32_t(c.green()) << 8 | uint32_t(c.red()); }

const char* const kBackProperty = "BackColor";
const char* const kForeProperty = "ForeColor";

uint32_t colourOf(const QWidget* w, const char* property, QPalette::ColorRole role, uint32_t designDefault)
{
    const QColor shown = w->palette().color(role);
    const QVariant given = w->property(property);
    // Different numbers can resolve to one colour, so the stored one is preferred. If the palette
    // was changed by other means, the comparison fails and the stored number is ignored.
    if (given.isValid() && VbColour(given.toUInt()) == shown) return given.toUInt();
    if (VbColour(designDefault) == shown) return designDefault;
    return toVb(shown);
}

} // namespace

QColor VbColour(uint32_t vb)
{
    if (vb & kSystem) {
        for (const SystemColour& s : kSystemColours)
            if (s.vb == vb) return QApplication::palette().color(s.role);
        // A system number without a row in the table gets the window colour.
        return QApplication::palette().color(QPalette::Window);
    }
    // 80C0FFh gives red 255, green 192, blue 128.
    return QColor(int(vb & 0xFF), int(vb >> 8 & 0xFF), int(vb >> 16 & 0xFF));
}

void SetBackColour(QWidget* w, uint32_t vb)
{
    // Stored before the early return below, so a new number for an unchanged colour is still read
    // back as given.
    w->setProperty(kBackProperty, vb);
    const QColor c = VbColour(vb);
    QPalette p = w->palette();
    const QPalette::ColorRole role = backRole(w);
    if (p.color(role) == c && p.color(QPalette::Window) == c) return;
    p.setColor(role, c);
    p.setColor(QPalette::Window, c);
    w->setPalette(p);
    // Controls that draw on the Window role, such as labels, do not paint their background unless
    // asked to.
    if (role == QPalette::Window) w->setAutoFillBackground(true);
}

void SetForeColour(QWidget* w, uint32_t vb)
{
    w->setProperty(kForeProperty, vb);
    const QColor c = VbColour(vb);
    QPalette p = w->palette();
    // Skips setPalette, and the change event it causes, when the colour is already shown.
    if (p.color(foreRole(w)) == c) return;
    p.setColor(foreRole(w), c);
    w->setPalette(p);
}

uint32_t BackColourOf(const QWidget* w)
{
    return colourOf(w, kBackProperty, backRole(w), isTextBox(w) ? colour::WindowBackground : colour::ButtonFace);
}

uint32_t ForeColourOf(const QWidget* w)
{
    return colourOf(w, kForeProperty, foreRole(w), isTextBox(w) ? colour::WindowText : colour::ButtonText);
}
