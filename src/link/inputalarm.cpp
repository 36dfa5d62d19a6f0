#include "link/inputalarm.h"

#include <QtGlobal>
#include <algorithm>
#include <cmath>

#ifdef Q_OS_LINUX
#include <QSocketNotifier>
#include <cstdint>
#include <sys/timerfd.h>
#include <unistd.h>

// A timer file of the kernel (nanosecond resolution) under a socket notifier: the dispatcher
// wakes when it becomes readable. Its expiry is only taken off the file.
struct DispatcherAlarm::Timer {
    int fd = timerfd_create(CLOCK_MONOTONIC, TFD_NONBLOCK | TFD_CLOEXEC);
    std::unique_ptr<QSocketNotifier> notifier;
    long expiries = 0;

    Timer()
    {
        if (fd < 0) return;
        notifier = std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Read);
        QObject::connect(notifier.get(), &QSocketNotifier::activated, notifier.get(), [this] {
            uint64_t n = 0;
            if (::read(fd, &n, sizeof n) == static_cast<ssize_t>(sizeof n)) expiries += static_cast<long>(n);
        });
    }
    ~Timer()
    {
        notifier.reset();
        if (fd >= 0) ::close(fd);
    }
    void set(double ms)
    {
        if (fd < 0) return;
        itimerspec when{};
        if (ms >= 0) {
            // A zero time would disarm the timer: a moment already past wakes after a nanosecond.
            const long long ns = std::max(1LL, std::llround(ms * 1e6));
            when.it_value.tv_sec = static_cast<time_t>(ns / 1000000000LL);
            when.it_value.tv_nsec = static_cast<long>(ns % 1000000000LL);
        }
        timerfd_settime(fd, 0, &when, nullptr); // also forgets an expiry not yet taken
    }
};
#else
#include <QTimer>

// Elsewhere a precise Qt timer, of millisecond resolution: the wait ends at the next whole
// millisecond after the moment.
struct DispatcherAlarm::Timer {
    QTimer timer;
    long expiries = 0;
    Timer()
    {
        timer.setSingleShot(true);
        timer.setTimerType(Qt::PreciseTimer);
        QObject::connect(&timer, &QTimer::timeout, &timer, [this] { ++expiries; });
    }
    void set(double ms)
    {
        if (ms < 0) timer.stop();
        else timer.start(static_cast<int>(std::ceil(ms)));
    }
};
#endif

DispatcherAlarm::DispatcherAlarm() : timer_(std::make_unique<Timer>()) {}
DispatcherAlarm::~DispatcherAlarm() = default;

void DispatcherAlarm::wakeIn(double ms)
{
    timer_->set(std::max(0.0, ms));
}

void DispatcherAlarm::cancel()
{
    timer_->set(-1);
}

long DispatcherAlarm::expiries() const
{
    return timer_->expiries;
}

void FakeAlarmPump::WaitForInput(int ms)
{
    if (ms <= 0) return;
    ++waits;
    double waitMs = ms;
    if (dueMs_ >= 0) {
        const double left = std::max(0.0, dueMs_ - clock_.peekMonotonic() * 1000.0);
        if (left <= waitMs) {
            waitMs = left;
            dueMs_ = -1;
            ++alarmWakes;
        }
    }
    clock_.advance(waitMs / 1000.0);
}
