#pragma once

#include <QElapsedTimer>

#include <algorithm>
#include <functional>
#include <vector>

namespace kivora::bench {

/// The middle one of `times`; 0 when there are none.
inline double median(std::vector<double> times)
{
    if (times.empty())
        return 0;
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

/// The median wall time in seconds of `rounds` runs of `work`: one slow round on a shared
/// machine does not move it.
inline double medianSeconds(const std::function<void()> &work, int rounds)
{
    std::vector<double> times;
    for (int round = 0; round < rounds; ++round) {
        QElapsedTimer timer;
        timer.start();
        work();
        times.push_back(double(timer.nsecsElapsed()) / 1e9);
    }
    return median(std::move(times));
}

} // namespace kivora::bench
