// The family video records on a real cloud folder: the catalogue and the requests a computer
// reads from its control zone, the library report with its thumbnails and the review previews
// it writes into its activity zone, and each refusal with nothing written.
#include "KivoraCore/FamilyCloud/DeviceCacheRequests.h"
#include "KivoraCore/FamilyCloud/FamilyPairing.h"
#include "KivoraCore/FamilyCloud/RecordPayload.h"
#include "KivoraCore/Foundation/KivoraError.h"
#include "KivoraCore/Foundation/UuidText.h"
#include "KivoraCore/Household/DeviceZones.h"
#include "KivoraCore/Video/VideoLibraryOwner.h"
#include "KivoraCore/Video/VideoThumbnail.h"
#include "tests/KivoraCore/Household/HouseholdCloudFixture.h"
#include "tests/support/TestImages.h"
#include "tests/support/TestRegistry.h"

#include <QFileInfo>
#include <QImage>
#include <QJsonArray>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>

using namespace kivora;
using namespace kivora::test;

namespace {

/// The sentence `call` throws as a KivoraError; empty when it throws nothing.
template <class Call>
QString sentenceOf(Call &&call)
{
    try {
        // Only a KivoraError is turned into text. Any other exception passes through and fails the
        // test instead of being mistaken for a call that threw nothing.
        call();
    } catch (const KivoraError &failure) {
        return failure.message();
    }
    return {};
}

/// A computer on the parents' own account, with its two device zones marked for `family`.
struct VideoZones {
    // The members are initialised in this order and depend on it: the accounts need the cloud, the
    // computer needs the parents' account name, and both zones need the device and the owner.
    HouseholdCloud cloud;
    FamilyAccount parents = cloud.open();
    // A second opening of the same account, so what one side stores in the device zones is what
    // the other side reads.
    FamilyAccount computer = cloud.open(parents.account);
    QUuid family = QUuid::createUuid();
    QUuid device = QUuid::createUuid();
    // Both sides are the account that owns the zones, so the zones carry the name for the current
    // user and not that of another account.
    QString owner = QString::fromLatin1(CloudZoneID::currentUserDefaultName);
    CloudZoneID control = DeviceZones::control(device, owner);
    CloudZoneID activity = DeviceZones::activity(device, owner);

    VideoZones() { HouseholdCloud::makeDeviceZones(parents, device, family); }

    MacActivityBinding binding() const { return {family, device, activity, {}, {}}; }

    // Reads the record as it lies on the server, past the service calls under test; a missing
    // record gives an empty optional.
    std::optional<CloudRecord> stored(const QString &name, const CloudZoneID &zone)
    {
        return awaitCloud(parents->record(name, zone, parents->database(zone)));
    }

    // Makes a report that matches binding(), with new random video ids at each call. Its map of
    // thumbnail versions is present but empty, so no covers are wanted until a test fills it in.
    FamilyVideoDeviceReport report(int videos = 2) const
    {
        FamilyVideoDeviceReport made{family, device, Date::now(), {}, {}, QMap<QUuid, QUuid>()};
        for (int index = 0; index < videos; ++index) {
            ReportedVideo video;
            video.id = QUuid::createUuid();
            video.name = QStringLiteral("视频 %1").arg(index);
            video.cache = {ReportedCachePhase::cached, 100, 100, std::nullopt};
            made.videos.append(video);
        }
        // value(0) yields a default video when the list is empty, so report(0) would get a
        // bookmark on a null id instead of reading past the end.
        made.children.insert(QUuid::createUuid(), ChildVideoProgress{2, {{made.videos.value(0).id, VideoBookmark{12.5, false, Date::now()}}}});
        return made;
    }
};

// Every cloud test makes its own VideoZones, so no stored record carries over from one test or
// data row to the next. The parents and the computer act through their own service objects on one
// folder, and stored() shows what really reached it.
class FamilyVideoRecordsTest : public QObject {
    Q_OBJECT

private slots:
    void catalogueRead()
    {
        VideoZones zones;
        const QString name = QStringLiteral("videos-") + uuidText(zones.family);
        // No catalogue has been stored yet. That is the normal state of a new family and reads as
        // an empty catalogue, not as an error.
        QCOMPARE(awaitCloud(zones.computer->familyVideoCatalog(zones.binding())), FamilyVideoCatalog::empty(zones.family));

        const FamilyVideoCatalog published{zones.family, 4,
                                           {SharedVideo{QUuid::createUuid(),
                                                        DouyinVideo{QStringLiteral("123"), QStringLiteral("恐龙")},
                                                        Date(800000000.25), {QStringLiteral("科学")}, Date(800000100)}}};
        HouseholdCloud::saveRecord(zones.parents, QStringLiteral("KVVideoCatalog"), name, zones.control, published.toJson());
        QCOMPARE(awaitCloud(zones.computer->familyVideoCatalog(zones.binding())), published);

        // The altered copy starts from the stored record because a save under the same name has to
        // build on the server's current version.
        const CloudRecord stored = *zones.stored(name, zones.control);
        CloudRecord other = stored;
        // The record name still belongs to this family and only the payload names another, so the
        // refusal shows that the payload itself is compared.
        setRecordPayload(other, FamilyVideoCatalog{QUuid::createUuid(), 5, {}}.toJson());
        awaitCloud(zones.parents->saveRecord(other));
        QCOMPARE(sentenceOf([&] { awaitCloud(zones.computer->familyVideoCatalog(zones.binding())); }),
                 QStringLiteral("视频库与当前家庭不匹配。"));
    }

