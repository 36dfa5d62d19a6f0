#include "link/clock.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QTime>
#include <QTimer>

double SystemClock::Timer()
{
    return QTime::currentTime().msecsSinceStartOfDay() / 1000.0;
}

double FakeClock::Timer()
{
    double now = t_;
    advance(step_);
    return now;
}

void FakeClock::advance(double seconds)
{
    t_ += seconds;
    while (t_ >= 86400.0) t_ -= 86400.0;
}

void QtEventPump::DoEvents()
{
    QCoreApplication::processEvents();
}

void QtEventPump::WaitForInput(int ms)
{
    if (ms <= 0) return;
    auto* dispatcher = QAbstractEventDispatcher::instance();
    if (!dispatcher) return;
    // A single-shot timer bounds the wait; any other event (a click, a frame notifier) ends it sooner.
    QTimer timer;
    timer.setSingleShot(true);
    timer.start(ms);
    dispatcher->processEvents(QEventLoop::WaitForMoreEvents);
}

void FakeEventPump::DoEvents()
{
    ++doEventsCount;
    QCoreApplication::processEvents();
    if (onDoEvents) onDoEvents();
}

void FakeEventPump::WaitForInput(int ms)
{
    if (ms > 0) clock_.advance(ms / 1000.0);
}
