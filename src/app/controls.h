#pragma once
// Small mechanisms every window uses on its controls: clicks and key presses on controls that
// have no such signal, captions, request tags and caption cycles.
#include <functional>
#include <span>
#include <QString>

class QAbstractButton;
class QLabel;
class QLineEdit;
class QPushButton;
class QWidget;

// A text box or label made with its control name.
QLineEdit* NamedBox(QWidget* parent, const char* name, const char* text = "");
QLabel* NamedLabel(QWidget* parent, const char* name, const char* caption);

// The text a control shows: a label's or button's caption, a text box's text, a frame's title.
QString Caption(const QWidget* w);
// Sets it. A caption is given as the window stores it: "&&" shows one "&", and so does a single
// "&" (no caption marks a shortcut letter).
void SetCaption(QWidget* w, const QString& text);

// A click (left button released over the control) on a control that has no clicked signal.
void OnClick(QWidget* w, std::function<void()> handler);
// A double click (left button) on a control.
void OnDoubleClick(QWidget* w, std::function<void()> handler);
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
//
// A request lives as long as its window stays open. Closing the window (hiding it, or releasing a
// window destroyed on close; a minimized window stays open) withdraws every request its controls
// still hold, whatever kind it is and whether or not the window's turn works hidden: none of them
// is served on a later opening, whose turns show the drive's state first. Every way of leaving a
// request (Post, a caption cycle's click, a grid entry, a window's own kind) notes it with
// WithdrawOnClose.
namespace request {
// Notes a request on `control` under `key`: when the control's window closes, `withdraw` runs
// (once; the note is gone then) if the control still exists. A note under the same control and key
// replaces the earlier one, so a control holds one note per key. `withdraw` itself looks whether
// the request still stands (it may have been served since).
void WithdrawOnClose(QWidget* control, const char* key, std::function<void()> withdraw);
// Drops the notes of a window that is being destroyed: its requests end with it, and no withdrawal
// runs on a window whose own parts are already gone (destroying a shown window hides it).
void ForgetWindow(QWidget* window);

// Leaves `request` on the control. Setting it again before it is served changes nothing. Closing
// the window while the control still holds it sets the text to `withdrawnTo` (the text the
// control holds when it asks for nothing, or its next step that only reads).
void Post(QWidget* w, const QString& request, const QString& withdrawnTo, const char* property = "Tag");
bool Is(const QWidget* w, const QString& request, const char* property = "Tag");
// When the control holds `request`: runs `serve`, then sets the text to `resetTo` - unless a
// handler that ran during `serve` (events are pumped in bus waits) left a new request there, which
// then waits for the next turn. Returns whether the request was served.
bool Serve(QWidget* w, const QString& request, const QString& resetTo, const std::function<void()>& serve,
           const char* property = "Tag");

// Numeric requests: the number is the request ("0".."7" for a command button of a row of
// buttons, "32" for a value to write). A control holding a number other than `resetTo` is served
// with that number and then reset as Serve does; any other text is left alone.
void PostNumber(QWidget* w, int number, const QString& withdrawnTo, const char* property = "Tag");
bool ServeNumber(QWidget* w, const QString& resetTo, const std::function<void(int number)>& serve,
                 const char* property = "Tag");
} // namespace request

// Caption cycles: a button whose caption is its request state. Each click moves the caption to the
// next step of the cycle (the last wraps to the first; a caption outside the cycle stays), so a
// second click can withdraw a request before it is served. The refresh routine serves a step
// that requests work and then moves the caption on, as the step says. A click onto a step that
// requests work is a request like any other: closing the window withdraws it, the caption going to
// the step's caption after serving, or for a standing request to the cycle's first step at rest.
struct CaptionStep {
    const char* caption;
    bool requests = false;            // the refresh routine acts while the caption reads this
    const char* afterServe = nullptr; // the caption once served; nullptr: it stays
};
using CaptionCycle = std::span<const CaptionStep>;

namespace caption {
// Clicks on the button advance its cycle.
void Bind(QAbstractButton* b, CaptionCycle cycle);
void Advance(QWidget* w, CaptionCycle cycle);
// Whether the caption is a step that requests work.
bool Requests(const QWidget* w, CaptionCycle cycle);
// When the caption requests work: runs `serve`, then sets the step's caption after serving -
// unless a click during `serve` (events are pumped in bus waits) changed the caption, which then
// waits for the next turn. Returns whether it served.
bool Serve(QWidget* w, CaptionCycle cycle, const std::function<void()>& serve);
} // namespace caption

// The lead/lag buttons of the register windows: updates while "Update is On" (every turn) or
// "Update Once" (one turn); a clear is requested by "Clear-ing".
inline constexpr CaptionStep kLeadLagUpdateCycle[] = {
    {"Update is Off"}, {"Update is On", true}, {"Update Once", true, "Update is Off"}};
inline constexpr CaptionStep kLeadLagClearCycle[] = {{"Clear"}, {"Clear-ing", true, "Clear"}};
