#pragma once
// A drawing given in twips: lines, circles and labels placed on a window, each with a name, as a
// diagram window or a dial needs them. A line can be moved (a needle) and any element shown or
// hidden. Labels are real labels (children of the canvas), so their captions and colours are set
// like those of any label.
#include <cstdint>
#include <vector>
#include <QLineF>
#include <QString>
#include <QWidget>

class QLabel;

class TwipsCanvas : public QWidget {
    Q_OBJECT
public:
    struct Line {
        int x1, y1, x2, y2;
    };
    struct Circle {
        int left, top, width, height;
    };

    explicit TwipsCanvas(QWidget* parent = nullptr);

    // Colours are 00BBGGRR numbers (black by default); widths are in pixels.
    void addLine(const QString& name, const Line& at, uint32_t colour = 0, int width = 1);
    void addCircle(const QString& name, const Circle& at, uint32_t colour = 0);
    QLabel* addLabel(const QString& name, const QString& caption, int left, int top, int width, int height);
    // Puts a label on one line beside a circle, in a direction (radians counter-clockwise from
    // the right), its text `gap` pixels clear of the circle's line.
    void placeOutside(QLabel* label, const QString& circle, double direction, int gap);

    // Moves a line: its end points in the order X1, Y1, X2, Y2.
    void setLine(const QString& name, const Line& at);
    Line line(const QString& name) const;
    Circle circle(const QString& name) const;
    QLabel* label(const QString& name) const;

    // Shows or hides a line, circle or label.
    void setElementVisible(const QString& name, bool visible);
    bool isElementVisible(const QString& name) const;
    bool hasElement(const QString& name) const;
    // The visible lines as they are drawn, in pixels of the canvas.
    std::vector<QLineF> drawnLines() const;
    // The visible circles as they are drawn: the squares they are drawn in, in pixels.
    std::vector<QRectF> drawnCircles() const;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    struct Shape {
        QString name;
        bool circle = false;
        Line at{};
        uint32_t colour = 0;
        int width = 1;
        bool visible = true;
    };
    Shape* find(const QString& name);
    const Shape* find(const QString& name) const;
    std::vector<Shape> shapes_;
};

// A round lamp for an input: filled with its colour while on, an empty ring while off.
class Lamp : public QWidget {
    Q_OBJECT
public:
    explicit Lamp(QWidget* parent = nullptr, uint32_t colour = 0x00C000);
    void setOn(bool on);
    bool isOn() const { return on_; }
    void setColour(uint32_t colour);
    uint32_t colour() const { return colour_; }
    QSize sizeHint() const override { return {14, 14}; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    bool on_ = false;
    uint32_t colour_;
};
