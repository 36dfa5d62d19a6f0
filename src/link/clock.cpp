#include "link/clock.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QDateTime>
#include <QTime>
#include <QTimer>

double SystemClock::Timer()
{
    // Reading the local time costs a time-zone lookup (a file check) on every call, far too slow
    // for the read loops that ask several times per frame. The offset of local time from UTC is
    // taken once a minute instead; the clock itself comes from the fast UTC reading.
    static qint64 offsetMs = 0;
    static qint64 offsetValidUntil = -1;
    const qint64 utc = QDateTime::currentMSecsSinceEpoch();
    if (utc >= offsetValidUntil || utc < offsetValidUntil - 60000) {
        const QDateTime local = QDateTime::fromMSecsSinceEpoch(utc);
        offsetMs = static_cast<qint64>(local.offsetFromUtc()) * 1000;
        offsetValidUntil = utc + 60000;
    }
    qint64 ms = (utc + offsetMs) % 86400000;
    if (ms < 0) ms += 86400000;
    return ms / 1000.0;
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