    // A mismatch of the family and one of the device share the same sentence; each is tested alone
    // so that neither check can hide behind the other.
    void requestsRead_data()
    {
        QTest::addColumn<bool>("otherFamily");
        QTest::addColumn<bool>("otherDevice");
        QTest::addColumn<QString>("failure");
        QTest::newRow("this computer") << false << false << QString();
        QTest::newRow("another family") << true << false << QStringLiteral("视频缓存请求与设备不匹配。");
        QTest::newRow("another computer") << false << true << QStringLiteral("视频缓存请求与设备不匹配。");
    }

    void requestsRead()
    {
        QFETCH(bool, otherFamily);
        QFETCH(bool, otherDevice);
        QFETCH(QString, failure);
        VideoZones zones;
        // Without a stored record there are no requests and no key, and the read still succeeds.
        const FamilyPairing::VideoRequests none = awaitCloud(zones.computer->videoCacheRequests(zones.binding()));
        QVERIFY(none.requests.isEmpty() && !none.playbackKey);

        const QUuid video = QUuid::createUuid();
        const SharedCacheRequest request{QUuid::createUuid(), SharedCacheAction::rescan, QUuid::createUuid()};
        const DeviceCacheRequests sent{otherFamily ? QUuid::createUuid() : zones.family,
                                       otherDevice ? QUuid::createUuid() : zones.device,
                                       {{video, request}},
                                       QByteArray(32, 'k'),
                                       QStringList{QStringLiteral("_parent")}};
        // The record is named after the computer's real family in every row. The reader thus finds
        // it each time, and only the ids inside can make it refuse.
        HouseholdCloud::saveRecord(zones.parents, QStringLiteral("KVVideoCacheRequests"),
                                   QStringLiteral("video-cache-requests-") + uuidText(zones.family),
                                   zones.control, sent.toJson());
        // Declared outside the call so that the value outlives the lambda; it stays empty when the
        // read throws.
        FamilyPairing::VideoRequests read;
        QCOMPARE(sentenceOf([&] { read = awaitCloud(zones.computer->videoCacheRequests(zones.binding())); }), failure);
        if (failure.isEmpty()) {
            QCOMPARE(read.requests, (QMap<QUuid, SharedCacheRequest>{{video, request}}));
            QCOMPARE(read.playbackKey, std::optional<QByteArray>(QByteArray(32, 'k')));
        }
    }

    // In the first three rows the video id is good and the request is broken; in the last it is
    // the other way round. A pair has to be set aside if either half cannot be read.
    void aRequestThatDoesNotDecodeLeavesTheOthersAndIsKept_data()
    {
        QTest::addColumn<QJsonValue>("video");
        QTest::addColumn<QJsonValue>("request");
        const QJsonValue someVideo(uuidText(QUuid::createUuid()));
        QTest::newRow("an action of a later version")
            << someVideo << QJsonValue(QJsonObject{{"id", uuidText(QUuid::createUuid())}, {"action", "defragment"}});
        QTest::newRow("no id") << someVideo << QJsonValue(QJsonObject{{"action", "rescan"}});
        QTest::newRow("request not an object") << someVideo << QJsonValue(7);
        QTest::newRow("video not an id")
            << QJsonValue("video") << SharedCacheRequest{QUuid::createUuid(), SharedCacheAction::rescan, std::nullopt}.toJson();
    }

