/*
 * Judges each new clock reading against the stored one and, if given, a server's time, and freezes
 * the family day's learning awards when they disagree. A reading enters through record, which
 * stamps it with this run's identity, or directly through check. The freeze, its ledger event and
 * the new reading are written through the caller's Database, while the announcement waits for the
 * commit. The run's id and start are process-wide, fixed at first use.
 */
#include "KivoraCore/Training/ClockSample.h"

#include "KivoraCore/Database/Database.h"
#include "KivoraCore/Foundation/JsonError.h"
#include "KivoraCore/Foundation/JsonObjectReader.h"
#include "KivoraCore/Foundation/JsonObjectWriter.h"
#include "KivoraCore/Training/ClockGuard.h"
#include "KivoraCore/Wallet/RewardState.h"
#include "KivoraCore/Wallet/WalletEventID.h"
#include "KivoraCore/Wallet/WalletLedger.h"
#include "KivoraPlatform/Clock/Clock.h"

#include <cmath>

namespace kivora {

namespace {

struct RunIdentity {
    QUuid id = QUuid::createUuid();
    double start = Clock::current().continuousTime();
};

/// Made on first use, thread-safely, once per process.
const RunIdentity &thisRun()
{
    static const RunIdentity run;
    return run;
}

bool disagreesWithServer(Date wall, const std::optional<Date> &server, double roundTrip)
{
    if (!server || roundTrip < 0 || roundTrip >= ClockSample::longestRoundTrip)
        return false;
    // The round trip widens the allowance, since the server's time may be that old on arrival:
    // with a 2 s trip a gap of 302 s passes and 303 s does not.
    return std::abs(wall.secondsSince(*server)) > roundTrip + ClockSample::tolerance;
}

struct PreviousSample {
    std::optional<ClockSample> sample;
    /// A stored value that no longer decodes: someone or something changed it.
    bool unreadable = false;
};

/// An unreadable sample is not an error here: refusing every later check would stop every
/// learning award of the child for good.
PreviousSample storedSample(Database &database)
{
    try {
        return {RewardState::read<ClockSample>(RewardState::Key::clock, database), false};
    } catch (const DecodingError &) {
        return {std::nullopt, true};
    }
}

bool ledgerHolds(const QString &id, Database &database)
{
    return database.fetchScalar<bool>(QStringLiteral("SELECT EXISTS(SELECT 1 FROM rewardEvent WHERE id=?)"), {id});
}

void freezeLearningAwards(const ClockSample &sample, Database &database)
{
    const AppliedRewards applied = WalletLedger::appliedRewardsAsStored(database);
    const QString day = applied.rules.familyDay(sample.wall);
    RewardState::writeString(day, RewardState::Key::clockFrozen, database);
    const QString id = WalletEventID::clock(day);
    // Asked before the append, because afterwards the event would be found every time and no
    // freeze would be announced.
    const bool firstOfTheDay = !ledgerHolds(id, database);
    WalletLedger::append({id, WalletEvent::Kind::security, sample.wall, day, 0, 0, ClockGuard::anomalyMessage,
                          applied.generation, std::nullopt},
                         database);
    if (firstOfTheDay) {
        const ClockFreeze freeze{database.path(), day, sample.wall};
        // Captures a copy, as the callback runs after this function has returned.
        database.afterCommit([freeze] { ClockGuard::announce(freeze); });
    }
}

} // namespace

QUuid ClockSample::runID()
{
    return thisRun().id;
}

double ClockSample::runStart()
{
    return thisRun().start;
}

ClockSample ClockSample::taken(Date wall, double uptime)
{
    // Fetched before the clock is read below, so the run's first sample gets an elapsed time near
    // zero, not a negative one.
    const RunIdentity &run = thisRun();
    return {wall, uptime, run.id, Clock::current().continuousTime() - run.start};
}

void ClockSample::record(Date wall, double uptime, const std::optional<Date> &server, double roundTrip,
                         Database &database)
{
    check(taken(wall, uptime), server, roundTrip, database);
}

void ClockSample::check(const ClockSample &sample, const std::optional<Date> &server, double roundTrip,
                        Database &database)
{
    const PreviousSample previous = storedSample(database);
    // A child without a stored sample has nothing to compare, so only the server's time can make
    // that first reading anomalous.
    const bool anomalous = disagreesWithServer(sample.wall, server, roundTrip) || previous.unreadable
        || (previous.sample && sample.isAnomaly(*previous.sample));
    if (anomalous)
        freezeLearningAwards(sample, database);
    // Written after an anomaly too, so the next reading is compared with this one and a single
    // jump is not counted again.
    RewardState::write(sample, RewardState::Key::clock, database);
}

bool ClockSample::isAnomaly(const ClockSample &previous) const
{
    const double wallStep = wall.secondsSince(previous.wall);
    if (wallStep < -backwardTolerance)
        return true;
    // Within one run the wall clock is held to the continuous clock in both directions: a wall
    // step of 4000 s over 3600 elapsed seconds is 400 s off and anomalous.
    if (run && run == previous.run && elapsed && previous.elapsed)
        return std::abs(wallStep - (*elapsed - *previous.elapsed)) > tolerance;
    // Uptime starts again after a restart and says nothing then.
    if (uptime < previous.uptime)
        return false;
    // Tested one way only, because uptime stands still during sleep and wall time may rightly run
    // ahead. Uptime growing by 4000 s over a wall step of 3600 s exceeds the allowed 3900 s.
    return uptime - previous.uptime > wallStep + tolerance;
}

bool ClockSample::isRewardDayFrozen(const QString &familyDay, Database &database)
{
    return WalletLedger::isRewardDayFrozen(familyDay, database);
}

ClockSample ClockSample::fromJson(const QJsonValue &value)
{
    const Json::ObjectReader json(value);
    return {json.required<Date>("wall"), json.required<double>("uptime"), json.optional<QUuid>("run"),
            json.optional<double>("elapsed")};
}

QJsonValue ClockSample::toJson() const
{
    return Json::ObjectWriter()
        .set("wall", wall)
        .set("uptime", uptime)
        .setOptional("run", run)
        .setOptional("elapsed", elapsed)
        .object();
}

} // namespace kivora
