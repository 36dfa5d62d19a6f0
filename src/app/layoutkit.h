#pragma once
// How windows fit their contents and the screen: the screen a window opens on, value boxes as
// wide as the widest value they can show, captions that grow with their text, and captions,
// help buttons and headings declared beside what they name (which the layout check reads).
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QStringList>
#include <vector>

#include <cstdint>
#include <functional>

class QEvent;
class QLabel;
class QLineEdit;
class QWidget;

namespace layoutkit {

// Who has the last word on a window's place and size. The window manager and the user have it:
// the kit keeps a window on the screen only where the program placed or grew it.
enum class Placement {
    Program,       // shown and not yet mapped: the place the program gave stands until the window
                   // manager has placed the window (its report of that place is its own)
    WindowManager, // mapped where the window manager put it
    User,          // moved or resized from outside the program since it was mapped (the user's
                   // drag, or the window manager on its own): left where and as it stands
    Maximized,     // maximized or full screen: the window manager's, neither moved nor shrunk
};
Placement PlacementOf(const QWidget* window);

// The screen area windows may use on the screen the window stands on (or opens on): the work
// area the window manager reports for it; without a window, the primary screen's; a full HD
// screen where there is no screen.
QRect AvailableScreen(const QWidget* window = nullptr);
// What a window's frame and title bar take beyond its client area: as the window manager framed
// the program's windows, once it has framed one.
QSize FrameAllowance();
// A window's frame on the screen: its client area with the frame it has (or will get) around it.
QRect FrameGeometry(const QWidget* window);
// The largest client size a window may open with (on the screen it stands or opens on).
QSize MaxClientSize(const QWidget* window = nullptr);
// Moves a window's frame onto the available screen when any part of it would be off it,
// and shrinks it to the screen when it is larger (its contents then scroll). Changes nothing
// else, and nothing of a maximized or full-screen window.
void KeepOnScreen(QWidget* window);
// A window's Show, Move, Resize, WindowStateChange and LayoutRequest events, which keep its
// placement record:
// - shown: the program's place is kept on the screen (a window the user moved stays where the
//   user put it); the window manager places it, and once it has mapped the window a window the
//   program placed or grew meanwhile is kept on the screen;
// - its contents grew (its layout asked for room): it grows to them, as FitWindow tells;
// - grown by the program: kept on the screen, one the user moved only across or down as far as
//   it stood wholly on the screen that way (a place partly off it stays); one larger than the
//   screen scrolls;
// - moved or resized by the window system (the user, the window manager): left so; a window left
//   smaller than its contents scrolls; one that came to stand on another screen and is larger than
//   its available area is fitted to it and scrolls, once the moves are over and no mouse button is
//   down (the user may have taken the window again); one the kit keeps that the window system's
//   late answers left partly off its screen is kept on it then;
// - maximized or full screen: the window manager's until restored.
void Settle(QWidget* window, const QEvent* e);
// How long the kit waits after the X server's last notice of a window's size, or the program's
// last resize of it, before it gives the widget the size the window stands at when the two
// differ (a notice Qt kept from the widget); and after the window system's last move or resize of
// a window before it looks at the screen the window came to stand on (and again as long as a mouse
// button is down). Tests shorten it; gives the wait it replaces.
int SetSizeNoticeQuietMs(int ms);
// The position a window was given (from the settings file or its own place) before
// KeepOnScreen moved it; the window's position once the user has moved it. Windows write this
// one to the settings file.
QPoint StoredPos(const QWidget* window);
// The window moved: a move other than KeepOnScreen's (the user's, or the program placing the
// window) makes the new position the one to keep.
void Moved(QWidget* window);

// A window whose contents are larger than the screen allows gets a scroll area around them,
// at the largest size that fits (a maximized window keeps its size).
void ScrollWhenLarger(QWidget* window);
// The width a window needs for its title bar to show its title beside the icon and buttons: the
// title measured in the title bar's bold font.
int TitleWidth(const QWidget* window);
// What every window gets when it first shows: wide enough for its title, labels placed outside
// a layout grow to their text, oversized windows scroll. From then on the window's least size is
// the kit's, not its contents': the user may make the window smaller, its contents then scrolling;
// it grows to its contents as they grow.
void FitWindow(QWidget* window);
// The room the controls placed by position in `container` need: a control in a window gets it as
// its least size; a window grows to it (before it first shows, it gets it as its least size).
void NeedRoom(QWidget* container, QSize need);

// The fonts the windows' sizes were laid out for, from the metric-compatible families where the
// originals are missing: Courier New (help, terminal), Arial and MS Sans Serif (captions), and
// the captions' font as the program's font.
void UseDesignFonts();

// Value boxes: the width a box needs to show `sample` whole in its font, frame and margins
// included; FitValues makes the widest of the samples the box's minimum width, whatever a
// layout does with the space (and widens a box placed by position).
int TextRoom(const QLineEdit* box, const QString& sample);
void FitValues(QLineEdit* box, const QStringList& widest);

// Controls placed by position, put side by side from `left` with `gap` pixels between them,
// each keeping its top and size (a row whose boxes were widened to their values).
void PlaceInRow(const std::vector<QWidget*>& controls, int left, int gap);

// A heading written as one line with its columns' words apart by runs of blanks, one text per
// column, so that each can stand over its own column. A run of `gap` blanks or more parts two
// columns (a row of numbers apart by single blanks takes 1).
QStringList ColumnHeadings(const QString& heading, int gap = 2);

// A word-wrapping label in a layout: at least `width` wide and as high as its lines need at
// that width, so that no layout squeezes its lines, at any window size.
void WrapWithin(QLabel* label, int width);

// A label whose text comes from the drive: it grows to its text each time the text changes
// (the label keeps its place; a word-wrapping label grows in height instead).
void GrowWithText(QLabel* label);
// SetCaption's hook: a growing label takes its new text's size.
void GrowsWithText(QWidget* w);
// A label whose texts are known beforehand (a decoder's table, a reading's widest form): the
// size it needs to show the widest of them whole, every line of it, and FitTexts gives it that
// size at least (a label placed by position is resized, one in a layout gets it as its minimum).
QSize TextsExtent(const QLabel* label, const QStringList& widest);
void FitTexts(QLabel* label, const QStringList& widest);
// Every text a decoder of a one-byte register can show.
QStringList ByteTexts(const std::function<QString(uint32_t)>& text);

// Pairing: `caption` names `box` and stands on the given side of it (a caption left of or
// above its box, a help button right of the row it explains, a heading above the first control
// of its column). With `place` a caption outside a layout is moved there. The layout check
// reports pairs that do not stand beside each other, and a heading whose text does not stand
// over its column (most of the narrower of the two over the other).
enum class Side { Left, Right, Above };
void Pair(QWidget* caption, QWidget* box, Side side = Side::Left, bool place = true);
// The faults of the window's declared pairs: a caption not beside its box.
QStringList PairingFaults(QWidget* window);

} // namespace layoutkit
