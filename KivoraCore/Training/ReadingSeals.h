#pragma once

#include <QByteArray>
#include <QString>

namespace kivora {
class Database;
}

/// The sealed reading records of a training database (see RecordSeal): the reading switch
/// (the row of readingAccess that opens reading whatever the typing progress) and each
/// stored reading session (its revision and JSON), so that a row written or edited outside
/// the program neither opens reading nor pays when the page saves it again.
namespace kivora::ReadingSeals {

/// Opens reading: the switch's row with its seal.
void openReading(Database &database);
/// Whether the switch is on: its row is there and its seal vouches for it.
bool isReadingOpen(Database &database);

/// The bytes a session's seal covers.
QByteArray sessionBytes(qint64 revision, const QByteArray &data);
/// Seals the session row `id` as stored now.
void sealSession(const QString &id, qint64 revision, const QByteArray &data, Database &database);
/// Whether the seal vouches for the session row as given.
bool vouchesForSession(const QString &id, qint64 revision, const QByteArray &data, Database &database);

/// The migration's step: seals the switch and every session as found, when RecordSeal
/// allows it; on a ledger the keyring records, a session that would pay when saved again
/// as it is (its last section scored and not settled) stays unsealed.
void sealAsFound(Database &database);

} // namespace kivora::ReadingSeals
