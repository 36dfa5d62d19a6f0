/*
 * Reads and sets widget geometry in twips on top of Qt's whole pixels; Pixels() drops the
 * remainder, so 100 twips become 6 pixels and read back as 90.
 */
#include "app/twips.h"

#include <QWidget>

int LeftTwips(const QWidget* w) { return Twips(w->x()); }
int TopTwips(const QWidget* w) { return Twips(w->y()); }
int WidthTwips(const QWidget* w) { return Twips(w->width()); }
int HeightTwips(const QWidget* w) { return Twips(w->height()); }
// The other coordinate stays in pixels and so is not rounded.
void SetLeftTwips(QWidget* w, int left) { w->move(Pixels(left), w->y()); }
void SetTopTwips(QWidget* w, int top) { w->move(w->x(), Pixels(top)); }
void SetWidthTwips(QWidget* w, int width) { w->resize(Pixels(width), w->height()); }
void SetHeightTwips(QWidget* w, int height) { w->resize(w->width(), Pixels(height)); }

void PlaceTwips(QWidget* w, int left, int top, int width, int height)
{
    w->setGeometry(Pixels(left), Pixels(top), Pixels(width), Pixels(height));
}
