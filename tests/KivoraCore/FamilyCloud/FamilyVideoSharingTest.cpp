// The family's video sharing on a real cloud folder, the parents and two computers side by
// side: the records' JSON checked field by field against hand-written golden files with jq,
// review previews in parts (the boundary, an interrupted upload and download resumed, a file
// that grows meanwhile), the parents' reads and requests, and the two catalogues with
// conflicts planted by the stand-in's fault injection.
#include "KivoraCore/FamilyCloud/DeviceCacheRequests.h"
#include "KivoraCore/FamilyCloud/FamilyPairing.h"
#include "KivoraCore/FamilyCloud/ParentVideoCatalog.h"
#include "KivoraCore/FamilyCloud/RecordPayload.h"
#include "KivoraCore/FamilyCloud/ReviewPreviewManifest.h"
#include "KivoraCore/Foundation/JsonError.h"
#include "KivoraCore/Foundation/KivoraError.h"
#include "KivoraCore/Foundation/OperationCancelled.h"
#include "KivoraCore/Foundation/UuidText.h"
#include "KivoraCore/Household/DeviceZones.h"
#include "KivoraPlatform/Cloud/CloudError.h"
#include "KivoraPlatform/Cloud/CloudFaults.h"
#include "KivoraPlatform/Crypto/Crypto.h"
#include "KivoraPlatform/Paths/AppPaths.h"
#include "tests/KivoraCore/Household/HouseholdCloudFixture.h"
#include "tests/support/FailureMessage.h"
#include "tests/support/TestImages.h"
#include "tests/support/TestRegistry.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <functional>

using namespace kivora;
using namespace kivora::test;

namespace {

// The golden files hold these ids as text, so an id changed here has to be changed there too. Each
// one repeats a different digit, so when a field carries the wrong id the failing line shows at
// once which value landed in it.
const QUuid goldenFamily = QUuid::fromString(QStringLiteral("11111111-1111-4111-8111-111111111111"));
const QUuid goldenDevice = QUuid::fromString(QStringLiteral("22222222-2222-4222-8222-222222222222"));
const QUuid goldenVideo = QUuid::fromString(QStringLiteral("33333333-3333-4333-8333-333333333333"));
const QUuid goldenOtherVideo = QUuid::fromString(QStringLiteral("88888888-8888-4888-8888-888888888888"));
const QUuid goldenRequest = QUuid::fromString(QStringLiteral("44444444-4444-4444-8444-444444444444"));
const QUuid goldenOtherRequest = QUuid::fromString(QStringLiteral("99999999-9999-4999-8999-999999999999"));
const QUuid goldenVersion = QUuid::fromString(QStringLiteral("55555555-5555-4555-8555-555555555555"));
const QUuid goldenChild = QUuid::fromString(QStringLiteral("66666666-6666-4666-8666-666666666666"));
const QUuid goldenCover = QUuid::fromString(QStringLiteral("77777777-7777-4777-8777-777777777777"));

/// Every leaf of a JSON file (and every empty array or object) as one "[path, value]" line,
/// sorted, as jq gives them: two files with the same lines hold the same fields.
QStringList jqFields(const QString &path)
{
    // jq's `paths` lists containers as well as leaves, and the select drops the containers that
    // hold something. {"a":{"b":1},"c":[]} gives [["a","b"],1] and [["c"],[]]. Key order does not
    // matter, because the lines are sorted by path, but array order does, because the index is
    // part of the path. A null field keeps its own line, so null and an absent key compare as
    // different.
    QProcess jq;
    jq.start(QStringLiteral("jq"),
             {QStringLiteral("-c"),
              QStringLiteral("[paths as $p | getpath($p) as $v | select(($v | type) as $t | ($t != \"object\" and "
                             "$t != \"array\") or ($v | length) == 0) | [$p, $v]] | sort | .[]"),
              path});
    // waitForFinished also returns false when jq could not be started, so a machine without jq
    // ends up here. qFatal stops the whole test program; the QVERIFY macros cannot be used in this
    // function, because they return without a value.
    if (!jq.waitForFinished(30000) || jq.exitCode() != 0)
        qFatal("jq failed on %s: %s", qPrintable(path), jq.readAllStandardError().constData());
    // The output ends with a newline, and without SkipEmptyParts even an empty output would give a
    // list of one empty string. The test's check that the expected list is not empty depends on
    // this.
    return QString::fromUtf8(jq.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
}

QString goldenPath(const QString &name)
{
    // The macro has to be a string literal, because it is joined to "/" by literal concatenation
    // at compile time.
    return QStringLiteral(KIVORA_VIDEO_GOLDEN_DIR "/") + name;
}

QJsonValue goldenJson(const QString &name)
{
    QFile file(goldenPath(name));
    if (!file.open(QIODevice::ReadOnly))
        qFatal("no golden file %s", qPrintable(name));
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll());
    // Text that does not parse gives a null document, which is not an object and so comes back as
    // an empty array.
    return document.isObject() ? QJsonValue(document.object()) : QJsonValue(document.array());
}

// Written by hand to match report.json; a change to either needs the same change in the other. The
// first video fills in many fields, while the second sets just its id and name, so the file also
// fixes how defaults are written. recordRules relies on details here too: generation 3 for the
// child and a cover for the first video alone.
FamilyVideoDeviceReport goldenReport()
{
    ReportedVideo first;
    first.id = goldenVideo;
    first.name = QStringLiteral("小猪");
    first.shared = true;
    first.tags = {QStringLiteral("动物")};
    first.duration = 95.5;
    first.resumable = true;
    first.cache = {ReportedCachePhase::failed, 0, 0, QStringLiteral("网络中断。")};
    first.appliedRequest = goldenRequest;
    first.playbackVersion = goldenVersion;
    first.review = VideoReview{goldenVersion, VideoReview::State::pending, {ReviewSegment{1.5, 4}}};
    first.failedRequest = goldenOtherRequest;
    first.requestError = QStringLiteral("视频版本已变化。");
    ReportedVideo second;
    second.id = goldenOtherVideo;
    second.name = QStringLiteral("B");
    // The fractions used in this report (788918400.5, 95.5, 1.5, 12.5) are halves, which a double
    // holds exactly. They show that fractions survive the JSON without rounding getting into the
    // comparison.
    FamilyVideoDeviceReport report = FamilyVideoDeviceReport::make(
        goldenFamily, goldenDevice, Date(788918400.5), {first, second},
        {{goldenChild, ChildVideoProgress{3, {{goldenVideo, VideoBookmark{12.5, false, Date(788918000)}}}}}});
    // make() takes no thumbnail versions, so they are set afterwards. Left unset, as in
    // report-without-thumbnails.json, the report has no thumbnail for its videos.
    report.thumbnailVersions = QMap<QUuid, QUuid>{{goldenVideo, goldenCover}};
    return report;
}

// One request names a version and the other has none, so the golden file covers both forms.
// recordRules damages the second one, the download, and counts on there being exactly two.
DeviceCacheRequests goldenRequests()
{
    // The key is the bytes 0, 1, 2 up to 31: 32 in number, the length that hasKeyFor accepts.
    // Being all different, they would also show a key written in the wrong order.
    QByteArray key;
    for (char byte = 0; byte < 32; ++byte)
        key.append(byte);
    return {goldenFamily,
            goldenDevice,
            {{goldenVideo, SharedCacheRequest{goldenRequest, SharedCacheAction::preview, goldenVersion}},
             {goldenOtherVideo, SharedCacheRequest{goldenOtherRequest, SharedCacheAction::download, std::nullopt}}},
            key,
            QStringList{QStringLiteral("_parent"), QStringLiteral("_computer"), QString()}};
}

// Built through the catalogue's own add and updateTags instead of from finished fields, so the
// golden file also fixes what those calls leave behind, such as the revision and the order of the
// videos. Some tags carry a blank at the start or the end, and the file therefore settles how such
// tags are written.
ParentVideoCatalog goldenParentCatalog()
{
    FamilyVideoCatalog catalog = FamilyVideoCatalog::empty(goldenFamily);
    catalog.add(DouyinVideo{QStringLiteral("7000000000000000001"), QStringLiteral("数字歌")}, goldenOtherVideo,
                Date(788900000), std::nullopt);
    catalog.add(DouyinVideo{QStringLiteral("7012345678901234567"), QStringLiteral("小猪佩奇")}, goldenVideo,
                Date(788918400), QStringList{QStringLiteral(" 动物"), QStringLiteral("儿歌")});
    catalog.updateTags({QStringLiteral("动物"), QStringLiteral("儿歌 ")}, goldenVideo, Date(788918500));
    return {catalog, {goldenVideo}};
}

/// A JSON value's fields beside the golden file's: writes it into `folder` for jq.
QStringList fieldsOf(const QTemporaryDir &folder, const QJsonValue &value)
{
    // A fresh name for each call lets one test write several values into the same folder without
    // overwriting an earlier one.
    const QString path = folder.filePath(QUuid::createUuid().toString(QUuid::WithoutBraces) + QStringLiteral(".json"));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        qFatal("cannot write %s", qPrintable(path));
    file.write(value.isObject() ? QJsonDocument(value.toObject()).toJson() : QJsonDocument(value.toArray()).toJson());
    // jq is another process and reads the file from disk, so the buffered text has to be flushed
    // by closing before jqFields starts it.
    file.close();
    return jqFields(path);
}

/// A file of `size` bytes of a repeating pattern that differs from part to part.
QString writePattern(const QTemporaryDir &folder, qint64 size)
{
    const QString path = folder.filePath(QUuid::createUuid().toString(QUuid::WithoutBraces));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        qFatal("cannot write %s", qPrintable(path));
    // Blocks of 1 MiB, so a 16 MiB preview part covers 16 rounds. The first byte of a part is
    // (round * 7) & 0xff: 0 for part 0 (round 0), 112 for part 1 (round 16) and 224 for part 2
    // (round 32). Parts joined in the wrong order or twice therefore change the digest.
    QByteArray block(1 << 20, '\0');
    for (qint64 written = 0, round = 0; written < size; written += block.size(), ++round) {
        for (qsizetype index = 0; index < block.size(); ++index)
            block[index] = char((index * 31 + round * 7) & 0xff);
        // The last block is cut to what is left: for 16777217 bytes, 16 full blocks are written
        // and then a single byte. `written` still grows by a whole block, which ends the loop.
        file.write(block.constData(), std::min<qint64>(block.size(), size - written));
    }
    // The file is closed when `file` goes out of scope on return, so the caller finds all its
    // bytes on disk.
    return path;
}

// Reads the whole file into memory, at most 40 MiB in these tests. A file that cannot be opened
// gives an empty array, which differs from the 32 bytes of a real SHA-256.
QByteArray digestOf(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return Crypto::sha256(file.readAll());
}

/// The parents' household with two computers on the parents' own account, each with its
/// two zones marked for the household.
struct SharingHome {
    // The order of the members matters: the accounts are opened from `cloud`, the fault injection
    // works on its folder, and the household is created by `parents`. Members are initialised in
    // the order they are declared, so moving one above what it uses would read it before it
    // exists.
    HouseholdCloud cloud;
    FamilyAccount parents = cloud.open();
    // Both computers open the parents' account again as sessions of their own. The default owner
    // name below therefore names the same zones for the parents and for both computers.
    FamilyAccount first = cloud.open(parents.account);
    FamilyAccount second = cloud.open(parents.account);
    CloudFaults faults{cloud.folder()};
    Household household = HouseholdCloud::createHousehold(parents);
    QString owner = QString::fromLatin1(CloudZoneID::currentUserDefaultName);

