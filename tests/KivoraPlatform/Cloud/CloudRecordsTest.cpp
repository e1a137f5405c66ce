// Records of the cloud stand-in: typed fields and system fields, conditional saves,
// atomic and non-atomic batches, the three save policies, size limit, assets, and names
// that are only data.
#include "KivoraPlatform/Cloud/CloudContainer.h"
#include "KivoraPlatform/Cloud/CloudStore.h"
#include "tests/KivoraPlatform/Cloud/CloudTestSupport.h"
#include "tests/support/TestRegistry.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

using namespace kivora;
using namespace kivora::test;

// Runs saves, fetches and batch modifications against a container on disk, which init() opens and
// cleanup() closes around each test and data row. Most tests save a record, go on with the
// returned or fetched copy, which carries the server's change tag, and then check both the
// reported result and what a later fetch finds. awaitCloud() yields the value of an operation,
// cloudFailure() its error, which tests false when there was none. Errors of single records in a
// batch come back inside the CloudModifyResult, while a refused request fails as a whole.
class CloudRecordsTest : public QObject {
    Q_OBJECT

private:
    CloudFixture m_cloud;
    const CloudZoneID m_zone{QStringLiteral("FamilyControl")};

    CloudDatabase database() const { return m_cloud.container->privateDatabase(); }
    CloudRecordID idOf(const QString &name) const { return {name, m_zone}; }

    // Builds a record without a change tag, so the name must not exist in the zone yet; a second
    // call with the same name would fail with ServerRecordChanged. The returned copy carries the
    // tag of this save, which later saves of that copy rely on.
    CloudRecord saveNew(const QString &name, const QMap<QString, CloudValue> &values)
    {
        CloudRecord record(QStringLiteral("KVNote"), idOf(name));
        for (auto it = values.constBegin(); it != values.constEnd(); ++it)
            record.setValue(it.key(), it.value());
        return awaitCloud(database().saveRecord(record));
    }

private slots:
    // Has to give each data row an empty store: the row "400 items" saves r0, and the next row
    // expects that same r0 to be an UnknownItem.
    void init() { m_cloud.open(m_zone); }

    void cleanup() { m_cloud.close(); }

    void savedRecordKeepsTypedFieldsAndGetsSystemFields()
    {
        // Several values break under a lossy conversion: 9007199254740993 is 2^53 + 1, which a
        // double would round to 9007199254740992; 0.1 + 0.2 needs 17 significant digits; the byte
        // array starts with a zero byte, so it is built with its length of 3 and would be empty if
        // read as a C string.
        const QMap<QString, CloudValue> values{
            {QStringLiteral("text"), QStringLiteral("名字 Ann")},
            {QStringLiteral("count"), qint64(9007199254740993)},
            {QStringLiteral("ratio"), 0.1 + 0.2},
            {QStringLiteral("bytes"), QByteArray("\x00\x01\xff", 3)},
            {QStringLiteral("when"), CloudDate{789012345.678901}},
            {QStringLiteral("names"), QStringList{QStringLiteral("a"), QStringLiteral("b")}},
            {QStringLiteral("one"), 1.0}};
        const double before = CloudDate::now().secondsSinceReferenceDate;
        const CloudRecord saved = saveNew(QStringLiteral("note"), values);

        const CloudRecord fetched = awaitCloud(database().fetchRecord(idOf(QStringLiteral("note"))));
        QCOMPARE(fetched.values(), values);
        // A double with a whole value loses its type most easily, so the variant is checked to
        // hold a double and not a qint64.
        QVERIFY(std::holds_alternative<double>(*fetched.value(QStringLiteral("one"))));
        QCOMPARE(fetched.recordType(), QStringLiteral("KVNote"));
        QVERIFY(!fetched.recordChangeTag().isEmpty());
        QCOMPARE(fetched.recordChangeTag(), saved.recordChangeTag());
        QVERIFY(fetched.creationDate()->secondsSinceReferenceDate >= before - 1);
        QCOMPARE(fetched.creatorUserRecordName(), QString::fromLatin1(CloudZoneID::currentUserDefaultName));
        // A fetched copy starts with no changed keys; otherwise a save with
        // CloudSavePolicy::ChangedKeys would write back fields the caller never touched.
        QVERIFY(fetched.changedKeys().isEmpty());

        // Saving the fetched copy renews the tag and keeps the creation date.
        CloudRecord changed = fetched;
        changed.setValue(QStringLiteral("count"), qint64(1));
        const CloudRecord resaved = awaitCloud(database().saveRecord(changed));
        QVERIFY(resaved.recordChangeTag() != fetched.recordChangeTag());
        QCOMPARE(resaved.creationDate(), fetched.creationDate());
    }

