#include "link/clock.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QDateTime>
#include <chrono>
#include <cmath>
#include <QTimer>

double SystemClock::Timer()
{
    // Local time of day with sub-millisecond resolution.
    using namespace std::chrono;
    const auto now = system_clock::now();
    const double unixSeconds = duration<double>(now.time_since_epoch()).count();
    static qint64 lastMinute = -1;
    static int offset = 0;
    const qint64 minute = static_cast<qint64>(unixSeconds / 60);
    if (minute != lastMinute) { // the zone offset can only change on a minute boundary
        offset = QDateTime::currentDateTime().offsetFromUtc();
        lastMinute = minute;
    }
    double t = std::fmod(unixSeconds + offset, 86400.0);
    if (t < 0) t += 86400.0;
    return t;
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
    timer.setTimerType(Qt::PreciseTimer);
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