    SharingHome()
    {
        // Gives the household two devices, index 0 and index 1, and makes their zones in the
        // cloud. The devices are appended to this household value and the fixture does not save it
        // again; the tests hand this value to the parents' calls, which find the computers in it.
        for (const QString &name : {QStringLiteral("书房电脑"), QStringLiteral("客厅电脑")}) {
            HouseholdDevice device;
            device.id = QUuid::createUuid();
            device.name = name;
            device.account = parents.account;
            household.devices.append(device);
            HouseholdCloud::makeDeviceZones(parents, device.id, household.id);
        }
    }

    QUuid device(int index) const { return household.devices.at(index).id; }
    CloudZoneID activity(int index) const { return DeviceZones::activity(device(index), owner); }
    CloudZoneID control(int index) const { return DeviceZones::control(device(index), owner); }
    MacActivityBinding binding(int index) const { return {household.id, device(index), activity(index), {}, {}}; }
    // Any index other than 0 gives the second computer, while device() and the zones look the
    // index up in the list. Use just 0 and 1, so that the session and the binding belong together.
    FamilyAccount &computer(int index) { return index == 0 ? first : second; }

    std::optional<CloudRecord> stored(const QString &name, const CloudZoneID &zone)
    {
        // Reads the raw record through the parents' session, without the checks of the calls under
        // test, and gives nullopt when it does not exist. Tests use it to prove what was or was
        // not written, often by comparing change tags.
        return awaitCloud(parents->record(name, zone, parents->database(zone)));
    }

    /// Publishes computer 0's report with one video whose review of `version` is in `state`.
    void publishReview(const QUuid &video, const QUuid &version, VideoReview::State state, Date at)
    {
        // The report holds just this one video, so publishing again with another state replaces
        // the review instead of adding a second video.
        ReportedVideo reported;
        reported.id = video;
        reported.name = QStringLiteral("待审视频");
        reported.shared = true;
        reported.review = VideoReview{version, state, {}};
        FamilyVideoDeviceReport report = FamilyVideoDeviceReport::make(household.id, device(0), at, {reported}, {});
        // Empty bytes mean there is no cover picture; the tests that use this helper do not look
        // at thumbnails.
        awaitCloud(first->publishVideoReport(report, binding(0), [](QUuid) { return QByteArray(); }));
    }
};

// Qt Test runs each private slot as a test and takes its rows from the slot of the same name
// ending in _data. The tests share no members: those that need a cloud build their own SharingHome
// on the stack, so faults and records of one do not reach the next.
class FamilyVideoSharingTest : public QObject {
    Q_OBJECT

private slots:
    void recordsMatchTheirGoldenFiles_data()
    {
        QTest::addColumn<QString>("golden");
        QTest::addColumn<QJsonValue>("encoded");
        QTest::addColumn<QJsonValue>("reencoded");
        // `encoded` checks the writer on a value built by hand. `reencoded` reads the golden file
        // and writes it again, so a field that the reader drops is absent from the result even
        // when the writer is right. The round trip runs while the rows are being built, before the
        // first row is tested.
        const auto row = [](const char *golden, const QJsonValue &encoded, const std::function<QJsonValue(QJsonValue)> &roundTrip) {
            QTest::newRow(golden) << QString::fromLatin1(golden) << encoded << roundTrip(goldenJson(QString::fromLatin1(golden)));
        };
        row("report.json", goldenReport().toJson(),
            [](const QJsonValue &json) { return FamilyVideoDeviceReport::fromJson(json).toJson(); });
        // jqFields prints an empty object as a line of its own, so this row tells a field left out
        // from a field written empty.
        row("report-without-thumbnails.json",
            FamilyVideoDeviceReport::make(goldenFamily, goldenDevice, Date(788918400), {}, {}).toJson(),
            [](const QJsonValue &json) { return FamilyVideoDeviceReport::fromJson(json).toJson(); });
        row("cache-requests.json", goldenRequests().toJson(),
            [](const QJsonValue &json) { return DeviceCacheRequests::fromJson(json).toJson(); });
        row("cache-requests-blank.json", DeviceCacheRequests::blank(goldenFamily, goldenDevice).toJson(),
            [](const QJsonValue &json) { return DeviceCacheRequests::fromJson(json).toJson(); });
        row("parent-catalog.json", goldenParentCatalog().toJson(),
            [](const QJsonValue &json) { return ParentVideoCatalog::fromJson(json).toJson(); });
        row("preview-manifest.json", ReviewPreviewManifest{goldenFamily, 3, true}.toJson(),
            [](const QJsonValue &json) { return ReviewPreviewManifest::fromJson(json).toJson(); });
    }

