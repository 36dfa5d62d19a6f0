#pragma once
// Fixed help drawings given as tables of labels and lines (twips), drawn on a twips canvas.
#include <span>
#include <QSize>
#include <QString>

class TwipsCanvas;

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

// Puts the labels and lines on the canvas and returns the size in pixels the drawing takes.
QSize DrawDiagram(TwipsCanvas& canvas, std::span<const DiagramLabel> labels, std::span<const DiagramLine> lines);
// Shows or hides a named label or line of the drawing (a line with its arrow head).
void SetDiagramElementVisible(TwipsCanvas& canvas, const QString& name, bool visible);