    // Makes two copies of one save. The first to be saved (v = 2) renews the server's tag, so the
    // second (v = 3) still holds the old one and is refused, with the server's record attached so
    // that the caller can merge.
    void staleChangeTagFailsWithTheServerRecord()
    {
        const CloudRecord first = saveNew(QStringLiteral("pin"), {{QStringLiteral("v"), qint64(1)}});
        CloudRecord newer = first;
        newer.setValue(QStringLiteral("v"), qint64(2));
        const CloudRecord server = awaitCloud(database().saveRecord(newer));

        CloudRecord stale = first;
        stale.setValue(QStringLiteral("v"), qint64(3));
        const auto conflict = cloudFailure(database().saveRecord(stale));
        QVERIFY(conflict);
        QCOMPARE(conflict->code(), CloudErrorCode::ServerRecordChanged);
        QVERIFY(conflict->serverRecord());
        QCOMPARE(conflict->serverRecord()->recordChangeTag(), server.recordChangeTag());
        QCOMPARE(conflict->serverRecord()->valueAs<qint64>(QStringLiteral("v")), 2);

        // A new record (no tag) under a name that exists is a conflict too, never an overwrite.
        CloudRecord fresh(QStringLiteral("KVNote"), idOf(QStringLiteral("pin")));
        fresh.setValue(QStringLiteral("v"), qint64(4));
        QCOMPARE(cloudFailure(database().saveRecord(fresh))->code(), CloudErrorCode::ServerRecordChanged);
        QCOMPARE(awaitCloud(database().fetchRecord(idOf(QStringLiteral("pin")))).valueAs<qint64>(QStringLiteral("v")), 2);
    }

    // Qt Test runs the slot of the same name without _data once per row. Value and column types
    // must match exactly, which is why 64-bit columns in the other tables take qint64(...) values.
    void batchesFailAtomicallyOrPerRecord_data()
    {
        QTest::addColumn<bool>("atomic");
        QTest::newRow("atomic") << true;
        QTest::newRow("not atomic") << false;
    }

    // Puts the stale b between a and c, so that records on both sides of the failure are checked.
    // In an atomic batch the conflict on b turns a and c into BatchRequestFailed and neither is
    // stored; otherwise both are stored and only b fails.
    void batchesFailAtomicallyOrPerRecord()
    {
        QFETCH(bool, atomic);
        const CloudRecord existing = saveNew(QStringLiteral("b"), {{QStringLiteral("v"), qint64(1)}});
        awaitCloud(database().saveRecord(existing)); // the copy in hand is now stale
        CloudRecord a(QStringLiteral("KVNote"), idOf(QStringLiteral("a")));
        CloudRecord c(QStringLiteral("KVNote"), idOf(QStringLiteral("c")));
        const CloudRecordID gone = idOf(QStringLiteral("b"));

        const CloudModifyResult result =
            awaitCloud(database().modifyRecords({a, existing, c}, {}, CloudSavePolicy::IfServerRecordUnchanged, atomic));

        QCOMPARE(result.saveResults.results.size(), 3);
        QCOMPARE(result.saveResults.find(gone)->error->code(), CloudErrorCode::ServerRecordChanged);
        // partialFailure() gathers the record errors into one PartialFailure error, and
        // partialError() looks one up by record ID, giving nothing for a record that succeeded.
        const auto partial = result.partialFailure();
        QVERIFY(partial);
        QCOMPARE(partial->code(), CloudErrorCode::PartialFailure);
        QCOMPARE(partial->partialError(gone)->code(), CloudErrorCode::ServerRecordChanged);
        for (const CloudRecordID &id : {idOf(QStringLiteral("a")), idOf(QStringLiteral("c"))}) {
            const CloudRecordResult *item = result.saveResults.find(id);
            if (atomic) {
                QCOMPARE(item->error->code(), CloudErrorCode::BatchRequestFailed);
                QCOMPARE(partial->partialError(id)->code(), CloudErrorCode::BatchRequestFailed);
                QCOMPARE(cloudFailure(database().fetchRecord(id))->code(), CloudErrorCode::UnknownItem);
            } else {
                QVERIFY(item->succeeded());
                QVERIFY(!partial->partialError(id));
                QCOMPARE(awaitCloud(database().fetchRecord(id)).recordChangeTag(), item->record->recordChangeTag());
            }
        }
    }