    void recordsMatchTheirGoldenFiles()
    {
        QFETCH(QString, golden);
        QFETCH(QJsonValue, encoded);
        QFETCH(QJsonValue, reencoded);
        QTemporaryDir folder;
        const QStringList expected = jqFields(goldenPath(golden));
        // Without this, a golden file that yields no fields would match a value that yields none
        // either, and the row would prove nothing.
        QVERIFY(!expected.isEmpty());
        QCOMPARE(fieldsOf(folder, encoded), expected);
        QCOMPARE(fieldsOf(folder, reencoded), expected);
    }

    void recordRules()
    {
        // Reading the golden report gives the hand-built value; without thumbnail versions no
        // video has a thumbnail.
        QCOMPARE(FamilyVideoDeviceReport::fromJson(goldenJson(QStringLiteral("report.json"))), goldenReport());
        // The report completes the thumbnail with its own family and device; the map holds just
        // the video and the cover version. thumbnailJPEG later takes this value to find and check
        // the picture.
        QCOMPARE(goldenReport().thumbnail(goldenVideo),
                 (std::optional<VideoThumbnail>(VideoThumbnail{goldenFamily, goldenDevice, goldenVideo, goldenCover})));
        QVERIFY(!goldenReport().thumbnail(goldenOtherVideo));
        QVERIFY(!FamilyVideoDeviceReport::fromJson(goldenJson(QStringLiteral("report-without-thumbnails.json")))
                     .thumbnail(goldenVideo));
        // The time of observation is part of equality, so two reports that agree in all but one
        // second are different.
        FamilyVideoDeviceReport later = goldenReport();
        later.observedAt = later.observedAt.addingSeconds(1);
        QVERIFY(later != goldenReport());

        // A child's progress counts only on its own computer and in its current generation.
        struct Case {
            std::optional<QUuid> device;
            qint64 generation;
            bool found;
        };
        // The golden report has this child at generation 3. Both 2 and 4 have to fail, so the
        // generation must match exactly; "at least" or "at most" would let one of them through. A
        // child without a computer gets no progress either.
        for (const Case &row : {Case{goldenDevice, 3, true}, Case{QUuid::createUuid(), 3, false},
                                Case{std::nullopt, 3, false}, Case{goldenDevice, 2, false}, Case{goldenDevice, 4, false}}) {
            HouseholdChild child;
            child.id = goldenChild;
            child.device = row.device;
            child.generation = row.generation;
            QCOMPARE(goldenReport().progress(child).has_value(), row.found);
        }

        // One request with an action text that is not listed is left out, the others read, and
        // it is written back as it was; a key of any length is read, and only 32 bytes count
        // as a key.
        QJsonObject requests = goldenJson(QStringLiteral("cache-requests.json")).toObject();
        QJsonArray entries = requests.value(QStringLiteral("requests")).toArray();
        // The array holds each video's id followed by its request, so two requests take indexes 0
        // to 3, and index 3 is the second request. "Download" with a capital shows that the action
        // text is matched exactly.
        QJsonObject capitalised = entries.at(3).toObject();
        capitalised.insert(QStringLiteral("action"), QStringLiteral("Download"));
        entries.replace(3, capitalised);
        QJsonObject broken = requests;
        broken.insert(QStringLiteral("requests"), entries);
        const DeviceCacheRequests partial = DeviceCacheRequests::fromJson(broken);
        // Two requests less the damaged one leave one. The damaged entry is kept as raw JSON in
        // `unreadable`, and toJson puts it back, so a program that does not know an action can
        // rewrite the record without losing it.
        QCOMPARE(partial.requests.size(), goldenRequests().requests.size() - 1);
        QCOMPARE(partial.unreadable.size(), 1);
        QCOMPARE(partial.unreadable.first().request, QJsonValue(capitalised));
        QVERIFY(partial.toJson().toObject().value(QStringLiteral("requests")).toArray().contains(capitalised));
        // `requests` is still the undamaged object, because `broken` was a copy. Sixteen bytes are
        // half the length of a usable key: reading accepts them, and hasKeyFor turns them down.
        requests.insert(QStringLiteral("playbackKey"), QString::fromLatin1(QByteArray(16, 'k').toBase64()));
        const DeviceCacheRequests shortKey = DeviceCacheRequests::fromJson(requests);
        QCOMPARE(shortKey.playbackKey->size(), 16);
        // The members passed are the record's own, so the length alone decides here. The next line
        // is the counterpart with 32 bytes and its own members.
        QVERIFY(!shortKey.hasKeyFor(*shortKey.playbackMembers));
        QVERIFY(goldenRequests().hasKeyFor(*goldenRequests().playbackMembers));

        // Checks two things at once: which actions isReviewAction accepts and how their names are
        // written in JSON. The list follows the order of the loop, in which download, pause and
        // remove are left out.
        QStringList review;
        for (const SharedCacheAction action : {SharedCacheAction::download, SharedCacheAction::pause, SharedCacheAction::remove,
                                               SharedCacheAction::approve, SharedCacheAction::reject,
                                               SharedCacheAction::rescan, SharedCacheAction::preview}) {
            if (isReviewAction(action))
                review.append(SharedCacheRequest{QUuid(), action, std::nullopt}.toJson()[QStringLiteral("action")].toString());
        }
        QCOMPARE(review, (QStringList{QStringLiteral("approve"), QStringLiteral("reject"), QStringLiteral("rescan"),
                                      QStringLiteral("preview")}));
        // Each call makes a new id, even for the same action. Reports name the request they
        // applied or failed by such an id, so a repeated request has to be distinguishable from
        // the one before it.
        QVERIFY(SharedCacheRequest::make(SharedCacheAction::pause).id != SharedCacheRequest::make(SharedCacheAction::pause).id);
    }

    void previewPartsAtTheBoundary_data()
    {
        QTest::addColumn<qint64>("size");
        QTest::addColumn<qint64>("parts");
        QTest::newRow("one byte") << qint64(1) << qint64(1);
        // 16777216 is 16 * 1024 * 1024, the size of one part. This file fills a part exactly, and
        // one more byte needs a second part.
        QTest::newRow("16 MiB") << qint64(16777216) << qint64(1);
        QTest::newRow("16 MiB and one byte") << qint64(16777217) << qint64(2);
    }

