// The computer's study-file sync pass against a real cloud folder: the creator shares a
// child's library and publishes; the pass takes the access, lists, downloads what is small,
// leaves what is large to the upload, reports receipts, and deletes what left; lost access,
// a closed retry window and the scope of a binding.
#include "KivoraCore/Files/MacFiles.h"
#include "KivoraCore/Foundation/JsonSerialization.h"
#include "KivoraCore/Foundation/KivoraError.h"
#include "KivoraCore/Foundation/UuidText.h"
#include "KivoraCore/Household/DeviceZones.h"
#include "KivoraPlatform/Cloud/CloudError.h"
#include "KivoraPlatform/Cloud/CloudFaults.h"
#include "KivoraPlatform/Crypto/Crypto.h"
#include "tests/KivoraCore/FamilyCloud/FileLibraryFamily.h"
#include "tests/KivoraCore/Household/HouseholdSamples.h"
#include "tests/support/TestRegistry.h"

#include <QFile>
#include <QFileInfo>
#include <QHostAddress>
#include <QJsonArray>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>

using namespace kivora;
using namespace kivora::test;

namespace {

/// The computer's service over the family's cloud, its receiver on 127.0.0.1 only.
struct SyncedComputer {
    QTemporaryDir library;
    /// The profiles stored here.
    QList<ChildProfile> stored;
    /// The port the receiver last reported.
    quint16 port = 0;
    // Must stay the last member: services() reads the library's path while this one is being
    // initialised, and its callbacks use `stored` and `port`. Being last it is also destroyed
    // first, while the folder and the lists still exist.
    MacFiles files{services()};

    MacFiles::Services services()
    {
        MacFiles::Services made;
        made.libraryRoot = library.path();
        made.loopbackReady = [this](quint16 listening) { port = listening; };
        // The list is read when the service asks for it, so a test can fill `stored` after
        // construction as long as it does so before the pass.
        made.storedProfiles = [this]() -> std::optional<QList<ChildProfile>> { return stored; };
        return made;
    }

    // Starts a sync and turns the event loop until the service is idle again, for 20 seconds at
    // most. On a timeout the macro leaves this helper with the failure recorded, and the calling
    // test goes on.
    void pass(const MacActivityBinding &binding, FamilyPairing &service)
    {
        files.sync(binding, service);
        QTRY_VERIFY_WITH_TIMEOUT(!files.running(), 20000);
    }
};

} // namespace

