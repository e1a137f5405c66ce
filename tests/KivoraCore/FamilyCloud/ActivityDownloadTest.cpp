// The parents' download of the computers' published events into their archive, on a real
// cloud folder: the computers publish under their own accounts, the parents read.
#include "KivoraCore/FamilyActivity/ParentActivityArchive.h"
#include "KivoraCore/FamilyCloud/FamilyRecordBounds.h"
#include "KivoraCore/Foundation/OperationCancelled.h"
#include "KivoraCore/Foundation/UuidText.h"
#include "KivoraPlatform/Cloud/CloudFaults.h"
#include "tests/KivoraCore/FamilyCloud/FamilyActivitySamples.h"
#include "tests/support/FailureMessage.h"
#include "tests/support/TestRegistry.h"

#include <QJsonObject>
#include <QRegularExpression>
#include <QTest>
#include <QTimer>

using namespace kivora;
using namespace kivora::test;
using Subject = ParentActivityArchive::Subject;

// Each test gets a fresh cloud, family and archive. Computers write through publish or saveRaw,
// the parents read through download, and archived shows what arrived. Failures are planted with
// CloudFaults in the cloud's folder, between those steps.
class ActivityDownloadTest : public QObject {
    Q_OBJECT

    std::unique_ptr<HouseholdCloud> m_cloud;
    // Built on a reference to m_cloud, so it must be destroyed before the cloud.
    std::unique_ptr<ActivityFamily> m_family;
    std::unique_ptr<QTemporaryDir> m_folder;
    std::unique_ptr<ParentActivityArchive> m_archive;

    /// Publishes `count` sign-in events of `computer` named "<prefix><n>", one second apart.
    void publish(PairedComputer &computer, const QString &prefix, int count, double start = 700000000.0)
    {
        QList<FamilyActivityEvent> batch;
        for (int i = 0; i < count; ++i) {
            batch << ActivityFamily::event(computer, prefix + QString::number(i), start + i);
            // Sends a full hundred at once and the rest with the last event: 250 events go up as
            // 100, 100 and 50. A count of zero uploads nothing.
            if (batch.size() == 100 || i == count - 1) {
                awaitCloud(computer.side->uploadActivityEvents(batch, computer.binding));
                batch.clear();
            }
        }
    }

    QList<UnreadableActivityEvent> download(CancellationToken cancel = {})
    {
        // The household is reread on each call. Tests that make the zone requests fail or wait
        // reread it themselves first, so that the planted fault meets the download and not this
        // read.
        return awaitCloud(m_family->parent()->downloadActivityEvents(m_family->reread(), *m_archive, cancel));
    }

    QStringList archived(int limit = 1000)
    {
        QStringList ids;
        // The tests expect the newest event first, and the limit keeps the newest: archived(1) is
        // the latest event alone. The default of 1000 is above the 450 events of the largest test,
        // so nothing is cut off there.
        for (const FamilyActivityEvent &event : m_archive->events(Subject::all(), ActivityFilter(), std::nullopt, limit).events)
            ids << event.id;
        return ids;
    }

    /// Saves a record straight into `computer`'s activity zone, as a damaged or foreign
    /// writer would.
    void saveRaw(PairedComputer &computer, const QString &name, const QString &type, const std::optional<QByteArray> &payload)
    {
        // Takes the name and the type as given, so a test can break the rule that a record is
        // named "device-audit-" plus the event's id. Without a payload the field is left unset,
        // which is not the same as empty bytes.
        CloudRecord record(type, CloudRecordID(name, computer.binding.zone));
        if (payload)
            record.setValue("auditPayload", *payload);
        awaitCloud(computer.side->database(computer.binding.zone).saveRecord(record));
    }

private slots:
    void init()
    {
        m_cloud = std::make_unique<HouseholdCloud>();
        m_family = std::make_unique<ActivityFamily>(*m_cloud);
        m_folder = std::make_unique<QTemporaryDir>();
        m_archive = std::make_unique<ParentActivityArchive>(m_family->family(), m_folder->path());
    }

    void cleanup()
    {
        // The family still refers to the cloud, so the cloud goes last. The temporary folder stays
        // until the next init replaces it, by which time the archive that used it is gone.
        m_archive.reset();
        m_family.reset();
        m_cloud.reset();
    }

    void aHouseholdWithoutComputersOnlyChecksTheHousehold()
    {
        QCOMPARE(download(), QList<UnreadableActivityEvent>{});
        // This archive belongs to a random family. It must be refused even though there is no
        // computer to read, so the check cannot depend on reaching a zone.
        ParentActivityArchive other(QUuid::createUuid(), m_folder->filePath("other"));
        QCOMPARE(pairingFailureOf([&] { awaitCloud(m_family->parent()->downloadActivityEvents(m_family->reread(), other)); }),
                 QStringLiteral("日志档案与当前家庭不一致。"));
    }

