// Colours by number: painting controls and reading their colour back as the number.
#include <gtest/gtest.h>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPalette>
#include <QPushButton>

#include "app/colours.h"

namespace {

// Checks the conversion between colour numbers and Qt colours in both directions. VbColour turns a
// number into a QColor, either from its three colour bytes or, for a system colour, from the
// application's palette. SetBackColour and SetForeColour paint a control, and BackColourOf and
// ForeColourOf must return the very number given, even where two numbers look alike, unless the
// palette has since been changed by other means.
TEST(KitColours, NumbersAreBlueGreenRed)
{
    struct {
        // The lowest byte is red and the highest of the three is blue: 0x0000FF is pure red and
        // 0xFF0000 pure blue, the reverse of the usual web order.
        uint32_t vb;
        QColor colour;
    } cases[] = {
        {colour::LightGreen, QColor(0x80, 0xFF, 0x80)}, {colour::LightRed, QColor(0xFF, 0x80, 0x80)},
        {colour::LightOrange, QColor(0xFF, 0xC0, 0x80)}, {colour::LightGrey, QColor(0xE0, 0xE0, 0xE0)},
        {colour::PaleGreen, QColor(0xC0, 0xFF, 0xC0)},   {colour::Apricot, QColor(0xFF, 0xE0, 0xC0)},
        {0x0000FF, QColor(0xFF, 0, 0)},                   {0xFF0000, QColor(0, 0, 0xFF)},
    };
    for (const auto& c : cases) EXPECT_EQ(VbColour(c.vb), c.colour) << std::hex << c.vb;
    // System colours have no fixed value; each follows a palette role, so the expected colours are
    // read from the running application.
    const QPalette pal = QApplication::palette();
    EXPECT_EQ(VbColour(colour::WindowBackground), pal.color(QPalette::Base));
    EXPECT_EQ(VbColour(colour::WindowText), pal.color(QPalette::Text));
    EXPECT_EQ(VbColour(colour::ButtonFace), pal.color(QPalette::Button));
    EXPECT_EQ(VbColour(colour::ButtonShadow), pal.color(QPalette::Dark));
    EXPECT_EQ(VbColour(colour::HighlightText), pal.color(QPalette::HighlightedText));
}

TEST(KitColours, ControlsReadBackTheNumberTheyWerePaintedWith)
{
    QLabel label;
    QLineEdit box;
    QPushButton button;
    // Unpainted controls read as their design colours.
    EXPECT_EQ(BackColourOf(&box), colour::WindowBackground);
    EXPECT_EQ(BackColourOf(&label), colour::ButtonFace);
    EXPECT_EQ(ForeColourOf(&box), colour::WindowText);

    for (QWidget* w : {static_cast<QWidget*>(&label), static_cast<QWidget*>(&box), static_cast<QWidget*>(&button)}) {
        // The numbers follow one another on the same control, so each must replace the one before,
        // and system numbers must not come back as plain colour values.
        for (uint32_t vb : {colour::LightGreen, colour::LightRed, colour::HighlightText, colour::WindowBackground,
                            colour::ButtonShadow, colour::LightGrey}) {
            SetBackColour(w, vb);
            EXPECT_EQ(BackColourOf(w), vb) << w->metaObject()->className() << " " << std::hex << vb;
            // The palette is read through the control's own background role, so one check fits
            // controls that draw their background with different roles.
            EXPECT_EQ(w->palette().color(w->backgroundRole()), VbColour(vb)) << w->metaObject()->className();
        }
        SetForeColour(w, colour::LightRed);
        EXPECT_EQ(ForeColourOf(w), colour::LightRed);
    }
    // A label shows its background only when it fills it.
    EXPECT_TRUE(label.autoFillBackground());
    // The system window colour and a highlight text colour may look alike: the number given wins.
    SetBackColour(&box, colour::HighlightText);
    EXPECT_EQ(BackColourOf(&box), colour::HighlightText);
}

TEST(KitColours, AColourPaintedAnotherWayReadsAsTheColourShown)
{
    QLineEdit box;
    SetBackColour(&box, colour::LightGreen);
    QPalette p = box.palette();
    // Changes what is shown behind SetBackColour's back. A reader that trusted a remembered number
    // alone would still answer LightGreen.
    p.setColor(QPalette::Base, QColor(0xE0, 0xE0, 0xE0)); // painted directly, not through SetBackColour
    box.setPalette(p);
    EXPECT_EQ(BackColourOf(&box), colour::LightGrey);
    // With the application's own base colour back, the control reads as unpainted: the system
    // number, not the plain value of that colour.
    p.setColor(QPalette::Base, QApplication::palette().color(QPalette::Base));
    box.setPalette(p);
    EXPECT_EQ(BackColourOf(&box), colour::WindowBackground);
}

} // namespace