    // One broken pair must neither hide the good ones from the computer nor be lost when the
    // parents write the record again, since a side that cannot read it cannot know that it is
    // worthless.
    void aRequestThatDoesNotDecodeLeavesTheOthersAndIsKept()
    {
        QFETCH(QJsonValue, video);
        QFETCH(QJsonValue, request);
        VideoZones zones;
        const QUuid first = QUuid::createUuid();
        const QUuid second = QUuid::createUuid();
        const SharedCacheRequest rescan{QUuid::createUuid(), SharedCacheAction::rescan, std::nullopt};
        const SharedCacheRequest download{QUuid::createUuid(), SharedCacheAction::download, std::nullopt};
        const QStringList members{QStringLiteral("_parent")};
        const DeviceCacheRequests sent{zones.family, zones.device, {}, QByteArray(32, 'k'), members};
        // The parents' record in the computer's control zone, the broken pair between two good ones.
        QJsonObject json = sent.toJson().toObject();
        // The map travels as a flat array in which each video id is followed by its request, so
        // three pairs make six elements. The array is put together by hand because a map of typed
        // requests could not hold the broken pair.
        json.insert("requests", QJsonArray{uuidText(first), rescan.toJson(), video, request, uuidText(second), download.toJson()});
        const QString name = QStringLiteral("video-cache-requests-") + uuidText(zones.family);
        HouseholdCloud::saveRecord(zones.parents, QStringLiteral("KVVideoCacheRequests"), name, zones.control, json);
        const QMap<QUuid, SharedCacheRequest> good{{first, rescan}, {second, download}};

        // The expected warning is also demanded: QTest fails the test if it does not appear. It is
        // announced once for each side, as the computer and the parents read through separate
        // service objects.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("A zone record was skipped: " + name));
        QCOMPARE(awaitCloud(zones.computer->videoCacheRequests(zones.binding())).requests, good);
        // The parents' side rewrites the record (a key for other members) and keeps the pair.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("A zone record was skipped: " + name));
        awaitCloud(zones.parents->ensurePlaybackKey(zones.family, zones.device, zones.control,
                                                    QStringList{QStringLiteral("_parent"), QStringLiteral("_second")}));
        const QJsonArray stored = recordPayloadJson(*zones.stored(name, zones.control)).toObject().value("requests").toArray();
        // Still three pairs: the rewrite has neither dropped the broken one nor written it twice.
        QCOMPARE(stored.size(), 6);
        QVERIFY(stored.contains(request));

        // Reported once: reading it again logs nothing.
        QTest::failOnWarning(QRegularExpression("A zone record was skipped"));
        // From here on such a warning fails the test, so this read has to skip the same pair in
        // silence.
        QCOMPARE(awaitCloud(zones.computer->videoCacheRequests(zones.binding())).requests, good);
        awaitCloud(zones.parents->ensurePlaybackKey(zones.family, zones.device, zones.control,
                                                    QStringList{QStringLiteral("_parent"), QStringLiteral("_second")}));
        // A request for the same video takes the broken pair's place.
        if (const QUuid replaced = QUuid::fromString(video.toString()); !replaced.isNull()) {
            // The row whose video is no id parses to a null id and does not get here, as there is
            // no video whose request could be replaced.
            DeviceCacheRequests read = DeviceCacheRequests::fromJson(recordPayloadJson(*zones.stored(name, zones.control)));
            read.requests.insert(replaced, rescan);
            // Two good pairs and the replacement make six elements; eight would mean that the
            // broken pair was written beside its successor.
            QCOMPARE(read.toJson().toObject().value("requests").toArray().size(), 6);
            QCOMPARE(DeviceCacheRequests::fromJson(read.toJson()).unreadable.size(), 0);
        }
    }

