#pragma once

#include "KivoraCore/Foundation/Date.h"

#include <QJsonValue>
#include <QString>
#include <QUuid>

#include <optional>

namespace kivora {

class Database;

/// One reading of the clocks, kept per child under the reward-state key "clock" so that the
/// next reading can tell whether the wall clock was moved: learning awards are counted per
/// family day, and a child who sets the clock ahead must not earn a second day's tickets.
///
/// JSON: {"wall": date, "uptime": seconds, "run": UUID, "elapsed": seconds}; "run" and
/// "elapsed" are left out when absent.
///
/// The operations that take a Database run inside the caller's write transaction and open
/// none of their own; what they throw ends that transaction, so nothing is half-written.
struct ClockSample {
    /// Most seconds the clocks may disagree before a sample counts as anomalous.
    static constexpr double tolerance = 300;
    /// Most seconds the wall clock may step back (time corrections, leap smearing).
    static constexpr double backwardTolerance = 5;
    /// Longest exchange with a server whose time is still trusted.
    static constexpr double longestRoundTrip = 60;

    /// The wall-clock instant of the sample.
    Date wall;
    /// Awake seconds since the computer started (stops while it sleeps).
    double uptime = 0;
    /// The application run that took the sample.
    std::optional<QUuid> run;
    /// Seconds since that run started, on the continuous clock (which runs during sleep).
    std::optional<double> elapsed;

    /// This run's identity, made at the first sample of the run and never changed.
    static QUuid runID();
    /// The continuous clock's reading when this run took its first sample.
    static double runStart();
    /// A sample of this run: {wall, uptime, runID(), seconds since runStart()}.
    static ClockSample taken(Date wall, double uptime);

    /// Checks a sample of this run taken at `wall` and `uptime` (see check).
    static void record(Date wall, double uptime, const std::optional<Date> &server, double roundTrip,
                       Database &database);

    /// Compares `sample` with the stored sample and, with `server` and a `roundTrip` of 0 to
    /// 60 s, the wall clock with the server's time. On an anomaly freezes learning awards of
    /// the sample's family day: "clockFrozen" names the day and the ledger gains one security
    /// event "clock:" + day (once per day; observers hear of a new one after commit). A
    /// stored sample that does not decode is itself an anomaly. Always stores `sample`
    /// afterwards. Throws database, decoding (of the rules) and ledger errors.
    static void check(const ClockSample &sample, const std::optional<Date> &server, double roundTrip,
                      Database &database);

    /// Whether the clocks moved apart between `previous` and this sample: the wall clock went
    /// back by more than 5 s, or, within one run, it moved more than 300 s unlike the
    /// continuous clock, or, across runs, more than 300 s more awake time passed than wall
    /// time (a restart, where uptime starts again, is never anomalous).
    bool isAnomaly(const ClockSample &previous) const;

    /// Whether learning awards of `familyDay` are frozen (see WalletLedger::isRewardDayFrozen).
    static bool isRewardDayFrozen(const QString &familyDay, Database &database);

    static ClockSample fromJson(const QJsonValue &value);
    QJsonValue toJson() const;

    bool operator==(const ClockSample &) const = default;
};

} // namespace kivora