    void previewPartsAtTheBoundary()
    {
        QFETCH(qint64, size);
        QFETCH(qint64, parts);
        SharingHome home;
        QTemporaryDir folder;
        const QString file = writePattern(folder, size);
        const QUuid version = QUuid::createUuid();
        awaitCloud(home.first->uploadReviewPreview(file, version, home.binding(0)));
        // The manifest is stored under this name, and the parts under the same name with "-part-"
        // and a number counted from 0.
        const QString name = QStringLiteral("video-review-") + uuidText(version);
        QCOMPARE(decodeRecordPayload<ReviewPreviewManifest>(*home.stored(name, home.activity(0))),
                 (ReviewPreviewManifest{home.household.id, parts, true}));
        for (qint64 index = 0; index < parts; ++index) {
            const std::optional<CloudRecord> part = home.stored(name + QStringLiteral("-part-%1").arg(index), home.activity(0));
            QVERIFY(part);
            // Every part but the last is full. With 16777217 bytes, part 0 has min(16777216,
            // 16777217) = 16777216 bytes and part 1 has min(16777216, 1) = 1 byte.
            QCOMPARE(QFileInfo(part->valueAs<CloudAsset>(QStringLiteral("file"))->filePath).size(),
                     std::min<qint64>(16777216, size - index * 16777216));
        }
        // The number of parts is also the first index past the end. At exactly 16 MiB this catches
        // an empty second part.
        QVERIFY(!home.stored(name + QStringLiteral("-part-%1").arg(parts), home.activity(0)));
    }

    void anInterruptedPreviewResumesAndArrivesWhole()
    {
        SharingHome home;
        QTemporaryDir folder;
        // 40 MiB is cut into 16, 16 and 8 MiB: three parts, numbered 0 to 2. That leaves a part
        // before and after the one whose upload fails.
        const qint64 size = 40 * 1024 * 1024;
        const QString file = writePattern(folder, size);
        const QUuid version = QUuid::createUuid();
        const QString name = QStringLiteral("video-review-") + uuidText(version);

        // The second part's save is lost: the upload fails, the first part stays, nothing is ready.
        home.faults.failRecord(CloudOperation::ModifyRecords, name + QStringLiteral("-part-1"), CloudErrorCode::NetworkFailure);
        // The error of the cloud comes through as a CloudError, so the caller can tell a lost
        // connection from the refusals that pairingFailureOf catches in other tests.
        QVERIFY_THROWS_EXCEPTION(CloudError, awaitCloud(home.first->uploadReviewPreview(file, version, home.binding(0))));
        // A record's change tag changes when it is saved again. Kept here, it proves later that
        // the second upload left part 0 alone.
        const QString firstTag = home.stored(name + QStringLiteral("-part-0"), home.activity(0))->recordChangeTag();
        QVERIFY(!home.stored(name + QStringLiteral("-part-1"), home.activity(0)));
        // A preview that is not ready gives no value instead of an error, even though its first
        // part is already in the cloud.
        QVERIFY(!awaitCloud(home.parents->downloadReviewPreview(version, home.device(0), home.household)));

        // The next upload sends only the missing parts.
        awaitCloud(home.first->uploadReviewPreview(file, version, home.binding(0)));
        QCOMPARE(home.stored(name + QStringLiteral("-part-0"), home.activity(0))->recordChangeTag(), firstTag);
        QCOMPARE(decodeRecordPayload<ReviewPreviewManifest>(*home.stored(name, home.activity(0))).parts, qint64(3));

        // The download is cut off at the last part: no file is left behind; asked again, it
        // gives the source's bytes.
        const QStringList before = QDir(AppPaths::privateTempDir()).entryList(QDir::Files);
        // The fault is put on the last part, by which time the two before it can already have been
        // fetched, so there is something to clean up.
        home.faults.failRecord(CloudOperation::FetchRecords, name + QStringLiteral("-part-2"), CloudErrorCode::NetworkFailure);
        QVERIFY_THROWS_EXCEPTION(CloudError,
                                 awaitCloud(home.parents->downloadReviewPreview(version, home.device(0), home.household)));
        QCOMPARE(QDir(AppPaths::privateTempDir()).entryList(QDir::Files), before);
        // A planted fault strikes once, so this same call goes through without anything being
        // reset.
        const std::optional<QString> joined =
            awaitCloud(home.parents->downloadReviewPreview(version, home.device(0), home.household));
        QVERIFY(joined);
        QCOMPARE(QFileInfo(*joined).size(), size);
        // The preview shows a family's video, so the joined file must not be readable by other
        // accounts of the computer.
        QVERIFY(!(QFile::permissions(*joined) & (QFileDevice::ReadGroup | QFileDevice::ReadOther)));
        QCOMPARE(digestOf(*joined), digestOf(file));
        // The caller owns the joined file and has to delete it. Left here, it would also break the
        // comparison with `before` at the end of the test.
        QFile::remove(*joined);

        // Cancelled before the first part: no file either.
        CancellationToken cancel;
        // The token is cancelled before the call starts, so the outcome does not depend on timing.
        // A cancelled download throws OperationCancelled, which keeps it apart from a failed one.
        cancel.cancel();
        QVERIFY_THROWS_EXCEPTION(OperationCancelled, awaitCloud(home.parents->downloadReviewPreview(
                                                         version, home.device(0), home.household, cancel)));
        QCOMPARE(QDir(AppPaths::privateTempDir()).entryList(QDir::Files), before);
    }

    void aPreviewThatGrowsIsUploadedAtItsFirstSize()
    {
        SharingHome home;
        QTemporaryDir folder;
        const QString file = writePattern(folder, 16777216);
        // Taken before the file grows, because this is the content that the parents must receive.
        const QByteArray source = digestOf(file);
        const QUuid version = QUuid::createUuid();
        const QString name = QStringLiteral("video-review-") + uuidText(version);
        // The manifest's save waits; meanwhile the file grows past its single part.
        home.faults.delayNext(CloudOperation::ModifyRecords, 1500);
        // At 500 ms the timer falls inside the 1500 ms delay, provided that the upload has reached
        // its first save by then. It fires from the event loop while awaitCloud waits. The lambda
        // holds `file` by reference, which is fine because the test is still inside that wait.
        QTimer::singleShot(500, [&] {
            QFile grow(file);
            QVERIFY(grow.open(QIODevice::Append));
            grow.write(QByteArray(1000, 'g'));
        });
        awaitCloud(home.first->uploadReviewPreview(file, version, home.binding(0)));
        // Proves that the file really grew before the upload returned; otherwise the checks below
        // would pass without testing anything. At 16777216 + 1000 bytes a fresh count would give
        // two parts, yet the manifest must still say one.
        QCOMPARE(QFileInfo(file).size(), qint64(16777216 + 1000));
        QCOMPARE(decodeRecordPayload<ReviewPreviewManifest>(*home.stored(name, home.activity(0))).parts, qint64(1));
        QVERIFY(!home.stored(name + QStringLiteral("-part-1"), home.activity(0)));
        const std::optional<QString> joined =
            awaitCloud(home.parents->downloadReviewPreview(version, home.device(0), home.household));
        // Equal to the digest from before the growth, so the 1000 added bytes did not slip into
        // the part either.
        QCOMPARE(digestOf(*joined), source);
        QFile::remove(*joined);
        // Removing the preview leaves none of its records.
        awaitCloud(home.first->removeReviewPreview(version, home.activity(0)));
        QVERIFY(!home.stored(name, home.activity(0)) && !home.stored(name + QStringLiteral("-part-0"), home.activity(0)));
    }