    // Publishes four reports in a row, each building on what the one before left in the activity
    // zone. The lists loaded and unreadable are shared with the cover callback and changed between
    // the steps, so each step can tell which covers were asked for.
    void reportIsWrittenWithChangedThumbnails()
    {
        VideoZones zones;
        FamilyVideoDeviceReport report = zones.report();
        const QUuid first = report.videos[0].id;
        const QUuid second = report.videos[1].id;
        report.thumbnailVersions = QMap<QUuid, QUuid>{{first, QUuid::createUuid()}, {second, QUuid::createUuid()}};
        QList<QUuid> loaded;
        // The version of a thumbnail is also the id its cover is asked for by, so the second
        // video's version is what has to be marked here.
        QSet<QUuid> unreadable{report.thumbnailVersions->value(second)};
        const auto covers = [&loaded, &unreadable](QUuid cover) {
            // Noted before the throw, so an attempt that fails is counted as well.
            loaded.append(cover);
            if (unreadable.contains(cover))
                throw KivoraError(QStringLiteral("封面无法打开。"));
            // The hue follows the number of covers read so far, 40 for the first and 80 for the
            // second, so successive pictures differ.
            return pngPicture(QColor::fromHsv(int(loaded.size() * 40), 200, 200), 1280, 720);
        };
        // The version is part of the record name, so a replaced thumbnail is a new record and the
        // old one has to be deleted separately.
        const auto thumbnailOf = [&](const QUuid &video, const QUuid &version) {
            return zones.stored(VideoThumbnail{zones.family, zones.device, video, version}.recordName(), zones.activity);
        };
        awaitCloud(zones.computer->publishVideoReport(report, zones.binding(), covers));
        const QString name = QStringLiteral("video-library-") + uuidText(zones.family);
        // The unreadable cover is skipped: the written report names only what was published.
        FamilyVideoDeviceReport published = report;
        published.thumbnailVersions->remove(second);
        QCOMPARE(decodeRecordPayload<FamilyVideoDeviceReport>(*zones.stored(name, zones.activity)), published);
        // Both covers were asked for: the first was published and the second threw, which did not
        // stop the report.
        QCOMPARE(loaded.size(), 2);
        const QUuid firstVersion = report.thumbnailVersions->value(first);
        const std::optional<CloudRecord> thumbnail = thumbnailOf(first, firstVersion);
        QVERIFY(thumbnail);
        QCOMPARE(thumbnail->recordType(), QStringLiteral("KVVideoThumbnail"));
        const QByteArray jpeg = thumbnail->valueAs<QByteArray>(QStringLiteral("jpeg")).value_or(QByteArray());
        QVERIFY(isValidThumbnailJPEG(jpeg));
        // The cover of 1280 by 720 is scaled down by eight in both directions, which keeps its
        // shape.
        QCOMPARE(QImage::fromData(jpeg).size(), QSize(160, 90));

        // Next time the skipped cover is tried again and one cover is replaced: only those two
        // are read, the old version's record goes.
        loaded.clear();
        unreadable.clear();
        // Only the first version changes. The second is the same as before, but the stored report
        // does not name it, so it still counts as unpublished.
        report.thumbnailVersions->insert(first, QUuid::createUuid());
        report.observedAt = report.observedAt.addingSeconds(120);
        awaitCloud(zones.computer->publishVideoReport(report, zones.binding(), covers));
        // Compared as sets because the order in which the covers are read is not part of the rule.
        QCOMPARE(QSet<QUuid>(loaded.cbegin(), loaded.cend()),
                 (QSet<QUuid>{report.thumbnailVersions->value(first), report.thumbnailVersions->value(second)}));
        QCOMPARE(decodeRecordPayload<FamilyVideoDeviceReport>(*zones.stored(name, zones.activity)), report);
        QVERIFY(!thumbnailOf(first, firstVersion));
        QVERIFY(thumbnailOf(first, report.thumbnailVersions->value(first)));
        QVERIFY(thumbnailOf(second, report.thumbnailVersions->value(second)));

        // A report dated before the stored one (this computer's clock went back) is still
        // this computer's current state: it is written, not silently dropped.
        FamilyVideoDeviceReport older = report;
        older.observedAt = older.observedAt.addingSeconds(-1);
        // Without this the older report would differ from the stored one in its date alone; with a
        // video gone as well, the comparison below also shows that the contents were replaced.
        older.videos.removeLast();
        awaitCloud(zones.computer->publishVideoReport(older, zones.binding(), covers));
        QCOMPARE(decodeRecordPayload<FamilyVideoDeviceReport>(*zones.stored(name, zones.activity)), older);
        // A video without a wanted thumbnail loses its record.
        const QUuid secondVersion = report.thumbnailVersions->take(second);
        report.observedAt = report.observedAt.addingSeconds(1);
        loaded.clear();
        awaitCloud(zones.computer->publishVideoReport(report, zones.binding(), covers));
        // The version of the first video is already published, so a new report alone is no reason
        // to read its cover again.
        QVERIFY(loaded.isEmpty());
        QCOMPARE(decodeRecordPayload<FamilyVideoDeviceReport>(*zones.stored(name, zones.activity)), report);
        QVERIFY(!thumbnailOf(second, secondVersion));
    }

