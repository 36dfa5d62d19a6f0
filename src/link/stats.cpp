/*
 * Computes mean and deviation afresh from all samples at each call, so no rounding error builds up
 * between readings.
 */
#include "link/stats.h"

#include <cmath>

double CalcStdDev(std::span<const double> samples)
{
    if (samples.empty()) return 0;
    const double n = static_cast<double>(samples.size());
    double sum = 0;
    for (double s : samples) sum += s;
    const double mean = sum / n;
    double squares = 0;
    for (double s : samples) squares += (s - mean) * (s - mean);
    // Dividing by n, not n - 1: samples 2 and 4 give 1.
    return std::sqrt(squares / n);
}

void SampleRing::push(double sample)
{
    // Stepping before storing keeps index_ on the newest sample; four slots fill as 1, 2, 3, 0.
    index_ = (index_ + 1) % static_cast<int>(samples_.size());
    samples_[static_cast<size_t>(index_)] = sample;
}

double SampleRing::mean() const
{
    double sum = 0;
    for (double s : samples_) sum += s;
    return sum / static_cast<double>(samples_.size());
}