class MacFilesSyncTest : public QObject {
    Q_OBJECT

private slots:
    void aPassBringsTheShelfInLineAndReportsWhatItHolds()
    {
        FileLibraryFamily home;
        // The access has to be there before the computer's pass, which takes the recipient from
        // it. The value returned here is the parents' side of the same access and is compared with
        // the computer's below.
        const FileRecipient parentSide = awaitCloud(home.parent->updateFileLibraryAccess(home.household, home.childID));
        QTemporaryDir phone;
        // The text is 6 bytes in UTF-8, so the file has 3000 bytes, which is small enough to
        // travel with its record.
        const QString path = writeLibraryFile(phone.path(), QByteArray("讲义").repeated(500));
        const StudyFile small = StudyFile::fromContents(path, QStringLiteral("讲义.txt"), QStringLiteral("public.plain-text"), {});
        awaitCloud(home.parent->publishFile(small, path, parentSide));
        // A large file's record carries no original: it comes through the upload.
        const StudyFile large{QUuid::createUuid(), QStringLiteral("课程.mp4"), QStringLiteral("public.mpeg-4"),
                              StudyFile::lanThreshold, Crypto::randomBytes(32), Date(900.0), {}};
        const CloudZoneID zone = FamilyPairing::fileZone(home.family, home.childID, home.household.zone.ownerName);
        CloudRecord record(QStringLiteral("KVStudyFile"), CloudRecordID(uuidText(large.id), zone));
        // The record is saved by hand, with the file's description and no bytes. The size is
        // exactly lanThreshold, so the missing folder below also shows that the threshold itself
        // counts as large.
        setRecordPayload(record, large.toJson());
        awaitCloud(home.parent->saveRecord(record));

        SyncedComputer computer;
        computer.pass(home.binding(), *home.mac);
        MacFiles &files = computer.files;
        QCOMPARE(files.problemText(), QString());
        QCOMPARE(files.recipients().value(home.childID).secret, parentSide.secret);
        QVERIFY(files.listener());
        const FileIndex index = files.indices().value(home.childID);
        // Both files are listed, although the bytes of one of them are still to come.
        QCOMPARE(index.items.size(), 2);
        const FileShelf shelf(computer.library.path(), home.family, home.childID);
        QVERIFY(QFileInfo::exists(shelf.originalURL(small)));
        QVERIFY(!QFileInfo::exists(shelf.folder(large.id)));
        // One pass over two listed files leaves the revision at 1; the repeated pass below, which
        // finds nothing new, has to leave it there.
        QCOMPARE(files.revision(), 1);
        // A receipt stands for a file held here, so the large one is listed in the index but not
        // among the receipts.
        QCOMPARE(awaitCloud(home.parent->fileReceipts(parentSide)), QSet<QUuid>{small.id});

        // The same binding again: same scope, the same receiver, nothing downloaded twice.
        FileLANReceiver *receiver = files.listener();
        const QString scope = files.scope();
        computer.pass(home.binding(), *home.mac);
        QCOMPARE(files.scope(), scope);
        // The pointers are compared, so this fails if the second pass replaced the receiver with a
        // new one, even one that works as well.
        QCOMPARE(files.listener(), receiver);
        QCOMPARE(files.revision(), 1);

        // The parents remove the file: its folder goes and the receipts no longer list it.
        awaitCloud(home.parent->updateStudyFile(small.id, std::nullopt, parentSide));
        computer.pass(home.binding(), *home.mac);
        QVERIFY(!QFileInfo::exists(shelf.folder(small.id)));
        // The index remembers the id as removed and does not merely forget the file.
        QVERIFY(files.indices().value(home.childID).removed.contains(small.id));
        QVERIFY(awaitCloud(home.parent->fileReceipts(parentSide)).isEmpty());
    }

