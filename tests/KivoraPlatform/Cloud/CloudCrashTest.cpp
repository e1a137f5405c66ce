// A writer killed with SIGKILL in the middle of a stream of modifications, again and again:
// the cloud still opens, every acknowledged save is there, and no record is half written.
#include "KivoraPlatform/Cloud/CloudContainer.h"
#include "tests/KivoraPlatform/Cloud/CloudTestSupport.h"
#include "tests/support/TestRegistry.h"

#include <QCryptographicHash>
#include <QRandomGenerator>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QTest>

using namespace kivora;
using namespace kivora::test;

class CloudCrashTest : public QObject {
    Q_OBJECT

private:
    static constexpr int runs = 50;

    static bool isWhole(const CloudRecord &record)
    {
        const auto payload = record.valueAs<QByteArray>(QStringLiteral("payload"));
        const auto digest = record.valueAs<QString>(QStringLiteral("digest"));
        return payload && digest
            && QString::fromLatin1(QCryptographicHash::hash(*payload, QCryptographicHash::Sha256).toHex()) == *digest;
    }

private slots:
    void killedWriterLosesNoAcknowledgedSave()
    {
        QTemporaryDir folder;
        const QString account = newCloudAccount();
        const CloudZoneID zone{QStringLiteral("Stream")};
        {
            CloudContainer owner(folder.path(), account);
            awaitCloud(owner.privateDatabase().saveZone(zone));
        }
        int acknowledged = 0;
        for (int run = 0; run < runs; ++run) {
            QStringList acked;
            {
                // Killed at random, it may leave an SQLite temporary file behind: in the
                // test's folder, not in the system's.
                QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
                environment.insert(QStringLiteral("SQLITE_TMPDIR"), folder.path());
                CloudHelperProcess writer(QStringLiteral(KIVORA_CLOUD_HELPER), {folder.path(), account}, environment);
                writer.send(QStringLiteral("stream Stream run%1").arg(run));
                // Let it write for a moment, then kill it mid-stream.
                QTRY_VERIFY_WITH_TIMEOUT(!writer.lines().isEmpty(), 10000);
                QTest::qWait(QRandomGenerator::global()->bounded(0, 40));
                writer.killHard();
                for (const QString &line : writer.lines()) {
                    QVERIFY2(line.startsWith(QLatin1String("ack ")), qPrintable(line));
                    acked += line.mid(4).split(QLatin1Char(' '));
                }
            }
            // A fresh container opens the store anew, as the next start of the program would.
            CloudContainer reader(folder.path(), account);
            QList<CloudRecordID> ids;
            for (const QString &name : std::as_const(acked))
                ids.append({name, zone});
            const CloudRecordResults results = awaitCloud(reader.privateDatabase().fetchRecords(ids));
            QCOMPARE(results.results.size(), ids.size());
            for (const CloudRecordResult &result : results.results) {
                QVERIFY2(result.succeeded(), qPrintable(result.recordID.recordName));
                QVERIFY(isWhole(*result.record));
            }
            acknowledged += acked.size();
        }
        // Every record in the zone, acknowledged or not, is whole.
        CloudContainer reader(folder.path(), account);
        const CloudZoneChanges all = awaitCloud(reader.privateDatabase().fetchZoneChanges(zone, {}));
        QVERIFY(all.modifications.results.size() >= acknowledged);
        for (const CloudRecordResult &result : all.modifications.results)
            QVERIFY2(isWhole(*result.record), qPrintable(result.recordID.recordName));
    }
};

KIVORA_REGISTER_TEST(CloudCrashTest)
#include "CloudCrashTest.moc"