    // With 3000 videos the payload is moved out of the record's ordinary field, and
    // decodeRecordPayload has to find it there without being told.
    void aLargeReportTravelsAsAnAsset()
    {
        VideoZones zones;
        FamilyVideoDeviceReport report = zones.report(3000);
        // The report wants no thumbnails, so the empty bytes from this callback play no part.
        awaitCloud(zones.computer->publishVideoReport(report, zones.binding(), [](QUuid) { return QByteArray(); }));
        const CloudRecord stored =
            *zones.stored(QStringLiteral("video-library-") + uuidText(zones.family), zones.activity);
        QVERIFY(stored.hasValue(QStringLiteral("largePayload")));
        QCOMPARE(decodeRecordPayload<FamilyVideoDeviceReport>(stored), report);
    }

    // The first two faults set the report against the binding. In the third, report and binding
    // agree and only the marker in the zone speaks for another family, which can be noticed only
    // by reading the zone.
    void refusedReportsWriteNothing_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<QString>("failure");
        const QString changed = QStringLiteral("视频上报的设备绑定已变化。");
        QTest::newRow("report of another family") << QStringLiteral("family") << changed;
        QTest::newRow("report of another computer") << QStringLiteral("device") << changed;
        QTest::newRow("zone of another household") << QStringLiteral("marker") << changed;
    }

    void refusedReportsWriteNothing()
    {
        QFETCH(QString, fault);
        QFETCH(QString, failure);
        VideoZones zones;
        FamilyVideoDeviceReport report = zones.report();
        report.thumbnailVersions = QMap<QUuid, QUuid>{{report.videos[0].id, QUuid::createUuid()}};
        MacActivityBinding binding = zones.binding();
        if (fault == QLatin1String("family"))
            report.family = QUuid::createUuid();
        if (fault == QLatin1String("device"))
            report.device = QUuid::createUuid();
        if (fault == QLatin1String("marker")) {
            // Starts from the marker that VideoZones put into the zone, so the save is accepted as
            // a change to it and not refused as stale.
            CloudRecord marker = *zones.stored(QStringLiteral("household"), zones.activity);
            marker.setValue(QStringLiteral("familyID"), uuidText(QUuid::createUuid()));
            awaitCloud(zones.parents->database(zones.activity).saveRecord(marker));
        }
        // A cover that cannot be read is not a refusal: see reportIsWrittenWithChangedThumbnails.
        const auto covers = [](QUuid) -> QByteArray { return QByteArray(10, 'c'); };
        // The callback returns ten bytes that are no picture, yet the sentence has to be the one
        // about the binding.
        QCOMPARE(sentenceOf([&] { awaitCloud(zones.computer->publishVideoReport(report, binding, covers)); }), failure);
        QVERIFY(!zones.stored(QStringLiteral("video-library-") + uuidText(zones.family), zones.activity));
    }

