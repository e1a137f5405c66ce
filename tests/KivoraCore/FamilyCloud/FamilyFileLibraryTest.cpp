// A child's study-file library on a real cloud folder with separate accounts: the creator
// shares it, the child's computer joins through its control zone, lists, downloads and
// reports what it holds, the creator publishes, retags and removes files and changes who
// may read; a zone of 1,000 records is listed in pages.
#include "KivoraCore/FamilyCloud/FamilyPairing.h"
#include "KivoraCore/FamilyCloud/RecordPayload.h"
#include "KivoraCore/Foundation/KivoraError.h"
#include "KivoraCore/Foundation/UuidText.h"
#include "KivoraCore/Household/DeviceZones.h"
#include "KivoraCore/Household/InactiveDeviceBinding.h"
#include "KivoraPlatform/Cloud/CloudError.h"
#include "KivoraPlatform/Crypto/Crypto.h"
#include "tests/KivoraCore/FamilyCloud/FileLibraryFamily.h"
#include "tests/support/TestRegistry.h"

#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

using namespace kivora;
using namespace kivora::test;

namespace {

// Gives an empty text when the call succeeds. Exceptions other than these two pass through and
// fail the test.
template <class Call>
QString librarySentenceOf(Call &&call)
{
    try {
        call();
    } catch (const KivoraError &failure) {
        return failure.message();
    } catch (const CloudError &failure) {
        return QString::fromUtf8(failure.what());
    }
    return {};
}

} // namespace

// There is no init(): each test builds its own FileLibraryFamily, so no records carry over from
// one to the next.
class FamilyFileLibraryTest : public QObject {
    Q_OBJECT

private slots:
    void theComputerReadsWhatTheCreatorShares()
    {
        FileLibraryFamily home;
        // Before the creator's first updateFileLibraryAccess there is nothing to join, and the
        // computer is told to wait.
        QCOMPARE(librarySentenceOf([&] { home.macRecipient(); }), QStringLiteral("正在等待家庭创建者同步文件库邀请。"));

        const FileRecipient written = awaitCloud(home.parent->updateFileLibraryAccess(home.household, home.childID));
        QCOMPARE(written.device, std::optional<QUuid>(home.device));
        QCOMPARE(written.secret.size(), 32);
        // The generation follows the child's saved entry: 2 here, and 3 after the hand-over below.
        QCOMPARE(written.generation, 2);
        QCOMPARE(written.owner, home.household.zone.ownerName);
        const QString tag = home.accessRecord()->recordChangeTag();
        // Nothing changed: nothing is written and the key stays.
        QCOMPARE(awaitCloud(home.parent->updateFileLibraryAccess(home.household, home.childID)), written);
        // A save gives a record a new change tag, so an equal tag proves that the second call
        // wrote nothing.
        QCOMPARE(home.accessRecord()->recordChangeTag(), tag);

        const FileRecipient received = home.macRecipient();
        QCOMPARE(received.secret, written.secret);
        // The creator's side names itself by the household zone's owner name, but the computer
        // sees the creator's account name. The two recipients therefore differ in `owner`.
        QCOMPARE(received.owner, home.parent.account);
        QCOMPARE(received.device, written.device);
        // The computer expects generation 3 while the shared access still says 2, so it must not
        // go on with it.
        QCOMPARE(inactiveBindingOf([&] { home.macRecipient(3); }), QStringLiteral("文件库的电脑绑定已变化。"));

        // Only the name changed: the record is rewritten with the old key.
        home.saveChild(2, std::nullopt, QStringLiteral("小明明"));
        const FileRecipient renamed = awaitCloud(home.parent->updateFileLibraryAccess(home.household, home.childID));
        // A new name is no reason for a new key, and a renewal here would needlessly replace the
        // one the computer holds.
        QCOMPARE(renamed.secret, written.secret);
        QCOMPARE(renamed.name, QStringLiteral("小明明"));
        QVERIFY(home.accessRecord()->recordChangeTag() != tag);

        // A hand-over: the computer leaves the recipient and the key is renewed.
        home.saveChild(3, QUuid::createUuid());
        const FileRecipient handedOver = awaitCloud(home.parent->updateFileLibraryAccess(home.household, home.childID));
        QVERIFY(!handedOver.device);
        // The computer already holds the old key, so dropping it from the recipient without a
        // renewal would leave it with a key still in use.
        QVERIFY(handedOver.secret != written.secret);
        // The computer is no longer let into the zone.
        QVERIFY(!librarySentenceOf([&] { home.macRecipient(3); }).isEmpty());
    }

