#pragma once
// Fixed drawings made of labels and lines (help diagrams): the parts are data, placed in twips.
#include <span>
#include <vector>
#include <QWidget>

class QLabel;

struct DiagramLabel {
    const char* name; // control name (nullptr: none)
    const char* text;
    int left, top;    // twips; the label takes the size of its text
};

struct DiagramLine {
    const char* name; // control name (nullptr: none)
    int x1, y1, x2, y2; // twips
    bool arrow = false; // an arrow head at (x2, y2)
    int width = 1;      // pen width in pixels
};

// A straight line between two points of its parent, drawn in a widget that covers them.
class LineItem : public QWidget {
    Q_OBJECT
public:
    LineItem(QWidget* parent, const DiagramLine& line);

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QPoint a_, b_;
    bool arrow_;
    int width_;
};

struct Diagram {
    std::vector<QLabel*> labels;
    std::vector<LineItem*> lines;
};

// Makes the labels and lines inside `parent` and returns them in the order given.
Diagram BuildDiagram(QWidget* parent, std::span<const DiagramLabel> labels, std::span<const DiagramLine> lines);