    void pagesOfEveryComputerReachTheArchiveInOrder()
    {
        // The reference is used again after the second computer is added, so addComputer must not
        // move the computers it already holds.
        PairedComputer &first = m_family->addComputer();
        PairedComputer &second = m_family->addComputer();
        publish(first, "a", 250); // two pages of changes, plus the zone's marker
        // These dates lie far after those of the first computer, so the merged order does not
        // depend on which zone is read first: b2 is the newest of the 253 events and a0 the
        // oldest.
        publish(second, "b", 3, 800000000.0);
        download();
        const QStringList ids = archived();
        QCOMPARE(ids.size(), 253);
        QCOMPARE(ids.mid(0, 3), (QStringList{"b2", "b1", "b0"}));
        QCOMPARE(ids.last(), QStringLiteral("a0"));
        QVERIFY(m_archive->position(first.device));
        // Nothing new: the stored positions give empty pages, nothing doubles.
        publish(first, "n", 1, 900000000.0);
        download();
        // 253 stored events and the new one make 254. A pass that read from the start again and
        // stored events twice would give more.
        QCOMPARE(archived().size(), 254);
        QCOMPARE(archived(1), QStringList{"n0"});
    }

    void foreignAndDamagedRecordsAreLeftOutWithoutStoppingTheRest()
    {
        PairedComputer &mac = m_family->addComputer();
        publish(mac, "ok", 2);
        // Not an audit event, another computer's event, a misnamed record, other types,
        // a payload that does not decode, a record without a payload.
        FamilyActivityEvent typing = ActivityFamily::event(mac, "typing", 1, "使用模块", ActivityModule::typing);
        // Typing is a learning module and not an audit event, so the download drops it although
        // the record decodes well.
        FamilyActivityEvent foreign = ActivityFamily::event(mac, "foreign");
        // The record lies in this computer's zone, but the event inside names another device. The
        // zone alone does not decide whose event it is.
        foreign.device = QUuid::createUuid();
        // Its id is "misnamed", while the record below is saved as "device-audit-other-name"; name
        // and id must agree for the event to be taken.
        FamilyActivityEvent misnamed = ActivityFamily::event(mac, "misnamed");
        saveRaw(mac, "device-audit-typing", "KVActivityEvent", Json::serialize(typing.toJson()));
        saveRaw(mac, "device-audit-foreign", "KVActivityEvent", Json::serialize(foreign.toJson()));
        saveRaw(mac, "device-audit-other-name", "KVActivityEvent", Json::serialize(misnamed.toJson()));
        saveRaw(mac, "device-audit-note", "KVNote", QByteArray("{}"));
        saveRaw(mac, "device-audit-broken", "KVActivityEvent", QByteArray("{\"id\":3}"));
        saveRaw(mac, "device-audit-empty", "KVActivityEvent", std::nullopt);
        // Written after the damaged records, so its arrival shows that the pass went on beyond
        // them.
        publish(mac, "later", 1, 700000100.0);
        const QList<UnreadableActivityEvent> skipped = download();
        QCOMPARE(archived(), (QStringList{"later0", "ok1", "ok0"}));
        // Records that are readable but do not belong are dropped in silence. The two reported
        // ones have the right type and cannot be read.
        QCOMPARE(skipped.size(), 2);
        QCOMPARE(skipped.at(0).name, QStringLiteral("device-audit-broken"));
        QCOMPARE(skipped.at(1).name, QStringLiteral("device-audit-empty"));
        QCOMPARE(skipped.at(1).reason, QStringLiteral("设备日志不完整。"));
        // The position is stored in spite of the skipped records; otherwise each pass would meet
        // them again.
        QVERIFY(m_archive->position(mac.device));
    }

    void aBadRecordBetweenTwoGoodOnesIsSkippedOnce_data()
    {
        QTest::addColumn<QByteArray>("payload");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QJsonValue>("value");
        // The payload's bytes given whole ("-": no payload), or an event of the computer with
        // `key` set to `value`. The last three are events the decoding alone would take: only
        // a bound refuses them.
        const QJsonValue deep = [] {
            QJsonValue nested(1);
            // Wraps the number in one object more than the allowed depth. With a depth of 3 the
            // loop would run four times and give {"x":{"x":{"x":{"x":1}}}}, which then sits one
            // level further down inside the event itself.
            for (int level = 0; level < FamilyRecordBounds::depth + 1; ++level)
                nested = QJsonObject{{"x", nested}};
            return nested;
        }();
        QTest::newRow("payload not JSON") << QByteArray("{\"id\": ") << QString() << QJsonValue();
        QTest::newRow("no payload") << QByteArray("-") << QString() << QJsonValue();
        // An empty payload column means that the test serializes an event with this one member
        // replaced.
        QTest::newRow("date as text") << QByteArray() << "date" << QJsonValue("yesterday");
        // The text alone takes 400000 bytes once serialized, before the rest of the event is
        // counted.
        QTest::newRow("beyond an inline payload") << QByteArray() << "detail" << QJsonValue(QString(400000, u'a'));
        QTest::newRow("nested too deep") << QByteArray() << "extra" << deep;
        // Here the key is the problem and not its value: an unknown member with a name of 300
        // characters.
        QTest::newRow("member name too long") << QByteArray() << QString(300, u'k') << QJsonValue(1);
    }

