#pragma once

#include <QLatin1String>
#include <QString>
#include <QUuid>

namespace kivora {
class Database;
}

/// The sealed running total of free-video time: one record under rewardState
/// "freeVideoTally", sealed with the ledger key for the ledger's owner (RecordSeal), that
/// holds the milliseconds each recent family day has used and the days that count as used
/// up. The table freeVideoPlayback keeps the largest time reported per playback as before;
/// the record only ever grows with it.
///
/// A day's time is the larger of its total and the sum of its rows (a row with a negative,
/// fractional or non-number value counts 0): deleting, lowering, moving or adding rows
/// never gives time back, and a row added by hand only uses time up. A record that is
/// missing, edited, copied from another child's database or does not decode (while a ledger
/// key signs) is damage: the day asked for counts as used up, and the repair records it so.
/// A day before the newest day recorded that has no total of its own (the clock was put
/// back) counts as used up too. Without a ledger key nothing is sealed and every record
/// passes. Every function works inside the caller's transaction.
namespace kivora::FreeVideoTally {

inline constexpr QLatin1String stateKey{"freeVideoTally"};
inline constexpr QLatin1String migrationName{"free-video-tally"};

/// The time of one family day.
struct DayTime {
    qint64 milliseconds = 0;
    /// The record failed its seal: the day reads as used up.
    bool damaged = false;
};

/// The verified time of `day`; a day that counts as used up reads as at least
/// `limitMilliseconds`.
DayTime watched(const QString &day, qint64 limitMilliseconds, Database &database);

/// Keeps the largest time reported for one playback of `day` and raises the day's total by
/// what it adds; a time below 1 ms is refused (nothing is written).
void record(const QString &day, const QUuid &session, qint64 milliseconds, Database &database);

/// The repair of a damaged record: a new record in which `day` is used up. Does nothing
/// while the record vouches for itself.
void markUsedUpIfDamaged(const QString &day, Database &database);

/// The body of the migration "free-video-tally": totals the stored rows as found only while
/// the keyring does not record the ledger; on a ledger it records, no record is made, so the
/// day of the update counts as used up.
void migrate(Database &database);

} // namespace kivora::FreeVideoTally
