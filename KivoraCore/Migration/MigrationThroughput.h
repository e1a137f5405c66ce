#pragma once

#include <QList>

#include <chrono>
#include <optional>

namespace kivora {

/// The transfer rate over the last five seconds and the time still needed, from readings
/// of the bytes transferred so far. Instants are of the continuous clock (time since boot,
/// sleep included), never wall-clock times.
class MigrationThroughput {
public:
    using Instant = std::chrono::nanoseconds;

    struct Estimate {
        double bytesPerSecond = 0;
        std::optional<double> secondsRemaining;
    };

    MigrationThroughput(qint64 bytes, Instant at);

    void record(qint64 bytes, Instant at);
    /// Absent until the oldest kept reading is half a second old.
    std::optional<Estimate> estimate(qint64 total, Instant now) const;

    qsizetype keptSamples() const { return m_history.size(); }
    Instant firstKeptTime() const { return m_history.first().time; }
    qint64 latestBytes() const { return m_latest.bytes; }

private:
    struct Sample {
        Instant time;
        qint64 bytes;
    };

    QList<Sample> m_history;
    Sample m_latest;
};

} // namespace kivora