    void aBadRecordBetweenTwoGoodOnesIsSkippedOnce()
    {
        QFETCH(QByteArray, payload);
        QFETCH(QString, key);
        QFETCH(QJsonValue, value);
        PairedComputer &mac = m_family->addComputer();
        publish(mac, "first", 1);
        // Written by the computer's own account into its activity zone, as a damaged or newer
        // uploader would.
        QJsonObject bad = ActivityFamily::event(mac, "bad", 700000001.0).toJson().toObject();
        // With no key the event stays whole; the rows that leave it empty bring their own payload,
        // or none, instead.
        if (!key.isEmpty())
            bad.insert(key, value);
        // Three cases: "-" saves no payload field at all, an empty column saves the altered event,
        // and anything else is saved byte for byte.
        saveRaw(mac, "device-audit-bad", "KVActivityEvent",
                payload == "-" ? std::nullopt : std::optional(payload.isEmpty() ? Json::serialize(bad) : payload));
        // Dated two seconds after the first event and one after the bad one, so the bad record
        // sits between two good ones in time and in order of writing.
        publish(mac, "second", 1, 700000002.0);

        // Besides hiding the warning this requires it: Qt Test fails a test whose announced
        // message never comes.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("A zone record was skipped: device-audit-bad"));
        const QList<UnreadableActivityEvent> skipped = download();
        QCOMPARE(archived(), (QStringList{"second0", "first0"}));
        QCOMPARE(skipped.size(), 1);
        QCOMPARE(skipped.first().device, mac.device);
        QCOMPARE(skipped.first().name, QStringLiteral("device-audit-bad"));
        QVERIFY(skipped.first().line().startsWith("有一条设备日志无法读取，已跳过（device-audit-bad："));

        // The position moved past it: a fetch of it would fail the next pass, which neither
        // reads nor reports it and still takes what came after.
        CloudFaults(m_cloud->folder()).failRecord(CloudOperation::FetchRecords, "device-audit-bad", CloudErrorCode::ServiceUnavailable);
        publish(mac, "third", 1, 700000003.0);
        QCOMPARE(download(), QList<UnreadableActivityEvent>{});
        QCOMPARE(archived(), (QStringList{"third0", "second0", "first0"}));
    }

    void anExpiredPositionIsReadAgainFromTheStartOnce()
    {
        PairedComputer &mac = m_family->addComputer();
        publish(mac, "e", 3);
        download();
        // Kept to show further down that the restarted read replaces the expired position with a
        // new one.
        const std::optional<QByteArray> before = m_archive->position(mac.device);
        CloudFaults(m_cloud->folder()).expireChangeTokens();
        publish(mac, "f", 1, 700000010.0);
        download();
        // The restart reads e0 to e2 a second time, yet each is listed once: the archive must
        // recognise events it already holds.
        QCOMPARE(archived(), (QStringList{"f0", "e2", "e1", "e0"}));
        QVERIFY(m_archive->position(mac.device) != before);
        // An expiry on the restarted read too is thrown.
        const Household household = m_family->reread();
        CloudFaults(m_cloud->folder()).expireChangeTokens();
        // Two failures are needed. The first makes the download start over and the second hits
        // that restarted read; with just one it would recover as above.
        CloudFaults(m_cloud->folder()).failNext(CloudOperation::ZoneChanges, CloudErrorCode::ChangeTokenExpired, 2);
        const std::optional<CloudError> twice = cloudFailure(m_family->parent()->downloadActivityEvents(household, *m_archive));
        QVERIFY(twice);
        QCOMPARE(twice->code(), CloudErrorCode::ChangeTokenExpired);
    }