    void previewDownloadRefusals()
    {
        SharingHome home;
        const QUuid version = QUuid::createUuid();
        const QString name = QStringLiteral("video-review-") + uuidText(version);
        // The device id is new and not in the household, so the download is refused although no
        // preview exists at all; for a known device that would simply give no value.
        QCOMPARE(pairingFailureOf([&] { awaitCloud(home.parents->downloadReviewPreview(version, QUuid::createUuid(), home.household)); }),
                 QStringLiteral("设备已移除。"));
        // The first manifest names another family; the second names the right one but has no
        // parts. Both get the same refusal, so a ready manifest needs at least one part.
        for (const ReviewPreviewManifest &manifest :
             {ReviewPreviewManifest{QUuid::createUuid(), 1, true}, ReviewPreviewManifest{home.household.id, 0, true}}) {
            // In the first round no record exists and a new one is made. In the second the stored
            // record is changed and saved again, instead of a new one being sent under a name that
            // is already taken.
            std::optional<CloudRecord> stored = home.stored(name, home.activity(0));
            CloudRecord record = stored.value_or(CloudRecord(QStringLiteral("KVVideoReviewAsset"), CloudRecordID(name, home.activity(0))));
            setRecordPayload(record, manifest.toJson());
            awaitCloud(home.parents->saveRecord(record));
            QCOMPARE(pairingFailureOf([&] { awaitCloud(home.parents->downloadReviewPreview(version, home.device(0), home.household)); }),
                     QStringLiteral("审核文件不属于此家庭。"));
        }
        // A ready manifest whose part is gone (the computer removed it meanwhile).
        CloudRecord record = *home.stored(name, home.activity(0));
        // The manifest promises two parts and none has been stored, so the refusal now concerns
        // the parts and no longer the family.
        setRecordPayload(record, ReviewPreviewManifest{home.household.id, 2, true}.toJson());
        awaitCloud(home.parents->saveRecord(record));
        const QStringList before = QDir(AppPaths::privateTempDir()).entryList(QDir::Files);
        QCOMPARE(pairingFailureOf([&] { awaitCloud(home.parents->downloadReviewPreview(version, home.device(0), home.household)); }),
                 QStringLiteral("审核文件不完整，请稍后重试。"));
        QCOMPARE(QDir(AppPaths::privateTempDir()).entryList(QDir::Files), before);
        // A part beyond what the computer cuts is refused unread.
        QTemporaryDir folder;
        QFile oversized(folder.filePath("part"));
        // resize() sets the length without writing any content. One byte over the limit is enough,
        // because a part of exactly partBytes is what a full part measures.
        QVERIFY(oversized.open(QIODevice::WriteOnly) && oversized.resize(ReviewPreviewManifest::partBytes + 1));
        oversized.close();
        CloudRecord part(QStringLiteral("KVVideoReviewAsset"),
                         CloudRecordID(name + QStringLiteral("-part-0"), home.activity(0)));
        // A part's payload is the family's id as a plain JSON string. It is the right id here, so
        // the size is the one thing wrong with this part.
        setRecordPayload(part, QJsonValue(uuidText(home.household.id)));
        part.setValue(QStringLiteral("file"), CloudAsset{oversized.fileName()});
        awaitCloud(home.parents->saveRecord(part));
        QCOMPARE(pairingFailureOf([&] { awaitCloud(home.parents->downloadReviewPreview(version, home.device(0), home.household)); }),
                 QStringLiteral("审核文件的一部分超出大小上限，无法打开。"));
        QCOMPARE(QDir(AppPaths::privateTempDir()).entryList(QDir::Files), before);
    }

    void aDecidedReviewLosesItsPreview()
    {
        SharingHome home;
        QTemporaryDir folder;
        const QString file = writePattern(folder, 1000);
        const QUuid video = QUuid::createUuid();
        const QUuid version = QUuid::createUuid();
        const QString name = QStringLiteral("video-review-") + uuidText(version);
        // The report comes first and the preview second, as the review has to be known as waiting
        // before its state moves on. The three reports carry rising times, ten seconds apart.
        home.publishReview(video, version, VideoReview::State::failed, Date(800000000));
        awaitCloud(home.first->uploadReviewPreview(file, version, home.binding(0)));
        // Failed, then pending: still waiting, the preview stays.
        home.publishReview(video, version, VideoReview::State::pending, Date(800000010));
        QVERIFY(home.stored(name, home.activity(0)));
        // Approved: the preview goes before the report is written.
        home.publishReview(video, version, VideoReview::State::approved, Date(800000020));
        QVERIFY(!home.stored(name, home.activity(0)) && !home.stored(name + QStringLiteral("-part-0"), home.activity(0)));
        // The parents still receive the report with the approved state, so deleting the preview
        // did not take the place of publishing.
        const auto status = awaitCloud(home.parents->videoStatusWithKey(home.device(0), home.household));
        QCOMPARE(status.report->videos.constFirst().review->state, VideoReview::State::approved);
    }

    void theParentsReadAComputersLibrary()
    {
        SharingHome home;
        // Nothing published and no requests: no report, no requests, no key.
        FamilyPairing::DeviceVideoStatus status = awaitCloud(home.parents->videoStatusWithKey(home.device(0), home.household));
        QVERIFY(!status.report && status.requests.isEmpty() && !status.playbackKey);
        QCOMPARE(pairingFailureOf([&] { awaitCloud(home.parents->videoStatusWithKey(QUuid::createUuid(), home.household)); }),
                 QStringLiteral("请重新选择家庭设备。"));

        // A published report with a thumbnail, and the playback key made for the members.
        const QUuid cover = QUuid::createUuid();
        ReportedVideo video;
        video.id = QUuid::createUuid();
        video.name = QStringLiteral("小猪");
        FamilyVideoDeviceReport report = FamilyVideoDeviceReport::make(home.household.id, home.device(0), Date::now(), {video}, {});
        report.thumbnailVersions = QMap<QUuid, QUuid>{{video.id, cover}};
        // The cover is handed over as a PNG, and the parents get a JPEG below that meets the
        // thumbnail rules, so publishing converts the picture.
        awaitCloud(home.first->publishVideoReport(report, home.binding(0),
                                                  [](QUuid) { return pngPicture(Qt::red, 640, 480); }));
        const QStringList members{QStringLiteral("_parent"), QStringLiteral("_computer"), QString()};
        // The parents create the key in the computer's control zone, where the cache requests are
        // stored too. Until this call the status had no key.
        awaitCloud(home.parents->ensurePlaybackKey(home.household.id, home.device(0), home.control(0), members));
        status = awaitCloud(home.parents->videoStatusWithKey(home.device(0), home.household));
        QCOMPARE(status.report->videos, report.videos);
        QCOMPARE(status.playbackKey->size(), 32);
        // The key exists by now, and videoStatus still leaves it out; a caller that needs it has
        // to ask through videoStatusWithKey.
        QVERIFY(!awaitCloud(home.parents->videoStatus(home.device(0), home.household)).playbackKey);
        // The thumbnail is looked up in the report the parents just read, so it names the cover
        // version that was published. This is the order to keep: status first, then the picture.
        const QByteArray jpeg = awaitCloud(home.parents->thumbnailJPEG(*status.report->thumbnail(video.id), home.household));
        QVERIFY(isValidThumbnailJPEG(jpeg));
        // The computer reads the same key; the same members keep it, other members or order replace it.
        QCOMPARE(awaitCloud(home.first->videoCacheRequests(home.binding(0))).playbackKey, status.playbackKey);
        awaitCloud(home.parents->ensurePlaybackKey(home.household.id, home.device(0), home.control(0), members));
        QCOMPARE(awaitCloud(home.first->videoCacheRequests(home.binding(0))).playbackKey, status.playbackKey);
        // The same three members with the first two exchanged. The list is compared in order, so
        // callers have to build it in a stable order or they replace the key each time.
        const QStringList swapped{members[1], members[0], members[2]};
        awaitCloud(home.parents->ensurePlaybackKey(home.household.id, home.device(0), home.control(0), swapped));
        QVERIFY(awaitCloud(home.first->videoCacheRequests(home.binding(0))).playbackKey != status.playbackKey);

        // A replaced cover: the old version is gone; thumbnails of strangers are refused unread.
        report.thumbnailVersions = QMap<QUuid, QUuid>{{video.id, QUuid::createUuid()}};
        report.observedAt = report.observedAt.addingSeconds(1);
        awaitCloud(home.first->publishVideoReport(report, home.binding(0),
                                                  [](QUuid) { return pngPicture(Qt::blue, 640, 480); }));
        // `status` still holds the earlier report and therefore asks for the old cover version.
        // The answer tells the parents to read the status again.
        QCOMPARE(pairingFailureOf([&] { awaitCloud(home.parents->thumbnailJPEG(*status.report->thumbnail(video.id), home.household)); }),
                 QStringLiteral("视频封面已更新。"));
        VideoThumbnail stranger = *status.report->thumbnail(video.id);
        // Just the device differs from a thumbnail that belongs to the household, so the refusal
        // comes from the device check.
        stranger.device = QUuid::createUuid();
        QCOMPARE(pairingFailureOf([&] { awaitCloud(home.parents->thumbnailJPEG(stranger, home.household)); }),
                 QStringLiteral("封面与家庭设备不匹配。"));

        // A computer whose activity zone names another household shows nothing, without failing.
        CloudRecord marker = *home.stored(QStringLiteral("household"), home.activity(0));
        // The zone's "household" record says which family it belongs to. The published report and
        // the key are still stored, but the parents must not see them once the id no longer
        // matches.
        marker.setValue(QStringLiteral("familyID"), uuidText(QUuid::createUuid()));
        awaitCloud(home.parents->saveRecord(marker));
        status = awaitCloud(home.parents->videoStatusWithKey(home.device(0), home.household));
        QVERIFY(!status.report && status.requests.isEmpty() && !status.playbackKey);
    }