    void aRecordThatCannotBeReadIsLeftOutAndReportedOnce_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QJsonValue>("value");
        // Empty: the file's JSON with `key` changed; "-": no payload at all; else these bytes.
        QTest::addColumn<QByteArray>("payload");
        // The start of the reason the problem line gives, where it is this reader's own.
        QTest::addColumn<QString>("reason");
        // The name has 304 characters with its ending. Where the reason column is empty, the test
        // checks the fixed start of the problem line and no more.
        QTest::newRow("name beyond the bound") << "name" << QJsonValue(QString(300, u'名') + ".pdf") << QByteArray() << "";
        QTest::newRow("payload not JSON") << "" << QJsonValue() << QByteArray("{\"id\":") << "";
        // An undefined value takes the key out of the JSON, which is different from storing a null
        // under it.
        QTest::newRow("no digest") << "digest" << QJsonValue(QJsonValue::Undefined) << QByteArray() << "";
        QTest::newRow("date as text") << "added" << QJsonValue("昨天") << QByteArray() << "";
        QTest::newRow("no payload") << "" << QJsonValue() << QByteArray("-") << "家庭记录不完整。";
        // The JSON itself is well formed here; it is refused because its id differs from the name
        // of the record that carries it.
        QTest::newRow("another id") << "id" << QJsonValue(uuidText(QUuid::createUuid())) << QByteArray() << "文件目录标识不匹配。";
    }

    // Puts one unreadable record among good changes and checks three things: the good changes all
    // arrive, the problem line names one skipped record, and the pass after that is quiet.
    void aRecordThatCannotBeReadIsLeftOutAndReportedOnce()
    {
        QFETCH(QString, key);
        QFETCH(QJsonValue, value);
        QFETCH(QByteArray, payload);
        QFETCH(QString, reason);
        FileLibraryFamily home;
        const FileRecipient parentSide = awaitCloud(home.parent->updateFileLibraryAccess(home.household, home.childID));
        const CloudZoneID zone = FamilyPairing::fileZone(home.family, home.childID, home.household.zone.ownerName);
        // Saves a record of threshold size without any bytes, so the listing changes while there
        // is nothing to download.
        const auto publishLarge = [&](const QString &name) {
            const StudyFile file{QUuid::createUuid(), name, QStringLiteral("public.mpeg-4"), StudyFile::lanThreshold,
                                 Crypto::randomBytes(32), Date(900.0), {}};
            CloudRecord record(QStringLiteral("KVStudyFile"), CloudRecordID(uuidText(file.id), zone));
            setRecordPayload(record, file.toJson());
            awaitCloud(home.parent->saveRecord(record));
            return file;
        };
        // This file has to be in the computer's index before the mixed listing, or its later
        // removal would show nothing.
        const StudyFile leaving = publishLarge(QStringLiteral("旧课程.mp4"));
        SyncedComputer computer;
        computer.pass(home.binding(), *home.mac);
        QVERIFY(computer.files.indices().value(home.childID).items.contains(leaving.id));

        // A good file, the bad record, another good file and a removal, all in one listing.
        QTemporaryDir phone;
        const QString path = writeLibraryFile(phone.path(), QByteArray("讲义").repeated(500));
        const StudyFile before = StudyFile::fromContents(path, QStringLiteral("讲义.txt"), QStringLiteral("public.plain-text"), {});
        awaitCloud(home.parent->publishFile(before, path, parentSide));
        // Made from the same readable file as `before`, so what the row changes is the one thing
        // wrong with the record.
        const StudyFile bad = StudyFile::fromContents(path, QStringLiteral("坏的.txt"), QStringLiteral("public.plain-text"), {});
        CloudRecord record(QStringLiteral("KVStudyFile"), CloudRecordID(uuidText(bad.id), zone));
        QJsonObject json = bad.toJson().toObject();
        // A row with an empty key leaves the JSON as it is; its fault is then in the payload
        // column.
        if (value.isUndefined())
            json.remove(key);
        else if (!key.isEmpty())
            json.insert(key, value);
        // For "-" the field is left unset. With an empty column the changed JSON is stored, and
        // otherwise the row's bytes are stored as they are.
        if (payload != "-")
            record.setValue(QStringLiteral("payload"), payload.isEmpty() ? Json::serialize(json) : payload);
        awaitCloud(home.parent->saveRecord(record));
        // Saved after the bad record, together with the removal below, so a reader that gave up at
        // the bad one would miss both.
        const StudyFile after = publishLarge(QStringLiteral("新课程.mp4"));
        awaitCloud(home.parent->updateStudyFile(leaving.id, std::nullopt, parentSide));

        // Has to be set before the pass. It also demands the warning: QTest fails the test if no
        // such message comes.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("A zone record was skipped: " + uuidText(bad.id)));
        computer.pass(home.binding(), *home.mac);
        const FileIndex index = computer.files.indices().value(home.childID);
        // The two are `before` and `after`: the bad record was left out and the leaving file is
        // gone.
        QCOMPARE(index.items.keys().size(), 2);
        QCOMPARE(index.items.value(before.id), before);
        QCOMPARE(index.items.value(after.id), after);
        QVERIFY(index.removed.contains(leaving.id));
        const FileShelf shelf(computer.library.path(), home.family, home.childID);
        QVERIFY(QFileInfo::exists(shelf.originalURL(before)));
        const QString line = computer.files.problemText();
        QVERIFY2(line.startsWith(QStringLiteral("有一条学习文件无法读取，已跳过：") + reason), qPrintable(line));
        // A single line means that one problem was reported, not one for each change in the
        // listing.
        QVERIFY2(!line.contains(u'\n'), qPrintable(line));

        // The cursor moved past it: the next listing does not read it, the next pass is quiet.
        QVERIFY(awaitCloud(home.mac->fetchFileChanges(computer.files.recipients().value(home.childID), index)).skipped.isEmpty());
        // The bad record is still in the zone, so an empty problem text shows that it is not
        // reported a second time.
        computer.pass(home.binding(), *home.mac);
        QCOMPARE(computer.files.problemText(), QString());
        QCOMPARE(computer.files.indices().value(home.childID).items.size(), 2);
    }

    void anUnreadableAssignmentKeepsTheChildsLibraryAndReceiver_data()
    {
        QTest::addColumn<QString>("record");
        // Whether this computer holds the child's profile, linked to the family.
        QTest::addColumn<bool>("profileHere");
        QTest::newRow("a newer parents' app") << "newer" << true;
        QTest::newRow("not JSON") << "bytes" << true;
        QTest::newRow("no payload") << "empty" << true;
        QTest::newRow("name beyond its bound") << "long name" << true;
        // Uses the same bad bytes as the second row, so the missing profile is the only difference
        // and must account for the different outcome.
        QTest::newRow("a child never on this computer") << "bytes" << false;
    }

    // The computer's copy of the child's assignment does not decode: the child keeps what it
    // had here, its library, the files the parents publish and the receiver, under the skipped
    // line, until the parents' side writes the record again.
    void anUnreadableAssignmentKeepsTheChildsLibraryAndReceiver()
    {
        QFETCH(QString, record);
        QFETCH(bool, profileHere);
        FileLibraryFamily home;
        const FileRecipient parentSide = awaitCloud(home.parent->updateFileLibraryAccess(home.household, home.childID));
        QTemporaryDir phone;
        const QString path = writeLibraryFile(phone.path(), QByteArray("讲义").repeated(500));
        const StudyFile published =
            StudyFile::fromContents(path, QStringLiteral("讲义.txt"), QStringLiteral("public.plain-text"), {});
        awaitCloud(home.parent->publishFile(published, path, parentSide));

        // The control zone as the computer names it, with the parents' account as its owner.
        // `ownControl` below is the same zone in the owner's own naming.
        const CloudZoneID control = DeviceZones::control(home.device, home.parent.account);
        const QString name = uuidText(home.childID);
        HouseholdChild child = home.binding().assignments.first().child;
        child.name = QStringLiteral("小明");
        child.revision = 1;
        QJsonObject json = child.toJson().toObject();
        // Two rows spoil the JSON and leave this map empty; the other two put raw bytes for the
        // payload in it.
        QMap<QString, CloudValue> fields;
        if (record == "newer")
            json.insert("commands", QJsonArray{testing::newerAppCommandJson()});
        if (record == "long name")
            json.insert("name", QString(300, u'名'));
        else if (record == "bytes")
            fields.insert("payload", CloudValue(QByteArray("{\"id\": ")));
        else if (record == "empty")
            fields.insert("payload", CloudValue(QByteArray()));
        const CloudZoneID ownControl =
            DeviceZones::control(home.device, QString::fromLatin1(CloudZoneID::currentUserDefaultName));
        // The saved record is kept so that the repair further down can write a good payload into
        // it and save it again.
        CloudRecord bad = HouseholdCloud::saveRecord(home.parent, "KVAssignedChild", name, ownControl, json, fields);
        const PairedMacEndpoint endpoint{home.family, home.device, home.binding().zone};
        // Builds the binding from the records the computer can list at that moment. It is called
        // again after each change, because an earlier binding does not follow the cloud.
        const auto listed = [&] {
            const QList<CloudRecord> records = awaitCloud(home.mac->records(QStringLiteral("KVAssignedChild"), control));
            return *FamilyPairing::listedAssignments(endpoint, records, std::nullopt, [] { return std::nullopt; });
        };
        const MacActivityBinding binding = listed();
        // The child is still named, through its unreadable record, which is what lets the pass
        // keep its library.
        QCOMPARE(binding.unreadableChildren(), QList<QUuid>{home.childID});

        SyncedComputer computer;
        if (profileHere) {
            // The profile ties the child to this family at generation 2, the generation the
            // fixture stored. It is what the pass can still go by while the assignment does not
            // read; the last row leaves it out.
            ChildProfile profile = ChildProfile::make(QUuid::createUuid(), QStringLiteral("小明"));
            profile.family = home.family;
            profile.child = home.childID;
            profile.generation = 2;
            computer.stored = {profile};
        }
        computer.pass(binding, *home.mac);
        const QString line = computer.files.problemText();
        QVERIFY2(line.startsWith(QStringLiteral("有一条设备分配无法读取，已跳过：")), qPrintable(line));
        QVERIFY2(!line.contains(u'\n'), qPrintable(line));
        // Without a profile the child gets neither a recipient nor a receiver, so the rest of the
        // test does not apply.
        if (!profileHere) {
            QVERIFY(computer.files.recipients().isEmpty());
            QVERIFY(!computer.files.listener());
            return;
        }
        QCOMPARE(computer.files.recipients().value(home.childID).secret, parentSide.secret);
        QVERIFY(computer.files.indices().value(home.childID).items.contains(published.id));
        QTcpSocket upload;
        // A real connection shows that the receiver listens on the port it reported. The port
        // stays 0 if it reported none, hence the check for that as well.
        upload.connectToHost(QHostAddress::LocalHost, computer.port);
        QVERIFY(computer.port != 0 && upload.waitForConnected(5000));

        // Published later, still listed; the line stays while the record does not read.
        const StudyFile later =
            StudyFile::fromContents(path, QStringLiteral("练习.txt"), QStringLiteral("public.plain-text"), {});
        awaitCloud(home.parent->publishFile(later, path, parentSide));
        computer.pass(listed(), *home.mac);
        QVERIFY(computer.files.indices().value(home.childID).items.contains(later.id));
        QCOMPARE(computer.files.problemText(), line);

        // The parents' side writes the record again: the line goes, the library stays.
        setRecordPayload(bad, child.toJson());
        awaitCloud(home.parent->saveRecord(bad));
        const MacActivityBinding repaired = listed();
        QVERIFY(repaired.unreadable.isEmpty());
        computer.pass(repaired, *home.mac);
        QCOMPARE(computer.files.problemText(), QString());
        // The two are the file published before the first pass and the one published while the
        // assignment was unreadable.
        QCOMPARE(computer.files.indices().value(home.childID).items.size(), 2);
    }

    void aChildWhoseAccessNamesAnotherGenerationIsDropped()
    {
        FileLibraryFamily home;
        awaitCloud(home.parent->updateFileLibraryAccess(home.household, home.childID));
        SyncedComputer computer;
        computer.pass(home.binding(), *home.mac);
        QVERIFY(computer.files.recipients().contains(home.childID));

        // The access was written for the stored generation 2, so a binding that says 3 does not
        // fit it and the child is dropped.
        computer.pass(home.binding(3), *home.mac);
        QCOMPARE(computer.files.problemText(), QStringLiteral("文件库的电脑绑定已变化。"));
        QVERIFY(!computer.files.recipients().contains(home.childID));
        // value() gives an empty index for an unknown child, so this holds whether the entry was
        // emptied or taken out.
        QVERIFY(computer.files.indices().value(home.childID).items.isEmpty());
        // A pass without failures clears the problem.
        computer.pass(home.binding(), *home.mac);
        QCOMPARE(computer.files.problemText(), QString());
    }

    void aRetryAfterDelayHoldsTheNextPass()
    {
        FileLibraryFamily home;
        awaitCloud(home.parent->updateFileLibraryAccess(home.household, home.childID));
        SyncedComputer computer;
        // One listing of zone changes fails and asks for a wait of 30 seconds. That is longer than
        // the test runs, so the window is still closed at the next sync.
        CloudFaults(home.cloud.folder()).failNext(CloudOperation::ZoneChanges, CloudErrorCode::RequestRateLimited, 1, 30.0);
        computer.pass(home.binding(), *home.mac);
        QVERIFY(!computer.files.problemText().isEmpty());
        QVERIFY(computer.files.retry().isWaiting());
        // The recipient read before the failure stays.
        QVERIFY(computer.files.recipients().contains(home.childID));

        QSignalSpy started(&computer.files, &MacFiles::runningChanged);
        computer.files.sync(home.binding(), *home.mac);
        // The service reports each start through runningChanged, so no signal means that the call
        // returned without beginning a pass.
        QCOMPARE(started.count(), 0);
        // A new generation is a new scope: the reset opens the window and a pass starts at once.
        computer.files.sync(home.binding(3), *home.mac);
        // The pass may still be running or may already have ended; either way the spy or the flag
        // shows that it began.
        QVERIFY(computer.files.running() || started.count() > 0);
        QTRY_VERIFY_WITH_TIMEOUT(!computer.files.running(), 20000);
    }

    void theScopeNamesTheChildrenServedHere_data()
    {
        QTest::addColumn<bool>("otherDevice");
        QTest::addColumn<bool>("handedOver");
        QTest::addColumn<bool>("served");
        QTest::newRow("on this computer") << false << false << true;
        QTest::newRow("on another computer") << true << false << false;
        // The child is still on this device, but a destination is set, and that alone ends the
        // service here.
        QTest::newRow("being handed over") << false << true << false;
    }

    // Needs no cloud: the binding is put together by hand, with a second child that is served in
    // each row as the control.
    void theScopeNamesTheChildrenServedHere()
    {
        QFETCH(bool, otherDevice);
        QFETCH(bool, handedOver);
        QFETCH(bool, served);
        const QUuid family = QUuid::createUuid();
        const QUuid installation = QUuid::createUuid();
        HouseholdChild first;
        first.id = QUuid::createUuid();
        first.device = otherDevice ? QUuid::createUuid() : installation;
        first.generation = 4;
        if (handedOver)
            first.destination = QUuid::createUuid();
        HouseholdChild second;
        second.id = QUuid::createUuid();
        second.device = installation;
        second.generation = 1;
        const MacAssignment a{family, first, std::nullopt, false, {}};
        const MacAssignment b{family, second, std::nullopt, false, {}};
        const MacActivityBinding binding{family, installation, {}, {a, b}, {}};
        QCOMPARE(MacFiles::isServedHere(a, binding), served);
        QVERIFY(MacFiles::isServedHere(b, binding));

        // The scope is the family, the installation and then one "<child>.<generation>" for each
        // child, joined by slashes. Here the second child ends in ".1" and the first, when served,
        // in ".4".
        QStringList children{uuidText(second.id) + ".1"};
        if (served)
            children.append(uuidText(first.id) + ".4");
        // The ids are random, so the expected list has to be sorted as well; otherwise the
        // comparison would depend on chance.
        children.sort();
        const QString expected = (QStringList{uuidText(family), uuidText(installation)} + children)
                                     .join(QLatin1Char('/'));
        QList<MacAssignment> kept;
        for (const MacAssignment &assignment : binding.assignments) {
            if (MacFiles::isServedHere(assignment, binding))
                kept.append(assignment);
        }
        QCOMPARE(MacFiles::scopeOf(binding, kept), expected);
        // The binding's order of its children does not matter.
        std::reverse(kept.begin(), kept.end());
        QCOMPARE(MacFiles::scopeOf(binding, kept), expected);
    }

    void lostAccessIsInactiveBindingOrTheFourCloudCodes()
    {
        const auto cloud = [](CloudErrorCode code) { return std::make_exception_ptr(CloudError(code, QStringLiteral("x"))); };
        QVERIFY(MacFiles::isLostAccess(std::make_exception_ptr(InactiveDeviceBinding(QStringLiteral("x")))));
        // With these codes the account no longer reaches the zone, which is different from a cloud
        // that does not answer.
        for (const CloudErrorCode code : {CloudErrorCode::PermissionFailure, CloudErrorCode::NotAuthenticated,
                                          CloudErrorCode::UserDeletedZone, CloudErrorCode::ZoneNotFound})
            QVERIFY(MacFiles::isLostAccess(cloud(code)));
        // A network failure says nothing about the access, so it must not be taken for a loss.
        QVERIFY(!MacFiles::isLostAccess(cloud(CloudErrorCode::NetworkFailure)));
        // A plain pairing failure does not count either; of the two, the inactive binding is the
        // one that means lost access.
        QVERIFY(!MacFiles::isLostAccess(std::make_exception_ptr(PairingFailure(QStringLiteral("x")))));
    }
};

// The class with Q_OBJECT is declared in this .cpp file, so its moc output has to be included here
// for the test to link.
KIVORA_REGISTER_TEST(MacFilesSyncTest)
#include "MacFilesSyncTest.moc"