    void theFirstFailureIsThrownAfterTheOtherComputersWereRead()
    {
        PairedComputer &first = m_family->addComputer();
        PairedComputer &second = m_family->addComputer();
        PairedComputer &third = m_family->addComputer();
        publish(first, "a", 1);
        publish(second, "b", 1);
        // The later date fixes the expected order, c0 before a0.
        publish(third, "c", 1, 700000100.0);
        // The parents read a zone of their own, so both account arguments are theirs. Just the
        // middle computer fails, which leaves one to be read on either side of it.
        CloudFaults(m_cloud->folder())
            .failZone(m_family->parent().account, m_family->parent().account, second.binding.zone.zoneName,
                      CloudErrorCode::ServiceUnavailable);
        const Household household = m_family->reread();
        const std::optional<CloudError> failure = cloudFailure(m_family->parent()->downloadActivityEvents(household, *m_archive));
        QVERIFY(failure);
        QCOMPARE(failure->code(), CloudErrorCode::ServiceUnavailable);
        QCOMPARE(archived(), (QStringList{"c0", "a0"}));
        // Without a position nothing of this computer counts as read, so its events are not lost
        // to a later pass.
        QCOMPARE(m_archive->position(second.device), std::nullopt);
    }

    void aComputerWhoseZoneIsGoneOrForeignIsSkipped()
    {
        PairedComputer &gone = m_family->addComputer();
        PairedComputer &foreign = m_family->addComputer();
        publish(gone, "g", 1);
        publish(foreign, "f", 1);
        // A missing zone is passed over without an error, unlike the unavailable service in the
        // test above, which is thrown in the end.
        CloudFaults(m_cloud->folder())
            .failZone(m_family->parent().account, m_family->parent().account, gone.binding.zone.zoneName,
                      CloudErrorCode::ZoneNotFound);
        // The marker is the record "household" in the computer's zone, and its familyID ties the
        // zone to a family. The parents own the zone, so they address it by name alone in their
        // private database.
        CloudRecord marker = awaitCloud(m_family->parent().container->privateDatabase().fetchRecord(
            {QStringLiteral("household"), CloudZoneID(foreign.binding.zone.zoneName)}));
        marker.setValue("familyID", uuidText(QUuid::createUuid()));
        // From here the zone claims another family. Its event f0 is unchanged and well formed, but
        // must not be archived.
        awaitCloud(m_family->parent().container->privateDatabase().saveRecord(marker));
        download();
        QCOMPARE(archived(), QStringList{});
        QCOMPARE(m_archive->position(gone.device), std::nullopt);
    }

    void aCancelledDownloadStopsBeforeStoringAndResumesLater()
    {
        PairedComputer &mac = m_family->addComputer();
        publish(mac, "p", 3);
        CancellationToken early;
        early.cancel();
        QVERIFY_THROWS_EXCEPTION(OperationCancelled, download(early));
        // Cancelled while the page request is on its way: the page is not stored.
        const Household household = m_family->reread();
        // Holds the page back for 300 ms, which leaves time for the cancellation to arrive before
        // the answer.
        CloudFaults(m_cloud->folder()).delayNext(CloudOperation::ZoneChanges, 300);
        CancellationToken during;
        // The timer fires once the event loop runs, that is while the download is being awaited.
        // The lambda holds a copy of the token, so copies must share one cancelled state for the
        // download to notice.
        QTimer::singleShot(0, [during] { during.cancel(); });
        QVERIFY_THROWS_EXCEPTION(OperationCancelled,
                                 awaitCloud(m_family->parent()->downloadActivityEvents(household, *m_archive, during)));
        // With no position stored, the next download begins at the start and still brings all
        // three events.
        QCOMPARE(m_archive->position(mac.device), std::nullopt);
        download();
        QCOMPARE(archived(), (QStringList{"p2", "p1", "p0"}));
    }

    void aFailedPageKeepsThePagesStoredBeforeIt()
    {
        PairedComputer &mac = m_family->addComputer();
        // Enough events for more than one page, with p300 behind the first.
        publish(mac, "p", 450);
        // A record of the second page cannot be fetched: the first page stays stored.
        const Household household = m_family->reread();
        CloudFaults(m_cloud->folder()).failRecord(CloudOperation::FetchRecords, "device-audit-p300", CloudErrorCode::ServiceUnavailable);
        const std::optional<CloudError> failure = cloudFailure(m_family->parent()->downloadActivityEvents(household, *m_archive));
        QVERIFY(failure);
        QCOMPARE(failure->code(), CloudErrorCode::ServiceUnavailable);
        const qsizetype firstPage = archived().size();
        // A range, so that the test does not fix the page size. Storing nothing would give 0, and
        // keeping every event up to the bad record would give 300; both must fail, because a page
        // is stored whole or not at all.
        QVERIFY(firstPage >= 150 && firstPage < 300);
        QVERIFY(m_archive->position(mac.device));
        // The planted failure is not cleared, so the test counts on it being used up by one
        // request. The pass goes on from the stored position and fills up to 450 without doubles.
        download();
        QCOMPARE(archived().size(), 450);
    }
};

KIVORA_REGISTER_TEST(ActivityDownloadTest)
#include "ActivityDownloadTest.moc"