    void aVideoThatDoesNotDecodeLeavesTheOthersShown_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QJsonValue>("value");
        // A reported video with `key` set to `value` (undefined: removed); without a key the
        // entry is `value` itself.
        QTest::newRow("a cache phase of a later version") << "cache" << QJsonValue(QJsonObject{{"phase", "transcoding"}, {"bytes", 1}, {"expected", 2}});
        QTest::newRow("shared as text") << "shared" << QJsonValue("yes");
        QTest::newRow("no id") << "id" << QJsonValue(QJsonValue::Undefined);
        QTest::newRow("not an object") << QString() << QJsonValue(QJsonArray{1, 2});
    }

    void aVideoThatDoesNotDecodeLeavesTheOthersShown()
    {
        QFETCH(QString, key);
        QFETCH(QJsonValue, value);
        SharingHome home;
        QList<ReportedVideo> videos;
        for (const QString &name : {QStringLiteral("小猪"), QStringLiteral("小羊")}) {
            ReportedVideo video;
            video.id = QUuid::createUuid();
            video.name = name;
            videos.append(video);
        }
        FamilyVideoDeviceReport report = FamilyVideoDeviceReport::make(home.household.id, home.device(0), Date::now(), videos, {});
        // Holds `report` by reference, so a later call publishes whatever the report contains by
        // then. The end of the test uses this after changing the videos and the time.
        auto publish = [&] { awaitCloud(home.first->publishVideoReport(report, home.binding(0), [](QUuid) { return QByteArray(); })); };
        publish();
        // The computer's own report, as a damaged or later version of it writes it: the
        // broken video between the two good ones.
        const QString name = QStringLiteral("video-library-") + uuidText(home.household.id);
        CloudRecord stored = *awaitCloud(home.first->record(name, home.activity(0), home.first->database(home.activity(0))));
        QJsonObject json = recordPayloadJson(stored).toObject();
        QJsonArray entries = json.value("videos").toArray();
        QJsonValue broken = value;
        if (!key.isEmpty()) {
            QJsonObject video = entries.first().toObject();
            if (value.isUndefined())
                video.remove(key);
            else
                video.insert(key, value);
            broken = video;
        }
        // Index 1 puts the broken entry between the two good ones. A reader that stopped at the
        // first error would lose the second video, and one that dropped the record would lose
        // both.
        entries.insert(1, broken);
        json.insert("videos", entries);
        setRecordPayload(stored, json);
        // Saved as a raw record, because publishVideoReport takes a typed report, which cannot
        // hold an entry that does not decode.
        awaitCloud(home.first->saveRecord(stored));

        // ignoreMessage also fails the test when the warning does not come, so the skipped entry
        // has to be logged. The next read of the same record runs under failOnWarning, which shows
        // that the warning is given once and not at each refresh.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("A zone record was skipped: " + name));
        QCOMPARE(awaitCloud(home.parents->videoStatus(home.device(0), home.household)).report->videos, videos);
        QTest::failOnWarning(QRegularExpression("A zone record was skipped"));
        QCOMPARE(awaitCloud(home.parents->videoStatus(home.device(0), home.household)).report->videos, videos);
        // The computer's next report replaces it with what its library holds now.
        report.videos.removeLast();
        report.observedAt = report.observedAt.addingSeconds(1);
        publish();
        const FamilyPairing::DeviceVideoStatus status = awaitCloud(home.parents->videoStatus(home.device(0), home.household));
        QCOMPARE(status.report->videos, report.videos);
        // The computer is the source of its own report and writes it anew, so the broken entry
        // disappears. The shared catalogue behaves differently: there such an entry is carried
        // along, as the catalogue test below checks.
        QVERIFY(status.report->unreadable.isEmpty());
    }