    // Follows one owner through its states in order: no family, a shared family, a running read
    // service, and sharing cleared. Each step needs what the one before it left behind, and the
    // owner is still alive at the end so that a second one finds the folder taken.
    void theLibraryOwnerFollowsTheCatalogue()
    {
        QTemporaryDir root;
        VideoLibraryOwner library(root.path(), [] { return QByteArray(32, 'v'); });
        QVERIFY(library.library() && library.library()->videos().isEmpty() && !library.problem());
        QVERIFY(QFileInfo(root.filePath(QStringLiteral("VideoLibrary/library.lock"))).isFile());
        QVERIFY(library.cache() && !library.cacheProblem() && !library.sharedFamily());
        const QUuid family = QUuid::createUuid();
        // The result tells whether the list of videos changed, not whether the call worked: an
        // empty catalogue on an empty library gives false, although the family is now set.
        QVERIFY(!library.reloadForSharedFamily(FamilyVideoCatalog::empty(family)));
        QCOMPARE(library.sharedFamily(), std::optional<QUuid>(family));
        const SharedVideo video{QUuid::createUuid(), DouyinVideo{QStringLiteral("42"), QStringLiteral("恐龙")},
                                Date(800000000), {QStringLiteral("科学")}, std::nullopt};
        QVERIFY(library.reloadForSharedFamily(FamilyVideoCatalog{family, 2, {video}}));
        QCOMPARE(library.library()->videos().size(), 1);
        QCOMPARE(library.library()->videos().first().sharedFamily, std::optional<QUuid>(family));
        // The same catalogue again changes nothing, so a caller can repeat it without setting off
        // any updates.
        QVERIFY(!library.reloadForSharedFamily(FamilyVideoCatalog{family, 2, {video}}));
        QCOMPARE(sentenceOf([&] { library.reloadForSharedFamily(FamilyVideoCatalog{family, 3, {video, video}}); }),
                 QStringLiteral("家庭视频目录中存在重复项目。"));
        // The refused catalogue has not disturbed the family that was set before it.
        QCOMPARE(library.sharedFamily(), std::optional<QUuid>(family));

        // The read service runs only for the shown family and a 32-byte key, once per device and key.
        const MacActivityBinding binding{family, QUuid::createUuid(), CloudZoneID(QStringLiteral("KVActivity")), {}, {}};
        library.configurePlaybackService(binding, QByteArray(32, 'k'));
        QCOMPARE(library.playbackDevice(), std::optional<QUuid>(binding.installation));
        QVERIFY(library.playbackServer().isRunning());
        const quint16 port = library.playbackServer().port();
        library.configurePlaybackService(binding, QByteArray(32, 'k'));
        // An unchanged port shows that the repeated call kept the running server, which would
        // otherwise cut off its present readers.
        QCOMPARE(library.playbackServer().port(), port);
        // One byte short of the 32 needed. The key is not merely ignored: the running service
        // stops and the former key is forgotten.
        library.configurePlaybackService(binding, QByteArray(31, 'k'));
        QVERIFY(!library.playbackDevice() && !library.playbackKey() && !library.playbackServer().isRunning());
        MacActivityBinding foreign = binding;
        foreign.family = QUuid::createUuid();
        // The service is already stopped here, so this shows that a valid key does not start it
        // for a family other than the shared one.
        library.configurePlaybackService(foreign, QByteArray(32, 'k'));
        QVERIFY(!library.playbackDevice() && !library.playbackServer().isRunning());
        // Started once more, so that the refusal of the file cannot be put down to a stopped
        // service and clearFamilySharing has something to stop.
        library.configurePlaybackService(binding, QByteArray(32, 'k'));
        // Without a cached copy nothing may be served.
        QVERIFY(!library.playbackFile(family, video.id, QUuid::createUuid()));
        library.clearFamilySharing();
        QVERIFY(!library.sharedFamily() && !library.playbackDevice() && !library.playbackServer().isRunning());

        // A second owner of the same folder is refused, and says why instead of throwing.
        VideoLibraryOwner second(root.path(), [] { return QByteArray(32, 'v'); });
        QVERIFY(!second.library());
        QCOMPARE(second.problem(), std::optional<QString>(QStringLiteral("视频库正由另一个 Kivora 进程使用。")));
        // The constructor keeps the reason instead of throwing it, and a call that needs the
        // library throws that same sentence.
        QCOMPARE(sentenceOf([&] { second.reloadForSharedFamily(FamilyVideoCatalog::empty(family)); }),
                 QStringLiteral("视频库正由另一个 Kivora 进程使用。"));
    }

    // The key callback throws while the owner is being built. The owner still comes into being,
    // without a library, and hands the sentence out as its problem and again from later calls.
    void aLibraryWithoutItsKeyIsAProblemNotACrash()
    {
        QTemporaryDir root;
        VideoLibraryOwner library(root.path(), []() -> QByteArray { throw PairingFailure(QStringLiteral("视频库密钥损坏。")); });
        QVERIFY(!library.library());
        QCOMPARE(library.problem(), std::optional<QString>(QStringLiteral("视频库密钥损坏。")));
        QCOMPARE(sentenceOf([&] { library.reloadForSharedFamily(FamilyVideoCatalog::empty(QUuid::createUuid())); }),
                 QStringLiteral("视频库密钥损坏。"));
    }

