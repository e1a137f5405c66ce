/*
 * Derives a transfer rate from a short history of byte readings. record() thins the readings and
 * drops old ones, but leaves one at or before the window's start. estimate() measures from that
 * reading and deducts the share that was transferred before the window began.
 */
#include "KivoraCore/Migration/MigrationThroughput.h"

#include <cmath>

namespace kivora {

namespace {

using namespace std::chrono_literals;

constexpr MigrationThroughput::Instant keptSpacing = 500ms;
constexpr MigrationThroughput::Instant rateWindow = 5s;
constexpr MigrationThroughput::Instant shortestSpan = 500ms;

double secondsOf(MigrationThroughput::Instant duration)
{
    return std::chrono::duration<double>(duration).count();
}

} // namespace

MigrationThroughput::MigrationThroughput(qint64 bytes, Instant at)
    : m_history{Sample{at, bytes}}
    , m_latest{at, bytes}
{
}

void MigrationThroughput::record(qint64 bytes, Instant at)
{
    if (at < m_latest.time)
        return;
    // A falling byte count restarts the history, so the rate never spans the drop.
    if (bytes < m_latest.bytes) {
        m_latest = {at, bytes};
        m_history = {m_latest};
        return;
    }
    m_latest = {at, bytes};
    if (at - m_history.last().time >= keptSpacing)
        m_history.append(m_latest);
    const Instant cutoff = at - rateWindow;
    // The first reading goes only when the second also reaches back to the cutoff, because
    // estimate() interpolates between the two.
    while (m_history.size() >= 2 && m_history.at(1).time <= cutoff)
        m_history.removeFirst();
}

std::optional<MigrationThroughput::Estimate> MigrationThroughput::estimate(qint64 total, Instant now) const
{
    if (m_history.isEmpty() || now - m_history.first().time < shortestSpan)
        return std::nullopt;
    const Instant cutoff = now - rateWindow;
    Sample base = m_history.first();
    for (const Sample &sample : m_history) {
        if (sample.time <= cutoff)
            base = sample;
    }
    double transferred = double(m_latest.bytes - base.bytes);
    if (base.time < cutoff) {
        Sample next = m_latest;
        for (const Sample &sample : m_history) {
            if (sample.time > cutoff) {
                next = sample;
                break;
            }
        }
        // No reading falls inside the window, so the transfer counts as stalled.
        if (next.time <= cutoff)
            return Estimate{0, std::nullopt};
        // With the cutoff at 5 s, 100 bytes at 4.8 s and 600 at 5.3 s, 0.2 × 500 / 0.5 = 200 bytes
        // are deducted.
        transferred -= secondsOf(cutoff - base.time) * double(next.bytes - base.bytes) / secondsOf(next.time - base.time);
    }
    if (!(transferred >= 0))
        transferred = 0;
    const Instant start = std::max(cutoff, base.time);
    const double rate = transferred / secondsOf(now - start);
    if (!(rate > 0))
        return Estimate{rate, std::nullopt};
    const qint64 remaining = std::max<qint64>(total - m_latest.bytes, 0);
    return Estimate{rate, double(remaining) / rate};
}

} // namespace kivora
