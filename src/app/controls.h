#pragma once
// Small mechanisms every window uses on its controls: clicks and key presses on controls that
// have no such signal, and request tags.
#include <functional>
#include <QString>

class QPushButton;
class QWidget;

// A click (left button released over the control) on a control that has no clicked signal.
void OnClick(QWidget* w, std::function<void()> handler);
// Key presses on a control as character codes (Enter is 13); the key still reaches the control.
void OnKeyPress(QWidget* w, std::function<void(int keyAscii)> handler);

// Control sizes that follow the caption in the window's font.
// Width a button needs to show its caption whole (the style's margins and frame included).
int CaptionWidth(const QPushButton* b);
// A control placed by position keeps its place and grows to the width its text needs.
void WidenToText(QWidget* w);
// A button with a short fixed caption ("?", a digit) gets just the width of its caption.
void NarrowToText(QPushButton* b);

// Request tags: a handler leaves a request text on a control (its Tag, or another text property
// such as a caption) and returns; the window's refresh routine serves it on its next turn and
// resets the text. Comparison is exact and case-sensitive.
namespace request {
// Leaves `request` on the control. Setting it again before it is served changes nothing.
void Post(QWidget* w, const QString& request, const char* property = "Tag");
bool Is(const QWidget* w, const QString& request, const char* property = "Tag");
// When the control holds `request`: runs `serve`, then sets the text to `resetTo` - unless a
// handler that ran during `serve` (events are pumped in bus waits) left a new request there, which
// then waits for the next turn. Returns whether the request was served.
bool Serve(QWidget* w, const QString& request, const QString& resetTo, const std::function<void()>& serve,
           const char* property = "Tag");
} // namespace request
