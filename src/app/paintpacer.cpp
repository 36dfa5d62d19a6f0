/*
 * Filters the application's events and decides for each window's update request whether it passes
 * or is swallowed and marked held. Held requests are sent again by paintDue when the timer fires,
 * and arm sets that timer for the earliest one. All of them work on the shared per-window records.
 */
#include "app/paintpacer.h"

#include <QCoreApplication>
#include <QEvent>
#include <QWidget>
#include <algorithm>
#include <cmath>

#include "link/clock.h"

PaintPacer::PaintPacer(Clock& clock, double slotMs) : clock_(clock), slotMs_(slotMs)
{
    timer_.setSingleShot(true);
    timer_.setTimerType(Qt::PreciseTimer);
    connect(&timer_, &QTimer::timeout, this, &PaintPacer::paintDue);
    QCoreApplication::instance()->installEventFilter(this);
}

PaintPacer::~PaintPacer()
{
    if (QCoreApplication* app = QCoreApplication::instance()) app->removeEventFilter(this);
}

PaintPacer::Window& PaintPacer::record(QWidget* window, double now)
{
    for (Window& r : windows_)
        if (r.widget == window) return r;
    // Records of destroyed windows are dropped only when a new window is added. This and the
    // push_back can move the elements, so a returned reference is good only until the next call.
    windows_.erase(std::remove_if(windows_.begin(), windows_.end(), [](const Window& r) { return !r.widget; }),
                   windows_.end());
    // A window's first paint is made at once.
    windows_.push_back({window, now - slotMs_, false, false});
    return windows_.back();
}

bool PaintPacer::holds(const QWidget* window) const
{
    for (const Window& r : windows_)
        if (r.widget == window) return r.held;
    return false;
}

namespace {
bool IsUserInput(QEvent::Type t)
{
    switch (t) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::Wheel:
        return true;
    default:
        return false;
    }
}
} // namespace

bool PaintPacer::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    if (type != QEvent::UpdateRequest && !IsUserInput(type)) return false;
    // paintDue sets lastPaintMs before it sends its request, so without releasing_ that request
    // would be held again here.
    if (releasing_ || !watched->isWidgetType()) return false;
    auto* w = static_cast<QWidget*>(watched);
    const double now = clock_.MonotonicMs();
    if (type != QEvent::UpdateRequest) {
        Window& r = record(w->window(), now);
        r.input = true;
        // Qt asks for no paint of a window while one is held: asked for here, the paint follows
        // the input's handling.
        if (r.held) {
            r.held = false;
            QCoreApplication::postEvent(r.widget, new QEvent(QEvent::UpdateRequest), Qt::LowEventPriority);
        }
        return false;
    }
    if (!w->isWindow()) return false;
    Window& r = record(w, now);
    // With a 33 ms slot and a last paint at 100, a request at 120 is held and the timer set to 13
    // ms; one at 133 passes.
    if (r.input || now - r.lastPaintMs >= slotMs_) {
        r.lastPaintMs = now;
        r.held = false;
        r.input = false;
        return false;
    }
    // Qt keeps the window's dirty region and asks for no other paint until this one is made.
    r.held = true;
    arm();
    return true;
}

void PaintPacer::paintDue()
{
    const double now = clock_.MonotonicMs();
    // The due windows are gathered first because a paint may run code that adds a record and moves
    // windows_; the QPointer turns null if an earlier paint deletes a window.
    std::vector<QPointer<QWidget>> due;
    for (Window& r : windows_) {
        if (!r.held || !r.widget || now - r.lastPaintMs < slotMs_) continue;
        r.held = false;
        r.input = false;
        r.lastPaintMs = now;
        due.push_back(r.widget);
    }
    releasing_ = true;
    for (const QPointer<QWidget>& w : due) {
        if (!w) continue;
        QEvent request(QEvent::UpdateRequest);
        QCoreApplication::sendEvent(w, &request);
    }
    releasing_ = false;
    arm();
}

void PaintPacer::arm()
{
    double next = -1;
    const double now = clock_.MonotonicMs();
    for (const Window& r : windows_) {
        if (!r.held || !r.widget) continue;
        const double left = std::max(0.0, r.lastPaintMs + slotMs_ - now);
        if (next < 0 || left < next) next = left;
    }
    // Rounded up so that the timer does not end before the slot. A running timer is restarted only
    // for an earlier end; if it fires with nothing due, paintDue arms it again.
    if (next < 0) timer_.stop();
    else if (!timer_.isActive() || timer_.remainingTime() > std::ceil(next))
        timer_.start(static_cast<int>(std::ceil(next)));
}
