// Change feeds of the cloud stand-in: zone changes since a token in order, paging with a
// results limit, deletions with their types, expired tokens, and the shared database's
// zone changes as shares come and go.
#include "KivoraPlatform/Cloud/CloudContainer.h"
#include "KivoraPlatform/Cloud/CloudFaults.h"
#include "tests/KivoraPlatform/Cloud/CloudTestSupport.h"
#include "tests/support/TestRegistry.h"

#include <QTemporaryDir>
#include <QTest>

using namespace kivora;
using namespace kivora::test;

// Qt Test runs init() and cleanup() around each slot and each data row, so tokens and records are
// meant to be used inside one slot. Tests that need a second account build another CloudContainer
// on m_cloud.path(), which makes both work on the same store.
class CloudChangesTest : public QObject {
    Q_OBJECT

private:
    CloudFixture m_cloud;
    // The tests save into this zone without creating it first, so they depend on open() having put
    // it in place.
    const CloudZoneID m_zone{QStringLiteral("ChildActivity")};

    CloudDatabase database() const { return m_cloud.container->privateDatabase(); }

    // Builds the record from scratch each time. AllKeys lets such a copy replace a stored one
    // although it carries nothing from the earlier save, which the second save of r1 needs. The
    // name field repeats the record name so that a test can recognise a record by its value. The
    // one result must hold a record, so a failed save does not pass unnoticed.
    CloudRecord save(const QString &name, const QString &type = QStringLiteral("KVChild"))
    {
        CloudRecord record(type, {name, m_zone});
        record.setValue(QStringLiteral("name"), name);
        return awaitCloud(database().modifyRecords({record}, {}, CloudSavePolicy::AllKeys, true)).saveResults.results[0].record.value();
    }

    // Keeps the order of the feed, which the tests compare directly. Deletions are not included
    // and have to be checked apart.
    static QStringList namesOf(const CloudZoneChanges &changes)
    {
        QStringList names;
        for (const CloudRecordResult &result : changes.modifications.results)
            names.append(result.recordID.recordName);
        return names;
    }

private slots:
    void init() { m_cloud.open(m_zone); }

    void cleanup() { m_cloud.close(); }

    void changesSinceATokenComeInOrder()
    {
        save(QStringLiteral("r1"));
        save(QStringLiteral("r2"));
        save(QStringLiteral("r3"));
        save(QStringLiteral("r1")); // changed again: now the latest change
        const CloudZoneChanges all = awaitCloud(database().fetchZoneChanges(m_zone, {}));
        // Four saves give three entries: a record is listed once, at the place of its latest
        // change, so r1 moves from first to last.
        QCOMPARE(namesOf(all), (QStringList{QStringLiteral("r2"), QStringLiteral("r3"), QStringLiteral("r1")}));
        QVERIFY(!all.moreComing);
        QCOMPARE(all.modifications.results[0].record->valueAs<QString>(QStringLiteral("name")), QStringLiteral("r2"));

        save(QStringLiteral("r4"));
        const CloudZoneChanges later = awaitCloud(database().fetchZoneChanges(m_zone, all.changeToken));
        QCOMPARE(namesOf(later), QStringList{QStringLiteral("r4")});
        // The token of the last answer marks the end of the feed, so reading from it gives an
        // empty answer and no failure.
        const CloudZoneChanges none = awaitCloud(database().fetchZoneChanges(m_zone, later.changeToken));
        QVERIFY(namesOf(none).isEmpty());
        QVERIFY(none.deletions.isEmpty());
    }

    void resultsLimitPagesWithMoreComing_data()
    {
        QTest::addColumn<int>("records");
        QTest::addColumn<int>("limit");
        QTest::addColumn<int>("pages");
        // Pages of 2, 2 and 1 records.
        QTest::newRow("five by two") << 5 << 2 << 3;
        // The second page is full and also the last. It has to say that nothing more is coming, or
        // a third, empty page would make the count 3.
        QTest::newRow("exact pages") << 4 << 2 << 2;
        QTest::newRow("one page") << 3 << 200 << 1;
    }

    void resultsLimitPagesWithMoreComing()
    {
        QFETCH(int, records);
        QFETCH(int, limit);
        QFETCH(int, pages);
        QStringList expected;
        for (int i = 0; i < records; ++i) {
            expected.append(QStringLiteral("child-%1").arg(i));
            save(expected.last());
        }
        QStringList seen;
        QByteArray token;
        int answers = 0;
        bool more = true;
        while (more) {
            // An empty key list differs from leaving the argument out: without it,
            // changesSinceATokenComeInOrder gets the name value back. The first round passes an
            // empty token, which reads from the start.
            const CloudZoneChanges page = awaitCloud(database().fetchZoneChanges(m_zone, token, QStringList{}, limit));
            QVERIFY(page.modifications.results.size() <= limit);
            for (const CloudRecordResult &result : page.modifications.results)
                QVERIFY(result.record->values().isEmpty()); // empty desired keys: ids and types only
            seen += namesOf(page);
            token = page.changeToken;
            more = page.moreComing;
            // Ends the loop if moreComing never turns false. With 5 records, 6 answers are
            // tolerated and the seventh fails the test.
            QVERIFY(++answers <= records + 1);
        }
        // Equal lists mean that no record was skipped, repeated or moved at a page border.
        QCOMPARE(seen, expected);
        QCOMPARE(answers, pages);
    }