    void aCatalogueVideoThatDoesNotDecodeLeavesTheOthersOffered_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QJsonValue>("value");
        // A shared video with `key` set to `value` (undefined: removed); without a key the
        // entry is `value` itself.
        QTest::newRow("added as text") << "added" << QJsonValue("yesterday");
        QTest::newRow("no id") << "id" << QJsonValue(QJsonValue::Undefined);
        QTest::newRow("not an object") << QString() << QJsonValue("video");
    }

    void aCatalogueVideoThatDoesNotDecodeLeavesTheOthersOffered()
    {
        QFETCH(QString, key);
        QFETCH(QJsonValue, value);
        SharingHome home;
        const QUuid first = QUuid::createUuid();
        const QUuid second = QUuid::createUuid();
        awaitCloud(home.parents->addSharedVideo(DouyinVideo{QStringLiteral("1"), QStringLiteral("恐龙")}, first,
                                                Date(800000000), std::nullopt, home.household));
        // The parents' own master copy in their household zone, with a broken video after the
        // first; the second arrives after it.
        const QString name = QStringLiteral("videos-") + uuidText(home.household.id);
        CloudRecord master = *home.stored(name, home.household.zone);
        QJsonObject json = recordPayloadJson(master).toObject();
        // The master copy keeps the catalogue under "catalog", while a computer's copy has its
        // fields at the top level. That is why the two are read differently at the end of the
        // test.
        QJsonObject catalog = json.value("catalog").toObject();
        QJsonArray videos = catalog.value("videos").toArray();
        QJsonValue broken = value;
        if (!key.isEmpty()) {
            QJsonObject video = videos.first().toObject();
            // The entry starts as a copy of the first video. With an id of its own it fails for
            // the planted reason and not as a duplicate; in the "no id" row this id is removed
            // again.
            video.insert("id", uuidText(QUuid::createUuid()));
            if (value.isUndefined())
                video.remove(key);
            else
                video.insert(key, value);
            broken = video;
        }
        videos.append(broken);
        catalog.insert("videos", videos);
        json.insert("catalog", catalog);
        setRecordPayload(master, json);
        awaitCloud(home.parents->saveRecord(master));

        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("A zone record was skipped: " + name));
        // This add has to read the damaged master copy, save it and copy it to the computers, so
        // the broken entry passes through every step that could drop it.
        awaitCloud(home.parents->addSharedVideo(DouyinVideo{QStringLiteral("2"), QStringLiteral("恐龙蛋")}, second,
                                                Date(800000100), std::nullopt, home.household));
        auto offered = [&home] {
            QList<QUuid> ids;
            for (const SharedVideo &video : awaitCloud(home.first->familyVideoCatalog(home.binding(0))).videos)
                ids.append(video.id);
            return ids;
        };
        // The computer reads its own copy, a different record from the master, so the warning is
        // expected once more.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("A zone record was skipped: " + name));
        // The video added last stands first, and the broken entry between the offered ones and the
        // stored ones is simply not listed.
        QCOMPARE(offered(), (QList<QUuid>{second, first}));
        // Reported once; the master copy and the computers' copies keep it as it was.
        QTest::failOnWarning(QRegularExpression("A zone record was skipped"));
        QCOMPARE(offered(), (QList<QUuid>{second, first}));
        QCOMPARE(awaitCloud(home.parents->familyVideoCatalog(home.household)).videos.size(), 2);
        const QJsonArray kept =
            recordPayloadJson(*home.stored(name, home.household.zone)).toObject().value("catalog").toObject().value("videos").toArray();
        // The raw array still has three entries, the two good videos and the broken one, while the
        // typed catalogue shows two.
        QCOMPARE(kept.size(), 3);
        QVERIFY(kept.contains(broken));
        QVERIFY(recordPayloadJson(*home.stored(name, home.control(0))).toObject().value("videos").toArray().contains(broken));
    }

    void requestsAreCheckedBeforeTheyAreStored_data()
    {
        // `setup` names what is made wrong before the request is sent, and is empty when nothing
        // is. `failure` is the text expected; empty means that the request must be stored.
        QTest::addColumn<QString>("setup");
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("failure");
        QTest::newRow("approve waiting version") << QString() << QStringLiteral("approve") << QString();
        QTest::newRow("download shared video") << QString() << QStringLiteral("download") << QString();
        QTest::newRow("approve without version") << QStringLiteral("no version") << QStringLiteral("approve")
                                                 << QStringLiteral("审核状态已变化。");
        QTest::newRow("approve decided review") << QStringLiteral("decided") << QStringLiteral("approve")
                                                << QStringLiteral("审核状态已变化。");
        QTest::newRow("remove unshared video") << QStringLiteral("unshared") << QStringLiteral("remove")
                                               << QStringLiteral("分享视频已移除。");
        QTest::newRow("unknown computer") << QStringLiteral("unknown computer") << QStringLiteral("pause")
                                          << QStringLiteral("设备已移除。");
        QTest::newRow("control zone of another household") << QStringLiteral("marker") << QStringLiteral("pause")
                                                           << QStringLiteral("这台电脑的家庭绑定已变化。");
        QTest::newRow("requests of another computer") << QStringLiteral("foreign record") << QStringLiteral("pause")
                                                      << QStringLiteral("视频缓存请求与设备不匹配。");
    }

    void requestsAreCheckedBeforeTheyAreStored()
    {
        QFETCH(QString, setup);
        QFETCH(QString, action);
        QFETCH(QString, failure);
        SharingHome home;
        const QUuid version = QUuid::createUuid();
        const QUuid reviewed = QUuid::createUuid();
        // `clear` is a decided state, so approving has nothing left to act on. In the other rows
        // the review is pending, and their refusals have to come from elsewhere.
        home.publishReview(reviewed, version, setup == QLatin1String("decided") ? VideoReview::State::clear
                                                                               : VideoReview::State::pending,
                           Date::now());
        const QUuid shared = QUuid::createUuid();
        awaitCloud(home.parents->addSharedVideo(DouyinVideo{QStringLiteral("701"), QStringLiteral("恐龙")}, shared,
                                                Date::now(), std::nullopt, home.household));
        // An earlier request about the shared video: replaced by a new one about it, kept
        // beside one about another video.
        const SharedCacheRequest earlier = SharedCacheRequest::make(SharedCacheAction::pause);
        // The record has the right name and zone but names another computer inside. It is written
        // directly, since sendCacheRequest would fill in the right device. No earlier request is
        // sent in this case.
        if (setup == QLatin1String("foreign record")) {
            HouseholdCloud::saveRecord(home.parents, QStringLiteral("KVVideoCacheRequests"),
                                       QStringLiteral("video-cache-requests-") + uuidText(home.household.id),
                                       home.control(0), DeviceCacheRequests::blank(home.household.id, QUuid::createUuid()).toJson());
        } else {
            awaitCloud(home.parents->sendCacheRequest(earlier, shared, home.device(0), home.household));
            QCOMPARE(awaitCloud(home.first->videoCacheRequests(home.binding(0))).requests.value(shared), earlier);
        }
        // The marker is changed after the earlier request was stored; done before, that request
        // would itself be refused.
        if (setup == QLatin1String("marker")) {
            CloudRecord marker = *home.stored(QStringLiteral("household"), home.control(0));
            marker.setValue(QStringLiteral("familyID"), uuidText(QUuid::createUuid()));
            awaitCloud(home.parents->saveRecord(marker));
        }
        const bool review = action == QLatin1String("approve");
        // Only the approve rows name a version, and "no version" leaves it out even there.
        // Download, pause and remove concern the shared video as a whole.
        const std::optional<QUuid> named = review && setup != QLatin1String("no version") ? std::optional(version) : std::nullopt;
        const SharedCacheRequest request =
            SharedCacheRequest::make(review ? SharedCacheAction::approve
                                            : action == QLatin1String("download") ? SharedCacheAction::download
                                            : action == QLatin1String("remove")   ? SharedCacheAction::remove
                                                                                  : SharedCacheAction::pause,
                                     named);
        // Approving targets the video in the computer's report and the other actions the one in
        // the family's catalogue. For "unshared" the id is new, so the catalogue does not know it.
        const QUuid video = review ? reviewed : setup == QLatin1String("unshared") ? QUuid::createUuid() : shared;
        const QUuid device = setup == QLatin1String("unknown computer") ? QUuid::createUuid() : home.device(0);
        // Both branches above have stored a record by now, the foreign one or the one with the
        // earlier request, so `before` has a value when its tag is compared.
        const std::optional<CloudRecord> before =
            home.stored(QStringLiteral("video-cache-requests-") + uuidText(home.household.id), home.control(0));
        // pairingFailureOf gives an empty text when nothing is thrown, so this one line covers the
        // accepted and the refused rows.
        QCOMPARE(pairingFailureOf([&] { awaitCloud(home.parents->sendCacheRequest(request, video, device, home.household)); }),
                 failure);
        const std::optional<CloudRecord> after =
            home.stored(QStringLiteral("video-cache-requests-") + uuidText(home.household.id), home.control(0));
        if (!failure.isEmpty()) {
            // An unchanged tag means that the record was not saved again: a refused request leaves
            // the earlier ones exactly as they were.
            QCOMPARE(after->recordChangeTag(), before->recordChangeTag());
            return;
        }
        const DeviceCacheRequests stored = decodeRecordPayload<DeviceCacheRequests>(*after);
        QCOMPARE(stored.requests.value(video), request);
        // The download is about the shared video and replaces the earlier pause, leaving 1. The
        // approval is about the reviewed video and stands beside it, making 2.
        QCOMPARE(stored.requests.size(), qsizetype(video == shared ? 1 : 2));
        // Sending a request does not create a playback key; that is left to ensurePlaybackKey.
        QVERIFY(!stored.playbackKey && !stored.playbackMembers);
    }

    void cataloguesRoundTripWithConflicts()
    {
        SharingHome home;
        const QUuid dinosaurs = QUuid::createUuid();
        const QUuid songs = QUuid::createUuid();
        const QString catalogName = QStringLiteral("videos-") + uuidText(home.household.id);
        // Reads the copy in the computer's own control zone through that computer's session, so
        // the checks below see what was really delivered and not what the parents hold.
        const auto computerCatalog = [&](int index) {
            return awaitCloud(home.computer(index)->familyVideoCatalog(home.binding(index)));
        };
        // Before anything is shared each computer reads its family's empty catalogue.
        QCOMPARE(computerCatalog(1), FamilyVideoCatalog::empty(home.household.id));

        // The first add creates the master copy and copies revision 1 to both computers.
        FamilyVideoCatalog catalog = awaitCloud(home.parents->addSharedVideo(
            DouyinVideo{QStringLiteral("701"), QStringLiteral("恐龙")}, dinosaurs, Date(800000000),
            QStringList{QStringLiteral("科学")}, home.household));
        QCOMPARE(catalog.revision, qint64(1));
        QCOMPARE(computerCatalog(0), catalog);
        QCOMPARE(computerCatalog(1), catalog);
        // The catalogue has the same record name in the household zone and in each control zone;
        // the zone and the record type tell the master copy from the copies. The copy also carries
        // the revision as a field outside its payload.
        const CloudRecord copy = *home.stored(catalogName, home.control(1));
        QCOMPARE(copy.recordType(), QStringLiteral("KVFreeVideos"));
        QCOMPARE(copy.valueAs<qint64>(QStringLiteral("revision")), std::optional<qint64>(1));
        QCOMPARE(home.stored(catalogName, home.household.zone)->recordType(), QStringLiteral("KVFamilyVideos"));

        // The master copy changed on the server since it was loaded (another parent saved in
        // between): the add fails with the conflict.
        home.faults.failRecord(CloudOperation::ModifyRecords, catalogName, CloudErrorCode::ServerRecordChanged);
        // The fault matches the record name, which the master and the copies share. The master is
        // saved first and so meets it, and the call stops before reaching the computers; the two
        // revisions checked below stay at 1.
        QCOMPARE(pairingFailureOf([&] {
                     awaitCloud(home.parents->addSharedVideo(DouyinVideo{QStringLiteral("702"), QStringLiteral("数字歌")},
                                                             songs, Date(800000100), std::nullopt, home.household));
                 }),
                 QStringLiteral("云端记录刚被更新，请核对最新内容后重试。"));
        // Nothing was saved or published: the same request again applies it once.
        QCOMPARE(awaitCloud(home.parents->familyVideoCatalog(home.household)).revision, qint64(1));
        QCOMPARE(computerCatalog(0).revision, qint64(1));
        catalog = awaitCloud(home.parents->addSharedVideo(DouyinVideo{QStringLiteral("702"), QStringLiteral("数字歌")},
                                                          songs, Date(800000100), std::nullopt, home.household));
        QCOMPARE(catalog.revision, qint64(2));
        // The newest video comes first, so the entry just added is at the front.
        QCOMPARE(catalog.videos.constFirst().id, songs);
        QCOMPARE(computerCatalog(0), catalog);
        QCOMPARE(computerCatalog(1), catalog);

        // Re-tagging changes the entry: saved and copied as revision 3.
        awaitCloud(home.parents->updateSharedVideoTags({QStringLiteral("儿歌")}, songs, Date(800000200), home.household));
        // The revision counts changes, not calls: two adds and one new set of tags make 3. The
        // repeated add that follows leaves it at 3.
        QCOMPARE(computerCatalog(1).revision, qint64(3));
        // Repeating an applied add changes nothing and publishes again.
        QCOMPARE(awaitCloud(home.parents->addSharedVideo(DouyinVideo{QStringLiteral("702"), QStringLiteral("数字歌")},
                                                         songs, Date(800000100), std::nullopt, home.household))
                     .revision,
                 qint64(3));

        // Removing keeps the receipt: the add that made the entry does not bring it back.
        awaitCloud(home.parents->removeSharedVideo(dinosaurs, home.household));
        // The removal is a change like the others and makes revision 4. The add repeated after it
        // returns 4 as well, with the songs as the one video left.
        QCOMPARE(computerCatalog(0).revision, qint64(4));
        catalog = awaitCloud(home.parents->addSharedVideo(DouyinVideo{QStringLiteral("701"), QStringLiteral("恐龙")},
                                                          dinosaurs, Date(800000000), std::nullopt, home.household));
        QCOMPARE(catalog.revision, qint64(4));
        QCOMPARE(catalog.videos.size(), qsizetype(1));
        // Tags for a removed video are refused instead of ignored, so the parents learn that the
        // entry is gone.
        QCOMPARE(pairingFailureOf([&] {
                     awaitCloud(home.parents->updateSharedVideoTags({QStringLiteral("科学")}, dinosaurs, Date(800000300),
                                                                    home.household));
                 }),
                 QStringLiteral("这部视频已被移除。"));

        // A computer that has not joined yet is skipped and named in the failure; the other is served.
        CloudRecord marker = *home.stored(QStringLiteral("household"), home.control(0));
        marker.setValue(QStringLiteral("familyID"), uuidText(QUuid::createUuid()));
        awaitCloud(home.parents->saveRecord(marker));
        // The failure is raised after the work is done: the master copy is changed and computer 1
        // already has revision 5. The caller must not take it to mean that nothing happened.
        QCOMPARE(pairingFailureOf([&] { awaitCloud(home.parents->removeSharedVideo(songs, home.household)); }),
                 QStringLiteral("正在等待设备完成家庭配对。"));
        QCOMPARE(computerCatalog(1).revision, qint64(5));
        // The computer that was skipped can still read its catalogue without an error. It keeps
        // the last copy it was given, revision 4, which still lists the songs.
        QCOMPARE(pairingFailureOf([&] { computerCatalog(0); }), QString());
        QCOMPARE(computerCatalog(0).revision, qint64(4));

        // A catalogue of another household is refused before anything is written.
        QCOMPARE(pairingFailureOf([&] {
                     // Revision 9 is above everything published so far, so an old revision cannot
                     // be the reason for the refusal; the household id is.
                     awaitCloud(home.parents->publishFreeVideos(FamilyVideoCatalog{QUuid::createUuid(), 9, {}}, home.household));
                 }),
                 QStringLiteral("家庭视频库已变化。"));
    }

    void aConflictAtOneComputerDoesNotStopTheNext()
    {
        SharingHome home;
        const QString catalogName = QStringLiteral("videos-") + uuidText(home.household.id);
        // Built locally and handed straight to publishFreeVideos, without a master copy being
        // saved. The fault planted below therefore meets the first computer's copy and not the
        // master.
        FamilyVideoCatalog catalog = FamilyVideoCatalog::empty(home.household.id);
        catalog.add(DouyinVideo{QStringLiteral("701"), QStringLiteral("恐龙")}, QUuid::createUuid(), Date(800000000),
                    std::nullopt);
        // The first computer's save meets a changed server copy.
        home.faults.failRecord(CloudOperation::ModifyRecords, catalogName, CloudErrorCode::ServerRecordChanged);
        // The conflict is remembered while the second computer is served, and thrown afterwards.
        // The checks that follow show both halves: no copy at computer 0 and the whole catalogue
        // at computer 1.
        QCOMPARE(pairingFailureOf([&] { awaitCloud(home.parents->publishFreeVideos(catalog, home.household)); }),
                 QStringLiteral("云端记录刚被更新，请核对最新内容后重试。"));
        QVERIFY(!home.stored(catalogName, home.control(0)));
        QCOMPARE(awaitCloud(home.second->familyVideoCatalog(home.binding(1))), catalog);
        // Published again: only the computer without this revision is written.
        const QString tag = home.stored(catalogName, home.control(1))->recordChangeTag();
        awaitCloud(home.parents->publishFreeVideos(catalog, home.household));
        QCOMPARE(awaitCloud(home.first->familyVideoCatalog(home.binding(0))), catalog);
        QCOMPARE(home.stored(catalogName, home.control(1))->recordChangeTag(), tag);
    }
};

} // namespace

// The class has Q_OBJECT and is declared in a .cpp file, so the .moc include has to stay below it,
// where the class is already known.
KIVORA_REGISTER_TEST(FamilyVideoSharingTest)
#include "FamilyVideoSharingTest.moc"
