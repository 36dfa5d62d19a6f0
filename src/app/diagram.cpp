/*
 * Draws a table of lines and labels onto a twips canvas and measures the extent in pixels as it
 * goes. Arrow heads are two extra lines whose names are derived from the line's own name.
 * SetDiagramElementVisible rebuilds those names to switch a line and its head together, so both
 * functions must go on using HeadName.
 */
#include "app/diagram.h"

#include <algorithm>
#include <cmath>
#include <QLabel>

#include "app/twips.h"
#include "app/twipscanvas.h"

namespace {
constexpr double kHeadTwips = 90;   // length of an arrow head's sides
constexpr double kHeadSpread = 0.45; // half the angle between them (radians)

QString HeadName(const QString& line, int side) { return line + (side ? QStringLiteral(".head2") : QStringLiteral(".head1")); }
} // namespace

QSize DrawDiagram(TwipsCanvas& canvas, std::span<const DiagramLabel> labels, std::span<const DiagramLine> lines)
{
    int right = 0, bottom = 0;
    for (const DiagramLine& l : lines) {
        const QString name = l.name ? QString::fromLatin1(l.name) : QString();
        canvas.addLine(name, {l.x1, l.y1, l.x2, l.y2}, 0, l.width);
        right = std::max({right, Pixels(l.x1), Pixels(l.x2)});
        bottom = std::max({bottom, Pixels(l.y1), Pixels(l.y2)});
        if (!l.arrow) continue;
        // The angle is the line's direction towards its end point; each head side runs back from
        // there, turned by the spread. For a line from (0, 0) to (1000, 0) the angle is 0 and the
        // sides start at (919, 39) and (919, -39).
        const double angle = std::atan2(double(l.y2 - l.y1), double(l.x2 - l.x1));
        for (int side = 0; side < 2; ++side) {
            const double a = angle + (side ? kHeadSpread : -kHeadSpread);
            const int x = l.x2 - static_cast<int>(std::lround(kHeadTwips * std::cos(a)));
            const int y = l.y2 - static_cast<int>(std::lround(kHeadTwips * std::sin(a)));
            // An unnamed line gets unnamed head sides, as a bare ".head1" would be shared by all
            // such lines.
            canvas.addLine(l.name ? HeadName(name, side) : QString(), {x, y, l.x2, l.y2}, 0, l.width);
        }
    }
    for (const DiagramLabel& l : labels) {
        const QString name = l.name ? QString::fromLatin1(l.name) : QString();
        QLabel* label = canvas.addLabel(name, QString::fromLatin1(l.text), l.left, l.top, 0, 0);
        label->setWordWrap(false);
        label->setTextFormat(Qt::PlainText);
        // The label was added with size 0 by 0, so it must be sized before its geometry is
        // measured.
        label->adjustSize();
        right = std::max(right, label->geometry().right());
        bottom = std::max(bottom, label->geometry().bottom());
    }
    // right and bottom are the last pixel positions used, counted from 0, so the size is one more.
    // Empty tables give 1 by 1.
    return {right + 1, bottom + 1};
}

void SetDiagramElementVisible(TwipsCanvas& canvas, const QString& name, bool visible)
{
    canvas.setElementVisible(name, visible);
    // Labels and lines without an arrow have no head elements, hence the test before each call.
    for (int side = 0; side < 2; ++side)
        if (canvas.hasElement(HeadName(name, side))) canvas.setElementVisible(HeadName(name, side), visible);
}