    void deletionsCarryTheirTypes()
    {
        save(QStringLiteral("child"), QStringLiteral("KVChild"));
        save(QStringLiteral("device"), QStringLiteral("KVDevice"));
        save(QStringLiteral("back"), QStringLiteral("KVChild"));
        // Taken after the three saves, so the later read covers just the deletions and the new
        // save of "back".
        const QByteArray token = awaitCloud(database().fetchZoneChanges(m_zone, {})).changeToken;

        const CloudZoneID zone = m_zone;
        awaitCloud(database().modifyRecords({}, {{QStringLiteral("child"), zone}, {QStringLiteral("device"), zone},
                                                 {QStringLiteral("back"), zone}}));
        save(QStringLiteral("back"), QStringLiteral("KVChild")); // deleted, then made again

        const CloudZoneChanges changes = awaitCloud(database().fetchZoneChanges(m_zone, token));
        // The feed gives the final state and not the history: "back" was deleted and saved again
        // after the token, so it is listed as a modification and is missing from the deletions.
        // That leaves 2 of the 3 deleted records there, in the order of the request.
        QCOMPARE(namesOf(changes), QStringList{QStringLiteral("back")});
        QCOMPARE(changes.deletions.size(), 2);
        QCOMPARE(changes.deletions[0].recordID.recordName, QStringLiteral("child"));
        QCOMPARE(changes.deletions[0].recordType, QStringLiteral("KVChild"));
        QCOMPARE(changes.deletions[1].recordID.recordName, QStringLiteral("device"));
        QCOMPARE(changes.deletions[1].recordType, QStringLiteral("KVDevice"));
        QCOMPARE(changes.deletions[1].recordID.zoneID, m_zone);
    }

    void expiredTokenFailsUntilReadFromTheStart()
    {
        save(QStringLiteral("r1"));
        const QByteArray token = awaitCloud(database().fetchZoneChanges(m_zone, {})).changeToken;
        const QByteArray databaseToken = awaitCloud(database().fetchDatabaseChanges({})).changeToken;
        // Both tokens must be fetched before this call, since it is the tokens already handed out
        // that expire.
        CloudFaults(m_cloud.path()).expireChangeTokens();

        QCOMPARE(cloudFailure(database().fetchZoneChanges(m_zone, token))->code(), CloudErrorCode::ChangeTokenExpired);
        QCOMPARE(cloudFailure(database().fetchDatabaseChanges(databaseToken))->code(), CloudErrorCode::ChangeTokenExpired);
        // Bytes that are no token at all give the same code as an expired one, so a caller can
        // recover from both in one way: read again from an empty token.
        QCOMPARE(cloudFailure(database().fetchZoneChanges(m_zone, QByteArray("not a token")))->code(),
                 CloudErrorCode::ChangeTokenExpired);
        const CloudZoneChanges fresh = awaitCloud(database().fetchZoneChanges(m_zone, {}));
        QCOMPARE(namesOf(fresh), QStringList{QStringLiteral("r1")});
        // A token issued after the expiry works again.
        QVERIFY(!cloudFailure(database().fetchZoneChanges(m_zone, fresh.changeToken)));
    }

    void databaseChangesPageWithoutLosingZones_data()
    {
        QTest::addColumn<int>("limit");
        QTest::addColumn<bool>("shared");
        // With three changed zones, the limits cover one zone per page, an uneven split of 2 and
        // 1, and a single page that holds them all.
        for (const int limit : {1, 2, 3}) {
            QTest::addRow("private, limit %d", limit) << limit << false;
            QTest::addRow("shared, limit %d", limit) << limit << true;
        }
    }