    void reviewPreviews_data()
    {
        QTest::addColumn<int>("bytes");
        QTest::addColumn<bool>("otherFamily");
        QTest::addColumn<QString>("failure");
        QTest::newRow("uploaded") << 5000 << false << QString();
        QTest::newRow("empty file") << 0 << false << QStringLiteral("审核文件为空。");
        // A size of -1 means that no file is created at all, which has to read the same as a file
        // of zero bytes.
        QTest::newRow("no file") << -1 << false << QStringLiteral("审核文件为空。");
        QTest::newRow("zone of another household") << 5000 << true << QStringLiteral("家庭绑定已变化。");
    }

    void reviewPreviews()
    {
        QFETCH(int, bytes);
        QFETCH(bool, otherFamily);
        QFETCH(QString, failure);
        VideoZones zones;
        QTemporaryDir folder;
        const QString file = folder.filePath(QStringLiteral("preview.mp4"));
        if (bytes >= 0) {
            QFile out(file);
            QVERIFY(out.open(QIODevice::WriteOnly));
            out.write(QByteArray(bytes, 'p'));
        }
        MacActivityBinding binding = zones.binding();
        if (otherFamily)
            binding.family = QUuid::createUuid();
        const QUuid version = QUuid::createUuid();
        QCOMPARE(sentenceOf([&] { awaitCloud(zones.computer->uploadReviewPreview(file, version, binding)); }), failure);
        const QString name = QStringLiteral("video-review-") + uuidText(version);
        const std::optional<CloudRecord> manifest = zones.stored(name, zones.activity);
        // The manifest is looked for after a refusal as well, since a failed upload must not leave
        // one behind.
        QCOMPARE(manifest.has_value(), failure.isEmpty());
        if (!manifest)
            return;
        QCOMPARE(manifest->recordType(), QStringLiteral("KVVideoReviewAsset"));
        // The manifest says how many parts there are and that they are complete. 5000 bytes fit
        // into one part, stored under the manifest's name with "-part-0" added, so the numbering
        // starts at zero.
        QCOMPARE(recordPayloadJson(*manifest),
                 QJsonValue(QJsonObject{{QStringLiteral("family"), uuidText(zones.family)},
                                        {QStringLiteral("parts"), 1},
                                        {QStringLiteral("ready"), true}}));
        const std::optional<CloudRecord> part = zones.stored(name + QStringLiteral("-part-0"), zones.activity);
        QCOMPARE(QFileInfo(part->valueAs<CloudAsset>(QStringLiteral("file"))->filePath).size(), bytes);
        // The payload of a part is just the family id as a string; the bytes themselves travel in
        // the asset field.
        QCOMPARE(recordPayloadJson(*part), QJsonValue(uuidText(zones.family)));
        // A complete preview is not uploaded again: the file is not even opened.
        QVERIFY(QFile::remove(file));
        // Of the same length as the first file but filled with other bytes, so it would also take
        // one part.
        QFile other(file);
        QVERIFY(other.open(QIODevice::WriteOnly) && other.write(QByteArray(bytes, 'q')) == bytes);
        other.close();
        // With no permissions left, opening the file fails for an ordinary user, so a second
        // upload that tried to read it would throw.
        QVERIFY(QFile::setPermissions(file, QFileDevice::Permissions()));
        awaitCloud(zones.computer->uploadReviewPreview(file, version, binding));
        // Another part count is another file: refused until the preview is removed.
        QVERIFY(QFile::setPermissions(file, QFileDevice::ReadOwner | QFileDevice::WriteOwner));
        // 16777217 is 16 * 1024 * 1024 + 1, too much for a single part, so the count no longer
        // agrees with the 1 in the manifest stored for this version.
        QVERIFY(other.open(QIODevice::WriteOnly) && other.write(QByteArray(16777217, 'q')) == 16777217);
        other.close();
        QCOMPARE(sentenceOf([&] { awaitCloud(zones.computer->uploadReviewPreview(file, version, binding)); }),
                 QStringLiteral("审核文件版本不符。"));
        awaitCloud(zones.computer->removeReviewPreview(version, zones.activity));
        // Both records have to go: a part without its manifest would stay in the zone with nothing
        // left that counts it.
        QVERIFY(!zones.stored(name, zones.activity) && !zones.stored(name + QStringLiteral("-part-0"), zones.activity));
        // Removing what is gone deletes nothing and succeeds.
        awaitCloud(zones.computer->removeReviewPreview(version, zones.activity));
    }
};

} // namespace

KIVORA_REGISTER_TEST(FamilyVideoRecordsTest)
#include "FamilyVideoRecordsTest.moc"
