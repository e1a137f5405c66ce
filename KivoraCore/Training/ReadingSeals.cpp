/*
 * Pairs stored reading rows with seals held under RecordSeal, so that a row counts only together
 * with a seal over the same bytes. The switch is sealed over a fixed value and a session over its
 * revision joined to its JSON. Sealing and checking build those bytes in the same way, and a
 * session must be sealed anew whenever its revision or data changes.
 */
#include "KivoraCore/Training/ReadingSeals.h"

#include "KivoraCore/Database/Database.h"
#include "KivoraCore/Foundation/JsonError.h"
#include "KivoraCore/Foundation/JsonSerialization.h"
#include "KivoraCore/Reading/ReadingSession.h"
#include "KivoraCore/Wallet/RecordSeal.h"
#include "KivoraCore/Wallet/StoredBytes.h"
#include "KivoraCore/Wallet/WalletEventID.h"

namespace kivora::ReadingSeals {

namespace {

const QString readingSwitchID = QStringLiteral("1");
const QByteArray readingSwitchBytes = QByteArrayLiteral("open");

/// Whether saving the stored session again as it is would settle a section: its last
/// score is dated, it shows the result, and its section has no award yet. A session that
/// does not decode counts as one that would.
bool wouldSettleAgain(const QString &id, const QByteArray &data, Database &database)
{
    try {
        const ReadingSession session = ReadingSession::fromJson(Json::parse(data));
        if (session.phase != ReadingPhase::result || session.scores.isEmpty() || !session.scores.constLast().date)
            return false;
        // A section's award is looked up as session id, colon, section index: session "ab" at
        // section 2 gives "ab:2".
        const QString awardKey = id + u':' + QString::number(session.segmentIndex);
        return !database.fetchScalar<bool>(QStringLiteral("SELECT EXISTS(SELECT 1 FROM typingAwards WHERE id=?)"),
                                           {awardKey});
    } catch (const DecodingError &) {
        return true;
    }
}

} // namespace

void openReading(Database &database)
{
    // Opening twice keeps the one row and seals it again.
    database.execute(QStringLiteral("INSERT OR IGNORE INTO readingAccess VALUES (1)"));
    RecordSeal::seal(RecordSeal::Store::readingAccess, readingSwitchID, readingSwitchBytes, database);
}

bool isReadingOpen(Database &database)
{
    // The row is tested first, so without it the seal is not consulted; a seal alone does not open
    // reading.
    return database.fetchScalar<bool>(QStringLiteral("SELECT EXISTS(SELECT 1 FROM readingAccess WHERE id=1)"))
        && RecordSeal::vouchesFor(RecordSeal::Store::readingAccess, readingSwitchID, readingSwitchBytes, database);
}

QByteArray sessionBytes(qint64 revision, const QByteArray &data)
{
    // The colon ends the digits of the revision, so two different pairs cannot give the same
    // bytes: revision 1 with data "2x" gives "1:2x", revision 12 with "x" gives "12:x".
    return QByteArray::number(revision) + ':' + data;
}

void sealSession(const QString &id, qint64 revision, const QByteArray &data, Database &database)
{
    RecordSeal::seal(RecordSeal::Store::readingSessions, id, sessionBytes(revision, data), database);
}

bool vouchesForSession(const QString &id, qint64 revision, const QByteArray &data, Database &database)
{
    return RecordSeal::vouchesFor(RecordSeal::Store::readingSessions, id, sessionBytes(revision, data), database);
}

void sealAsFound(Database &database)
{
    const bool asFound = RecordSeal::sealsAsFound(database);
    // The switch is sealed only if its row already exists, so this step does not open reading by
    // itself.
    if (asFound && database.fetchScalar<bool>(QStringLiteral("SELECT EXISTS(SELECT 1 FROM readingAccess WHERE id=1)")))
        RecordSeal::seal(RecordSeal::Store::readingAccess, readingSwitchID, readingSwitchBytes, database);
    for (const Row &row : database.fetchAll(QStringLiteral("SELECT id, revision, data FROM readingSessions"))) {
        const QString id = row.text(0);
        const QByteArray data = storedBytes(row.value(2)).value_or(QByteArray());
        // When everything may be sealed as found, the test on the left ends the condition and no
        // session is decoded.
        if (asFound || !wouldSettleAgain(id, data, database))
            sealSession(id, row.integer(1), data, database);
    }
}

} // namespace kivora::ReadingSeals