    void filesTravelAndChange()
    {
        FileLibraryFamily home;
        const FileRecipient parentSide = awaitCloud(home.parent->updateFileLibraryAccess(home.household, home.childID));
        const FileRecipient macSide = home.macRecipient();
        QTemporaryDir phone;
        // Seven characters of three UTF-8 bytes each, 1,000 times: 21,000 bytes.
        const QByteArray bytes = QByteArray("第一课的讲义。").repeated(1000);
        const QString path = writeLibraryFile(phone.path(), bytes);
        const StudyFile file = StudyFile::fromContents(path, QStringLiteral("讲义.txt"), QStringLiteral("public.plain-text"),
                                                       {QStringLiteral("语文")});
        awaitCloud(home.parent->publishFile(file, path, parentSide));
        // Publishing the same id again writes nothing.
        awaitCloud(home.parent->publishFile(file, path, parentSide));

        // An empty index lists from the beginning. The returned one carries a cursor, and passing
        // it back below asks just for what changed since.
        FileIndex index = awaitCloud(home.mac->fetchFileChanges(macSide, FileIndex())).index;
        QCOMPARE(index.items.value(file.id), file);
        QVERIFY(index.cursor);
        const FileShelf shelf(home.shelves.path(), home.family, home.childID);
        // Uses the entry as the computer listed it, not the parent's `file`, so what was published
        // has to be enough to fetch and restore the original.
        awaitCloud(home.mac->downloadOriginal(index.items.value(file.id), macSide, shelf));
        QFile original(shelf.originalURL(file));
        QVERIFY(original.open(QIODevice::ReadOnly));
        QCOMPARE(original.readAll(), bytes);

        awaitCloud(home.mac->saveFileReceipts({file.id}, macSide));
        QCOMPARE(awaitCloud(home.parent->fileReceipts(parentSide)), QSet<QUuid>{file.id});
        // The receipts were saved under generation 2. Asked for generation 1 they must not show,
        // or an earlier binding would seem to hold the file.
        FileRecipient older = parentSide;
        older.generation = 1;
        QVERIFY(awaitCloud(home.parent->fileReceipts(older)).isEmpty());

        // Four tags become two: the spaces around the first are trimmed, the empty one is dropped,
        // the repeated one is merged, and the rest is sorted.
        awaitCloud(home.parent->updateStudyFile(file.id, QStringList{QStringLiteral(" 复习 "), QStringLiteral(""),
                                                                     QStringLiteral("复习"), QStringLiteral("A")},
                                                parentSide));
        index = awaitCloud(home.mac->fetchFileChanges(macSide, index)).index;
        QCOMPARE(index.items.value(file.id).tags, (QStringList{QStringLiteral("A"), QStringLiteral("复习")}));
        // Retagging changes the entry but not the original, so the digest stays.
        QCOMPARE(index.items.value(file.id).digest, file.digest);

        // nullopt in place of a tag list removes the file; an empty list would be a list of no
        // tags.
        awaitCloud(home.parent->updateStudyFile(file.id, std::nullopt, parentSide));
        index = awaitCloud(home.mac->fetchFileChanges(macSide, index)).index;
        QVERIFY(!index.items.contains(file.id));
        // The id is kept as removed and not just missing from the items, so the computer can tell
        // a withdrawn file from one it has never seen.
        QVERIFY(index.removed.contains(file.id));
        // `file` is the entry from before the removal, as a computer with an old listing would
        // hold it.
        QCOMPARE(librarySentenceOf([&] { awaitCloud(home.mac->downloadOriginal(file, macSide, shelf)); }),
                 QStringLiteral("原件暂时无法下载。"));
        StudyFile large = file;
        large.size = StudyFile::lanThreshold;
        QCOMPARE(librarySentenceOf([&] { awaitCloud(home.mac->downloadOriginal(large, macSide, shelf)); }),
                 QStringLiteral("原件暂时无法下载。"));
    }

    void aSecondParentChangesTheAccess()
    {
        FileLibraryFamily home;
        const FileRecipient first = awaitCloud(home.parent->updateFileLibraryAccess(home.household, home.childID));
        // The second parent gets read-write access to the household zone and accepts it. That
        // alone must make the next update renew the key, though the child's entry is unchanged.
        HouseholdCloud::accept(home.second, *awaitCloud(home.parent->zoneShare(
                                                home.household.zone, {{home.second.account, LibraryPermission::ReadWrite}})));
        const FileRecipient renewed = awaitCloud(home.parent->updateFileLibraryAccess(home.household, home.childID));
        QVERIFY(renewed.secret != first.secret);
        const LibraryAccess stored = decodeRecordPayload<LibraryAccess>(*home.accessRecord());
        QCOMPARE(stored.secondParent, std::optional<QString>(home.second.account));
        // The computer has to receive the renewed key as well.
        QCOMPARE(home.macRecipient().secret, renewed.secret);

        // The second parent joins through the household zone's link and reads the access.
        const CloudZoneID seenZone = FamilyPairing::fileZone(home.family, home.childID, home.parent.account);
        // Both zones are named with the creator's account as owner, which is how another account
        // sees them.
        const CloudZoneID householdZone(home.household.zone.zoneName, home.parent.account);
        // Has to come before libraryAccess, since joining is what opens the file zone to the
        // second parent.
        awaitCloud(home.second->joinFileLibrary(seenZone, householdZone, home.childID));
        QCOMPARE(awaitCloud(home.second->libraryAccess(seenZone))->recipient.secret, renewed.secret);
    }

