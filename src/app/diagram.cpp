#include "app/diagram.h"

#include <cmath>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>

#include "app/settings.h"

namespace {
constexpr int kPad = 6; // pixels around a line, room for its arrow head
}

LineItem::LineItem(QWidget* parent, const DiagramLine& line)
    : QWidget(parent), arrow_(line.arrow), width_(line.width)
{
    if (line.name) setObjectName(QString::fromLatin1(line.name));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    const QPoint p1(settings::Pixels(line.x1), settings::Pixels(line.y1));
    const QPoint p2(settings::Pixels(line.x2), settings::Pixels(line.y2));
    const QRect box = QRect(p1, p2).normalized().adjusted(-kPad, -kPad, kPad, kPad);
    setGeometry(box);
    a_ = p1 - box.topLeft();
    b_ = p2 - box.topLeft();
}

void LineItem::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(palette().color(QPalette::WindowText), width_));
    p.drawLine(a_, b_);
    if (!arrow_) return;
    const double angle = std::atan2(double(b_.y() - a_.y()), double(b_.x() - a_.x()));
    const double len = 5.0, spread = 0.45;
    QPainterPath head;
    head.moveTo(b_);
    head.lineTo(b_.x() - len * std::cos(angle - spread), b_.y() - len * std::sin(angle - spread));
    head.lineTo(b_.x() - len * std::cos(angle + spread), b_.y() - len * std::sin(angle + spread));
    head.closeSubpath();
    p.fillPath(head, palette().color(QPalette::WindowText));
}

Diagram BuildDiagram(QWidget* parent, std::span<const DiagramLabel> labels, std::span<const DiagramLine> lines)
{
    Diagram d;
    for (const DiagramLine& l : lines) d.lines.push_back(new LineItem(parent, l));
    for (const DiagramLabel& l : labels) {
        auto* label = new QLabel(QString::fromLatin1(l.text), parent);
        if (l.name) label->setObjectName(QString::fromLatin1(l.name));
        label->setTextFormat(Qt::PlainText);
        label->move(settings::Pixels(l.left), settings::Pixels(l.top));
        label->adjustSize();
        d.labels.push_back(label);
    }
    return d;
}