    void operationsAreAwaitedDirectlyWithBracedArguments()
    {
        // Under g++ 12 a braced aggregate inside a co_await expression is destroyed twice:
        // the interface's value types are no aggregates, so this form is safe.
        CloudDatabase db = database();
        const CloudZoneID zone = m_zone;
        // The captures live in the closure and not in the coroutine's frame, so run has to stay a
        // named variable until awaitCloud() has finished the task; with a temporary lambda that is
        // gone earlier, db and zone would dangle. mutable gives the body non-const access to its
        // copy of db.
        auto run = [db, zone]() mutable -> QCoro::Task<QStringList> {
            QStringList texts;
            for (int i = 0; i < 20; ++i) {
                const QString name = QStringLiteral("record-awaited-directly-with-a-long-name-%1").arg(i);
                CloudRecord record(QStringLiteral("KVNote"), {name, zone});
                record.setValue(QStringLiteral("text"), name);
                co_await db.saveRecord(record);
                const CloudRecord fetched = co_await db.fetchRecord({name, {zone.zoneName, zone.ownerName}});
                texts.append(fetched.valueAs<QString>(QStringLiteral("text")).value_or(QString()));
            }
            co_await db.saveSubscription({QStringLiteral("subscription-awaited-directly"), QStringLiteral("KVNote")});
            co_return texts;
        };
        const QStringList texts = awaitCloud(run());
        QCOMPARE(texts.size(), 20);
        QCOMPARE(texts.last(), QStringLiteral("record-awaited-directly-with-a-long-name-19"));
    }

    // Sends one request over two zones. In m_zone the stale b fails and takes a with it; in the
    // other zone x is saved and y deleted, because atomicity ends at the zone.
    void atomicBatchIsAtomicPerZone()
    {
        const CloudZoneID other{QStringLiteral("ChildActivity")};
        awaitCloud(database().saveZone(other));
        const CloudRecord existing = saveNew(QStringLiteral("b"), {});
        awaitCloud(database().saveRecord(existing)); // the copy in hand is now stale
        const CloudRecord a(QStringLiteral("KVNote"), idOf(QStringLiteral("a")));
        const CloudRecord elsewhere(QStringLiteral("KVNote"), {QStringLiteral("x"), other});
        // No record of this name was ever saved, and its deletion is still expected to succeed.
        const CloudRecordID deletion{QStringLiteral("y"), other};

        const CloudModifyResult result = awaitCloud(
            database().modifyRecords({a, elsewhere, existing}, {deletion}, CloudSavePolicy::IfServerRecordUnchanged, true));
        QCOMPARE(result.saveResults.results.size(), 3);
        QCOMPARE(result.saveResults.results[0].recordID, a.recordID()); // in the order of the request
        QCOMPARE(result.saveResults.results[0].error->code(), CloudErrorCode::BatchRequestFailed);
        QCOMPARE(result.saveResults.results[2].error->code(), CloudErrorCode::ServerRecordChanged);
        QVERIFY(result.saveResults.results[1].succeeded());
        QVERIFY(result.deleteResults.results[0].succeeded());
        QCOMPARE(cloudFailure(database().fetchRecord(a.recordID()))->code(), CloudErrorCode::UnknownItem);
        QVERIFY(!cloudFailure(database().fetchRecord(elsewhere.recordID())));
    }

    void requestLimitsFailTheWholeModification_data()
    {
        QTest::addColumn<int>("deletions");
        QTest::addColumn<int>("recordBytes");
        QTest::addColumn<bool>("accepted");
        // 399 deletions and 1 save make exactly 400 items; the next row, with 400 + 1, is one item
        // over and is refused.
        QTest::newRow("400 items") << 399 << 100 << true;
        QTest::newRow("401 items") << 400 << 100 << false;
        QTest::newRow("two large records") << 0 << 700000 << true;
        // The sign is only a switch for the number of records: -700000 means three records with
        // payloads of 700,000 bytes, together 2,100,000 and refused, while 700000 means two, which
        // make 1,400,000 and pass.
        QTest::newRow("three large records") << 0 << -700000 << false;
    }