    void aThousandRecordsAreListedInPages()
    {
        FileLibraryFamily home;
        const FileRecipient parentSide = awaitCloud(home.parent->updateFileLibraryAccess(home.household, home.childID));
        const CloudZoneID zone = FamilyPairing::fileZone(home.family, home.childID, home.household.zone.ownerName);
        QList<StudyFile> files;
        QList<CloudRecord> batch;
        for (int i = 0; i < 1000; ++i) {
            // Dates rise with `i`, from 1000 to 1999, so the last file is the newest. The digest
            // is random because no original is uploaded; the test is about the listing.
            const StudyFile file{QUuid::createUuid(), QStringLiteral("第%1页.pdf").arg(i), QStringLiteral("com.adobe.pdf"),
                                 60'000'000 + i, Crypto::randomBytes(32), Date(1000.0 + i), {}};
            files.append(file);
            CloudRecord record(QStringLiteral("KVStudyFile"), CloudRecordID(uuidText(file.id), zone));
            setRecordPayload(record, file.toJson());
            batch.append(record);
            // 1,000 files make exactly four batches of 250, so nothing is left after the loop.
            // Another total would need one more save for the rest.
            if (batch.size() == 250) {
                awaitCloud(home.parent.container->privateDatabase().modifyRecords(batch, {}));
                batch.clear();
            }
        }
        // A record of another type is passed over.
        CloudRecord other(QStringLiteral("KVFileLink"), CloudRecordID(uuidText(QUuid::createUuid()), zone));
        // A bare string could not decode as a study file, so the listing must go by record type
        // before it reads the payload.
        setRecordPayload(other, QJsonValue(QStringLiteral("x")));
        awaitCloud(home.parent->saveRecord(other));

        const FileRecipient macSide = home.macRecipient();
        FileIndex index = awaitCloud(home.mac->fetchFileChanges(macSide, FileIndex())).index;
        QCOMPARE(index.items.size(), 1000);
        // files() puts the newest first: the file made last, dated 1999, leads.
        QCOMPARE(index.files().first().id, files.last().id);
        QCOMPARE(index.items.value(files.at(500).id), files.at(500));

        // From the saved cursor the computer learns of one removal, and 1,000 items become 999.
        awaitCloud(home.parent->updateStudyFile(files.at(3).id, std::nullopt, parentSide));
        index = awaitCloud(home.mac->fetchFileChanges(macSide, index)).index;
        QCOMPARE(index.items.size(), 999);
        QVERIFY(index.removed.contains(files.at(3).id));

        // A record whose payload names another file is left out; the file it names stays.
        StudyFile impostor = files.at(7);
        // The new name makes a wrong merge visible: if the payload were accepted under its own id,
        // the comparison with files.at(7) below would fail.
        impostor.name = QStringLiteral("冒名.pdf");
        CloudRecord mismatched(QStringLiteral("KVStudyFile"), CloudRecordID(uuidText(QUuid::createUuid()), zone));
        setRecordPayload(mismatched, impostor.toJson());
        awaitCloud(home.parent->saveRecord(mismatched));
        // Must be set before the fetch. QtTest also fails the test if the announced warning never
        // comes, so this checks that the skip is logged.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("A zone record was skipped"));
        const FileIndexChanges listed = awaitCloud(home.mac->fetchFileChanges(macSide, index));
        // The skipped record is reported to the caller too, while the rest of the listing goes
        // through without an exception.
        QCOMPARE(listed.skipped, QStringList{QStringLiteral("有一条学习文件无法读取，已跳过：文件目录标识不匹配。")});
        QCOMPARE(listed.index.items.size(), 999);
        QCOMPARE(listed.index.items.value(files.at(7).id), files.at(7));
        // The cursor moves past the unreadable record, so it does not hold up the listing or come
        // back as the same change at the next fetch.
        QVERIFY(listed.index.cursor != index.cursor);
    }
};

KIVORA_REGISTER_TEST(FamilyFileLibraryTest)
#include "FamilyFileLibraryTest.moc"