    void databaseChangesPageWithoutLosingZones()
    {
        QFETCH(int, limit);
        QFETCH(bool, shared);
        const QStringList names{QStringLiteral("KVActivity-1"), QStringLiteral("KVActivity-2"), QStringLiteral("KVActivity-3")};
        // A second account on the same store. In the shared rows it accepts the shares and reads
        // them through its shared database.
        CloudContainer phone(m_cloud.path(), newCloudAccount());
        const QString ownerName = awaitCloud(m_cloud.container->userRecordName());
        for (const QString &name : names) {
            awaitCloud(database().saveZone(CloudZoneID{name}));
            if (!shared)
                continue;
            CloudShare share(CloudZoneID{name});
            share.addParticipant(awaitCloud(m_cloud.container->fetchShareParticipantForUser(awaitCloud(phone.userRecordName()))));
            const CloudRecord saved = awaitCloud(database().saveRecord(share.record()));
            // The URL comes from the saved share, so the share has to be stored before the phone
            // can look it up and accept it.
            awaitCloud(phone.acceptShare(awaitCloud(phone.fetchShareMetadata(*CloudShare::fromRecord(saved)->url()))));
        }
        CloudDatabase reader = shared ? phone.sharedDatabase() : database();
        // Taken after the zones and shares are set up, so that their creation and acceptance do
        // not show up in the pages counted below.
        const QByteArray start = awaitCloud(reader.fetchDatabaseChanges({})).changeToken;

        // One modification touches the three zones at once.
        QList<CloudRecord> records;
        for (const QString &name : names)
            records.append(CloudRecord(QStringLiteral("KVNote"), {QStringLiteral("n"), CloudZoneID{name}}));
        // Since the zones change together, a token that noted just the modification would lose the
        // rest of them at a page border. With limit 1, the second and third pages must still bring
        // the other two zones.
        awaitCloud(database().modifyRecords(records, {}, CloudSavePolicy::AllKeys, false));

        QStringList seen;
        QByteArray token = start;
        bool more = true;
        for (int pages = 0; more; ++pages) {
            QVERIFY(pages <= names.size());
            const CloudDatabaseChanges page = awaitCloud(reader.fetchDatabaseChanges(token, limit));
            QVERIFY(page.changedZones.size() <= limit);
            for (const CloudZoneID &zone : page.changedZones) {
                // The owner sees its zones under the default owner name, while a participant sees
                // the owner's real record name.
                QCOMPARE(zone.ownerName, shared ? ownerName : QString::fromLatin1(CloudZoneID::currentUserDefaultName));
                seen.append(zone.zoneName);
            }
            token = page.changeToken;
            more = page.moreComing;
        }
        // The order of zones changed together is left open, so the names are sorted first. A zone
        // reported twice would still fail the comparison.
        seen.sort();
        QCOMPARE(seen, names);
    }

    void deletedZoneTakesItsTokensAlong()
    {
        save(QStringLiteral("old-1"));
        save(QStringLiteral("old-2"));
        const QByteArray oldToken = awaitCloud(database().fetchZoneChanges(m_zone, {})).changeToken;
        awaitCloud(database().deleteZone(m_zone));
        // The new zone has the same name and ID as the deleted one, yet a token of the old zone
        // must not carry over. Otherwise a caller would go on from a position in a history that is
        // gone, and would never learn that old-1 and old-2 went away.
        awaitCloud(database().saveZone(m_zone));
        save(QStringLiteral("new"));

        QCOMPARE(cloudFailure(database().fetchZoneChanges(m_zone, oldToken))->code(), CloudErrorCode::ChangeTokenExpired);
        const CloudZoneChanges fresh = awaitCloud(database().fetchZoneChanges(m_zone, {}));
        QCOMPARE(namesOf(fresh), QStringList{QStringLiteral("new")});
        QVERIFY(fresh.deletions.isEmpty());
    }

    void sharedDatabaseChangesFollowTheShare()
    {
        CloudContainer other(m_cloud.path(), newCloudAccount());
        const QString otherName = awaitCloud(other.userRecordName());
        const QString ownerName = awaitCloud(m_cloud.container->userRecordName());

        CloudShare share(m_zone);
        CloudShareParticipant participant = awaitCloud(m_cloud.container->fetchShareParticipantForUser(otherName));
        participant.permission = CloudShareParticipant::Permission::ReadWrite;
        share.addParticipant(participant);
        const CloudShare saved = *CloudShare::fromRecord(awaitCloud(database().saveRecord(share.record())));

        // Gives a token from before the acceptance, so that the next read shows the acceptance as
        // a change.
        const CloudDatabaseChanges before = awaitCloud(other.sharedDatabase().fetchDatabaseChanges({}));
        QVERIFY(before.changedZones.isEmpty()); // not accepted yet
        awaitCloud(other.acceptShare(awaitCloud(other.fetchShareMetadata(*saved.url()))));
        // The participant has to address the zone by the owner's record name; m_zone carries the
        // default owner, which stands for the reader's own account.
        const CloudZoneID seenZone{m_zone.zoneName, ownerName};
        const CloudDatabaseChanges accepted = awaitCloud(other.sharedDatabase().fetchDatabaseChanges(before.changeToken));
        QCOMPARE(accepted.changedZones, QList<CloudZoneID>{seenZone});
        QVERIFY(accepted.deletedZones.isEmpty());

        // The owner takes the participant off the share: the zone leaves the shared database.
        CloudShare edited = *CloudShare::fromRecord(awaitCloud(database().fetchRecord(saved.recordID())));
        // The edit starts from a freshly fetched share because saveRecord refuses a stale copy
        // with ServerRecordChanged.
        edited.removeParticipant(otherName);
        awaitCloud(database().saveRecord(edited.record()));
        const CloudDatabaseChanges removed = awaitCloud(other.sharedDatabase().fetchDatabaseChanges(accepted.changeToken));
        // The zone still exists for its owner; the participant sees it as deleted because its
        // access ended.
        QCOMPARE(removed.deletedZones, QList<CloudZoneID>{seenZone});
        QCOMPARE(cloudFailure(other.sharedDatabase().fetchZone(seenZone))->code(), CloudErrorCode::ZoneNotFound);
    }
};

KIVORA_REGISTER_TEST(CloudChangesTest)
#include "CloudChangesTest.moc"