    // The batch is not atomic and errors of single records stay inside the result, so a failure
    // seen here belongs to the request as a whole.
    void requestLimitsFailTheWholeModification()
    {
        QFETCH(int, deletions);
        QFETCH(int, recordBytes);
        QFETCH(bool, accepted);
        QList<CloudRecord> saves;
        for (int i = 0; i < (recordBytes < 0 ? 3 : recordBytes > 1000 ? 2 : 1); ++i) {
            saves.append(CloudRecord(QStringLiteral("KVNote"), idOf(QStringLiteral("r%1").arg(i))));
            saves.last().setValue(QStringLiteral("payload"), QByteArray(qAbs(recordBytes), 'x'));
        }
        QList<CloudRecordID> ids;
        for (int i = 0; i < deletions; ++i)
            ids.append(idOf(QStringLiteral("gone-%1").arg(i)));
        const auto failure = cloudFailure(database().modifyRecords(saves, ids, CloudSavePolicy::AllKeys, false));
        if (accepted) {
            QVERIFY2(!failure, failure ? failure->what() : "");
            return;
        }
        QCOMPARE(failure->code(), CloudErrorCode::LimitExceeded);
        // A refused request leaves nothing behind, not even its first record, although the batch
        // was not atomic.
        QCOMPARE(cloudFailure(database().fetchRecord(saves[0].recordID()))->code(), CloudErrorCode::UnknownItem);
    }

    void savePolicies_data()
    {
        QTest::addColumn<CloudSavePolicy>("policy");
        QTest::addColumn<int>("errorCode");
        QTest::addColumn<qint64>("expectedA");
        QTest::addColumn<qint64>("expectedB");
        // Server: a = 2 (changed by someone else), b = 1. The stale copy: a = 1, b set to 5.
        QTest::newRow("if unchanged refuses") << CloudSavePolicy::IfServerRecordUnchanged << 14 << qint64(2) << qint64(1);
        QTest::newRow("changed keys merges") << CloudSavePolicy::ChangedKeys << 0 << qint64(2) << qint64(5);
        QTest::newRow("all keys replaces") << CloudSavePolicy::AllKeys << 0 << qint64(1) << qint64(5);
    }

    // Two copies of one save diverge: other stores a = 2 first, then mine arrives with b = 5 and
    // the older tag. Refused, the record stays at a = 2, b = 1; changed keys writes b alone,
    // giving 2 and 5; all keys writes the stale a back as well, giving 1 and 5.
    void savePolicies()
    {
        QFETCH(CloudSavePolicy, policy);
        QFETCH(int, errorCode);
        QFETCH(qint64, expectedA);
        QFETCH(qint64, expectedB);
        const CloudRecord stale = saveNew(QStringLiteral("r"), {{QStringLiteral("a"), qint64(1)}, {QStringLiteral("b"), qint64(1)}});
        CloudRecord other = stale;
        other.setValue(QStringLiteral("a"), qint64(2));
        awaitCloud(database().saveRecord(other));

        CloudRecord mine = stale;
        mine.setValue(QStringLiteral("b"), qint64(5));
        const CloudModifyResult result = awaitCloud(database().modifyRecords({mine}, {}, policy, true));
        // value(0) gives a default item if the list is empty, and the const reference keeps the
        // returned temporary alive to the end of the function.
        const CloudRecordResult &item = result.saveResults.results.value(0);
        QCOMPARE(item.error ? item.error->codeValue() : 0, errorCode);

        const CloudRecord stored = awaitCloud(database().fetchRecord(idOf(QStringLiteral("r"))));
        QCOMPARE(stored.valueAs<qint64>(QStringLiteral("a")), expectedA);
        QCOMPARE(stored.valueAs<qint64>(QStringLiteral("b")), expectedB);
    }

    // The copy fetched with a list of desired keys lacks b. Saving it must not be taken as a
    // deletion of b, so a field that was not fetched has to stay distinct from one removed with
    // removeValue().
    void recordFetchedWithSomeFieldsKeepsTheOthers()
    {
        saveNew(QStringLiteral("r"), {{QStringLiteral("a"), qint64(1)}, {QStringLiteral("b"), qint64(1)}});
        CloudRecord part = awaitCloud(database().fetchRecord(idOf(QStringLiteral("r")), QStringList{QStringLiteral("a")}));
        QCOMPARE(part.allKeys(), QStringList{QStringLiteral("a")});
        part.setValue(QStringLiteral("a"), qint64(3));
        // The partial copy needs its change tag as well: without one this save would end in
        // ServerRecordChanged, like the untagged record in
        // staleChangeTagFailsWithTheServerRecord().
        awaitCloud(database().saveRecord(part));
        const CloudRecord stored = awaitCloud(database().fetchRecord(idOf(QStringLiteral("r"))));
        QCOMPARE(stored.valueAs<qint64>(QStringLiteral("a")), qint64(3));
        QCOMPARE(stored.valueAs<qint64>(QStringLiteral("b")), qint64(1));
    }

