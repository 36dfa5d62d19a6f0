#pragma once
// Paints every window at most once per slot (about thirty times a second), as often as a reader
// can follow a changing value, unless the user's input asks for a paint.
//
// Why it exists: Qt paints a window on the first pass of the event loop after one of its widgets
// changed. During cycle reading the waits pump the loop once a millisecond (they must: the window
// system's and the accessibility bus's exchanges of many messages are served there), and the
// values, the loop times and the timer display change on almost every pump, so each window was
// painted and flushed to the X server (with a round trip) up to a thousand times a second, which
// cost more of the processor than all the bus work. A window's paint that comes within a slot of
// its last one is held, its region kept dirty by Qt, and made when the slot ends; a paint after a
// quiet slot is made at once, and so is the first paint after the user's key, click or wheel turn
// in the window, so what the user does shows without delay; no change shows more than one slot
// late. Only the paints of whole windows (Qt's update requests) are paced; the input itself,
// timers, exposes and everything else pass untouched.
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <vector>

class Clock;
class QWidget;

class PaintPacer : public QObject {
public:
    // Installs itself on the application; the clock measures the slots.
    explicit PaintPacer(Clock& clock, double slotMs = kSlotMs);
    ~PaintPacer() override;
    PaintPacer(const PaintPacer&) = delete;
    PaintPacer& operator=(const PaintPacer&) = delete;
    static constexpr double kSlotMs = 33;

    // Makes the held paints whose slot has ended (what its timer does when it fires).
    void paintDue();
    // Whether a paint of the window is being held.
    bool holds(const QWidget* window) const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Window {
        QPointer<QWidget> widget;
        double lastPaintMs;
        bool held;
        bool input; // the user's input came to the window since its last paint
    };
    Window& record(QWidget* window, double now);
    void arm();

    Clock& clock_;
    double slotMs_;
    std::vector<Window> windows_;
    QTimer timer_;
    bool releasing_ = false;
};
