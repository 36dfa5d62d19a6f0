/*
 * Keeps named lines and circles in one list, in twips, and paints them in the order they were
 * added, while labels are child widgets that paint themselves. Calls that take an element's name
 * look in the shape list first and then among the labels, so a shape hides a label of the same
 * name. Changes to shapes are only stored and a repaint requested; paintEvent later converts them
 * to fractional pixels. The lamp is a separate widget with just a colour and an on state.
 */
#include "app/twipscanvas.h"

#include <QLabel>
#include <QPainter>
#include <cmath>

#include "app/colours.h"
#include "app/twips.h"

namespace {
// Twips to the canvas's pixels, keeping fractions for the drawing.
double at(int twips) { return static_cast<double>(twips) / kTwipsPerPixel; }
} // namespace

TwipsCanvas::TwipsCanvas(QWidget* parent) : QWidget(parent) {}

void TwipsCanvas::addLine(const QString& name, const Line& a, uint32_t colour, int width)
{
    shapes_.push_back({name, false, a, colour, width, true});
    update();
}

void TwipsCanvas::addCircle(const QString& name, const Circle& c, uint32_t colour)
{
    // A circle is stored by the corners of its box, in the fields a line uses for its ends: left
    // 150 and width 300 give x1 150 and x2 450. circle() subtracts them again.
    shapes_.push_back({name, true, {c.left, c.top, c.left + c.width, c.top + c.height}, colour, 1, true});
    update();
}

QLabel* TwipsCanvas::addLabel(const QString& name, const QString& caption, int left, int top, int width, int height)
{
    auto* l = new QLabel(caption, this);
    l->setObjectName(name);
    l->setWordWrap(true);
    l->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    PlaceTwips(l, left, top, width, height);
    return l;
}

TwipsCanvas::Shape* TwipsCanvas::find(const QString& name)
{
    // The first match wins; a later shape of the same name is drawn but cannot be reached by name.
    for (Shape& s : shapes_)
        if (s.name == name) return &s;
    return nullptr;
}

const TwipsCanvas::Shape* TwipsCanvas::find(const QString& name) const
{
    return const_cast<TwipsCanvas*>(this)->find(name);
}

void TwipsCanvas::setLine(const QString& name, const Line& a)
{
    Shape* s = find(name);
    // A circle is refused because the line's ends would overwrite the corners of its box.
    if (!s || s->circle) return;
    s->at = a;
    update();
}

TwipsCanvas::Line TwipsCanvas::line(const QString& name) const
{
    const Shape* s = find(name);
    return s && !s->circle ? s->at : Line{};
}

void TwipsCanvas::placeOutside(QLabel* label, const QString& name, double direction, int gap)
{
    // An unknown name gives a circle of size zero at the canvas's origin, and the label is placed
    // around that point.
    const Circle c = circle(name);
    // Wrapping goes off before the size hint is taken, and the resize comes before the reach is
    // worked out, which needs the final width and height.
    label->setWordWrap(false);
    label->resize(label->sizeHint());
    // the centre of the label's box as far from the circle's centre as the circle's radius, the
    // gap and the box's half extent in that direction
    const double dx = std::cos(direction), dy = -std::sin(direction);
    // The gap is in pixels, the direction in radians, counter-clockwise from the right. A circle
    // of 1500 twips at 0,0 is 100 pixels wide; with direction 0, gap 4 and a label of 40 by 20 the
    // reach is 50 + 4 + 20 = 74, so the label's left edge lands at 104, 4 pixels past the circle.
    const double reach = at(c.width) / 2 + gap + std::abs(dx) * label->width() / 2.0 + std::abs(dy) * label->height() / 2.0;
    const QPointF centre(at(c.left) + at(c.width) / 2 + reach * dx, at(c.top) + at(c.height) / 2 + reach * dy);
    label->move((centre - QPointF(label->width() / 2.0, label->height() / 2.0)).toPoint());
}

TwipsCanvas::Circle TwipsCanvas::circle(const QString& name) const
{
    const Shape* s = find(name);
    if (!s || !s->circle) return {};
    return {s->at.x1, s->at.y1, s->at.x2 - s->at.x1, s->at.y2 - s->at.y1};
}

QLabel* TwipsCanvas::label(const QString& name) const { return findChild<QLabel*>(name, Qt::FindDirectChildrenOnly); }

void TwipsCanvas::setElementVisible(const QString& name, bool visible)
{
    if (Shape* s = find(name)) {
        // update() only queues the paint, so the new state stored on the next line is the one
        // drawn.
        if (s->visible != visible) update();
        s->visible = visible;
    } else if (QLabel* l = label(name)) {
        l->setVisible(visible);
    }
}

bool TwipsCanvas::isElementVisible(const QString& name) const
{
    if (const Shape* s = find(name)) return s->visible;
    // isHidden() tells the label's own setting; isVisible() would also be false while the window
    // itself is not shown.
    if (const QLabel* l = label(name)) return !l->isHidden();
    return false;
}

bool TwipsCanvas::hasElement(const QString& name) const { return find(name) || label(name); }

std::vector<QLineF> TwipsCanvas::drawnLines() const
{
    std::vector<QLineF> out;
    for (const Shape& s : shapes_)
        if (s.visible && !s.circle) out.emplace_back(at(s.at.x1), at(s.at.y1), at(s.at.x2), at(s.at.y2));
    return out;
}

std::vector<QRectF> TwipsCanvas::drawnCircles() const
{
    std::vector<QRectF> out;
    for (const Shape& s : shapes_)
        if (s.visible && s.circle) out.emplace_back(at(s.at.x1), at(s.at.y1), at(s.at.x2 - s.at.x1), at(s.at.y2 - s.at.y1));
    return out;
}

void TwipsCanvas::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    for (const Shape& s : shapes_) {
        if (!s.visible) continue;
        // The pen's width is in pixels, unlike the coordinates, which are converted from twips.
        p.setPen(QPen(VbColour(s.colour), s.width));
        if (s.circle)
            p.drawEllipse(QRectF(at(s.at.x1), at(s.at.y1), at(s.at.x2 - s.at.x1), at(s.at.y2 - s.at.y1)));
        else
            p.drawLine(QPointF(at(s.at.x1), at(s.at.y1)), QPointF(at(s.at.x2), at(s.at.y2)));
    }
}

// --- lamp --------------------------------------------------------------------------------------

Lamp::Lamp(QWidget* parent, uint32_t colour) : QWidget(parent), colour_(colour) {}

void Lamp::setOn(bool on)
{
    if (on_ == on) return;
    on_ = on;
    update();
}

void Lamp::setColour(uint32_t colour)
{
    if (colour_ == colour) return;
    colour_ = colour;
    update();
}

void Lamp::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Two pixels less than the shorter side leave room for the outline: a widget of 20 by 12 gets
    // a circle of 10 at 5,1.
    const int d = qMin(width(), height()) - 2;
    const QRectF r((width() - d) / 2.0, (height() - d) / 2.0, d, d);
    p.setPen(QPen(Qt::black, 1));
    // When off, only the outline is drawn; a colour set meanwhile is kept and shows once the lamp
    // is on.
    p.setBrush(on_ ? QBrush(VbColour(colour_)) : Qt::NoBrush);
    p.drawEllipse(r);
}