    // Uses the same record name in a zone that does not exist: the zone is part of the identity,
    // and its absence gives ZoneNotFound rather than UnknownItem. Fetched together, a missing ID
    // does not spoil the others.
    void missingRecordsAndZonesAreReportedPerId()
    {
        saveNew(QStringLiteral("here"), {});
        QCOMPARE(cloudFailure(database().fetchRecord(idOf(QStringLiteral("absent"))))->code(), CloudErrorCode::UnknownItem);
        const CloudRecordID elsewhere{QStringLiteral("here"), CloudZoneID{QStringLiteral("NeverMade")}};
        QCOMPARE(cloudFailure(database().fetchRecord(elsewhere))->code(), CloudErrorCode::ZoneNotFound);

        // An empty key list asks for no fields at all, while leaving the argument out, as other
        // tests do, returns every field.
        const CloudRecordResults results = awaitCloud(
            database().fetchRecords({idOf(QStringLiteral("here")), idOf(QStringLiteral("absent")), elsewhere},
                                    QStringList{}));
        QVERIFY(results.find(idOf(QStringLiteral("here")))->succeeded());
        QVERIFY(results.find(idOf(QStringLiteral("here")))->record->values().isEmpty()); // no desired keys
        QCOMPARE(results.find(idOf(QStringLiteral("absent")))->error->code(), CloudErrorCode::UnknownItem);
        QCOMPARE(results.find(elsewhere)->error->code(), CloudErrorCode::ZoneNotFound);
    }

    void oversizedRecordIsRefused_data()
    {
        // Bytes added to the largest payload that still fits, so 0 hits the limit exactly and 1 is
        // the smallest excess.
        QTest::addColumn<int>("overLimit");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("at the limit") << 0 << true;
        QTest::newRow("one byte over") << 1 << false;
        // The callers' own 350,000-byte rule for inline payloads is not the service's.
        QTest::newRow("well under") << -600000 << true;
    }

    void oversizedRecordIsRefused()
    {
        QFETCH(int, overLimit);
        QFETCH(bool, accepted);
        CloudRecord record(QStringLiteral("KVNote"), idOf(QStringLiteral("big")));
        record.setValue(QStringLiteral("familyID"), QStringLiteral("0C6F1C1E-2D7A-4E0B-8F42-6A1B2C3D4E5F"));
        // The empty payload is set first so that the measured size already includes whatever the
        // key itself adds. If the record then measured 60 bytes, the row "one byte over" would use
        // a payload of maximumRecordBytes - 60 + 1 bytes.
        record.setValue(QStringLiteral("payload"), QByteArray());
        const int size = int(CloudStore::maximumRecordBytes - record.inlineByteCount()) + overLimit;
        record.setValue(QStringLiteral("payload"), QByteArray(size, 'x'));
        CloudRecord small(QStringLiteral("KVNote"), idOf(QStringLiteral("small")));
        const CloudModifyResult result =
            awaitCloud(database().modifyRecords({record, small}, {}, CloudSavePolicy::AllKeys, false));
        QVERIFY(result.saveResults.find(small.recordID())->succeeded()); // only the large record fails
        const auto failure = result.saveResults.find(record.recordID())->error;
        if (accepted) {
            QVERIFY(!failure);
            QCOMPARE(awaitCloud(database().fetchRecord(record.recordID())).valueAs<QByteArray>(QStringLiteral("payload"))->size(), size);
        } else {
            QVERIFY(failure);
            QCOMPARE(failure->code(), CloudErrorCode::LimitExceeded);
            QCOMPARE(cloudFailure(database().fetchRecord(record.recordID()))->code(), CloudErrorCode::UnknownItem);
        }
    }

