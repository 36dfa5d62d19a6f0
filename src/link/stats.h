#pragma once
// Running statistics over the last few readings of a value.
#include <cstddef>
#include <span>
#include <vector>

// The population standard deviation of the samples: the mean first, then the square root of the
// mean of the squared differences. 0 for no samples.
double CalcStdDev(std::span<const double> samples);

// A fixed number of slots filled in turn. The first sample goes to slot 1, then 2, ... the last
// slot, then 0, 1, ...; slots not yet filled count as 0 in the mean and the deviation.
class SampleRing {
public:
    explicit SampleRing(int count) : samples_(static_cast<std::size_t>(count > 0 ? count : 1), 0.0) {}
    void push(double sample);
    // Sum of all slots divided by the number of slots.
    double mean() const;
    double stdDev() const { return CalcStdDev(samples_); }
    const std::vector<double>& samples() const { return samples_; }
    int index() const { return index_; }

private:
    std::vector<double> samples_;
    int index_ = 0;
};