    // Follows one asset through its life: the save copies the file into the assets folder, a fetch
    // returns the path of that copy, and a save without the asset deletes it. A fetched path is
    // therefore good only while the record still holds the asset.
    void assetsAreCopiedInAndHandedBackInsideTheFolder()
    {
        QTemporaryDir outside;
        const QString source = QDir(outside.path()).filePath(QStringLiteral("payload.json"));
        QFile file(source);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("{\"large\":true}");
        file.close();

        CloudRecord record(QStringLiteral("KVNote"), idOf(QStringLiteral("large")));
        record.setValue(QStringLiteral("largePayload"), CloudAsset{source});
        awaitCloud(database().saveRecord(record));
        QVERIFY(QFile::remove(source)); // the caller may delete its file at once

        const CloudRecord fetched = awaitCloud(database().fetchRecord(record.recordID()));
        const QString stored = fetched.valueAs<CloudAsset>(QStringLiteral("largePayload"))->filePath;
        const QString assets = QDir(m_cloud.path()).filePath(QStringLiteral("assets"));
        QCOMPARE(QFileInfo(stored).absolutePath(), QFileInfo(assets).absoluteFilePath());
        QFile copy(stored);
        QVERIFY(copy.open(QIODevice::ReadOnly));
        QCOMPARE(copy.readAll(), QByteArray("{\"large\":true}"));

        // Replacing the asset by an inline value releases the stored copy.
        CloudRecord small = fetched;
        // Both steps are needed: setting payload alone would leave largePayload, and with it the
        // stored file, in the record.
        small.removeValue(QStringLiteral("largePayload"));
        small.setValue(QStringLiteral("payload"), QByteArray("{}"));
        awaitCloud(database().saveRecord(small));
        QVERIFY(!QFile::exists(stored));

        // A missing source file fails that record alone.
        CloudRecord broken(QStringLiteral("KVNote"), idOf(QStringLiteral("broken")));
        broken.setValue(QStringLiteral("largePayload"), CloudAsset{source});
        QCOMPARE(cloudFailure(database().saveRecord(broken))->code(), CloudErrorCode::AssetFileNotFound);
    }

    void namesAreOnlyData_data()
    {
        QTest::addColumn<QString>("zoneName");
        QTest::addColumn<QString>("recordName");
        QTest::addColumn<QString>("fieldName");
        // A single quote ends an SQL string and a double quote a quoted identifier, so names
        // pasted into a statement would change its meaning.
        QTest::newRow("sql") << QStringLiteral("Z'; DROP TABLE zones; --") << QStringLiteral("r' OR '1'='1")
                             << QStringLiteral("f\"); DELETE FROM records; --");
        // Used as file paths, these names would climb out of the cloud folder or point at an
        // absolute path.
        QTest::newRow("paths") << QStringLiteral("../../escape") << QStringLiteral("/etc/passwd")
                               << QStringLiteral("../assets/x");
        QTest::newRow("unicode") << QStringLiteral("家长控制区") << QStringLiteral("記録 名") << QStringLiteral("é");
    }

    void namesAreOnlyData()
    {
        QFETCH(QString, zoneName);
        QFETCH(QString, recordName);
        QFETCH(QString, fieldName);
        const CloudZoneID zone{zoneName};
        awaitCloud(database().saveZone(zone));
        CloudRecord record(QStringLiteral("KVNote"), {recordName, zone});
        record.setValue(fieldName, QStringLiteral("value"));
        awaitCloud(database().saveRecord(record));

        const CloudRecord fetched = awaitCloud(database().fetchRecord({recordName, zone}));
        QCOMPARE(fetched.recordID().recordName, recordName);
        QCOMPARE(fetched.valueAs<QString>(fieldName), QStringLiteral("value"));
        QVERIFY(awaitCloud(database().fetchAllZones()).contains(zone));
        // The other zone and its record are untouched, and no file appeared outside the folder.
        QVERIFY(awaitCloud(database().fetchAllZones()).contains(m_zone));
        // Sorting by name fixes the order for the comparison. SQLite keeps the -shm and -wal files
        // beside an open database in WAL mode, so the listing has to be taken while the container
        // is still open.
        const QStringList entries = QDir(m_cloud.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot, QDir::Name);
        QCOMPARE(entries, (QStringList{QStringLiteral("assets"), QStringLiteral("cloud.sqlite"), QStringLiteral("cloud.sqlite-shm"),
                                       QStringLiteral("cloud.sqlite-wal"), QStringLiteral("push-signal")}));
        QVERIFY(QDir(QDir(m_cloud.path()).filePath(QStringLiteral("assets"))).isEmpty());
        QVERIFY(!QFileInfo::exists(QDir(m_cloud.path()).filePath(QStringLiteral("../../escape"))));
    }
};

KIVORA_REGISTER_TEST(CloudRecordsTest)
#include "CloudRecordsTest.moc"
