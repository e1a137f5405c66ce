#include "KivoraCore/Foundation/UuidText.h"
#include "tests/Kivora/LibraryMedia/LibraryMediaVideos.h"
#include "tests/Kivora/WebVideo/WebVideoTestSite.h"
#include "tests/KivoraCore/Household/HouseholdPeerProcess.h"
#include "tests/KivoraPlatform/Cloud/CloudTestSupport.h"
#include "tests/e2e/FamilyDesktopDriver.h"
#include "tests/e2e/HouseholdComputer.h"
#include "tests/e2e/KivoraProcess.h"
#include "tests/e2e/SharedWorkSite.h"
#include "tests/e2e/TestComputer.h"
#include "tests/support/DesktopSession.h"
#include "tests/support/ScreenReader.h"
#include "tests/support/TestRegistry.h"
#include "tests/support/XWindowProbe.h"

#include "KivoraCore/FamilyCloud/FamilyVideoDeviceReport.h"
#include "KivoraCore/Foundation/Date.h"
#include "KivoraCore/Household/DeviceZones.h"
#include "KivoraCore/ParentAccess/LocalPIN.h"
#include "KivoraCore/ParentAccess/PINVerifier.h"
#include "KivoraCore/Profiles/DeviceSecret.h"
#include "KivoraCore/Video/DouyinVideo.h"
#include "KivoraCore/Video/VaultReader.h"
#include "KivoraCore/VideoCache/CacheRecord.h"
#include "KivoraCore/VideoCache/CacheSealedFile.h"
#include "KivoraPlatform/Cloud/CloudFaults.h"
#include "KivoraPlatform/Cloud/CloudFolder.h"
#include "KivoraPlatform/Paths/AppPaths.h"

#include <QDeadlineTimer>
#include <QDirIterator>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>
#include <QUuid>

#include <algorithm>
#include <ctime>
#include <functional>
#include <memory>
#include <optional>

#include <unistd.h>

using namespace kivora;
using namespace kivora::test;
using Driver = FamilyDesktopDriver;

namespace {

const QString cacheParentPIN = QStringLiteral("2468");
const QString cacheChild = QStringLiteral("小明");
/// The program's pause between two refresh passes, set short for the test.
constexpr int cacheRefreshPeriodMs = 3000;
/// How long a download, its sealing and its screening may take on a loaded machine.
constexpr int cacheSettleMs = 300000;

QByteArray cacheFileBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QString cacheReportedPhase(const QJsonObject &video)
{
    return video.value(QStringLiteral("cache")).toObject().value(QStringLiteral("phase")).toString();
}

/// Whether the report offers the parents the cover of `id`: it does for the videos a child
/// may play from the cache, and for no copy that waits for a review.
bool cacheOffersCover(const QJsonObject &report, const QString &id)
{
    const FamilyVideoDeviceReport decoded = FamilyVideoDeviceReport::fromJson(report);
    return decoded.thumbnailVersions && decoded.thumbnailVersions->contains(QUuid::fromString(id));
}

/// The stored copies of the cache as sealed on disk, opened with the device video key: the
/// record of each entry folder.
QList<CacheRecord> cacheSealedRecords(const QString &cacheFolder, const QByteArray &key)
{
    QList<CacheRecord> records;
    for (const QString &name : QDir(cacheFolder).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        const QUuid id = QUuid::fromString(name);
        if (id.isNull())
            continue;
        const QString record = QDir(cacheFolder).filePath(name + QStringLiteral("/record"));
        records.append(CacheRecord::fromJson(CacheSealedFile::read(record, key, id)));
    }
    return records;
}

/// The plaintext of a stored copy's vault file.
QByteArray cacheUnsealedCopy(const QString &entryFolder, const CacheRecord &record, const QByteArray &key)
{
    VaultReader reader(record.media, entryFolder, key);
    QByteArray plain(qsizetype(record.media.size), Qt::Uninitialized);
    qint64 done = 0;
    // Each read ends at the end of a chunk.
    while (done < plain.size()) {
        const qint64 read = reader.read(plain.data() + done, plain.size() - done);
        if (read <= 0)
            return {};
        done += read;
    }
    return plain;
}

/// Whether some file under `folder` holds `needle` (a run of a served video's bytes).
bool cacheFileHoldsSample(const QString &folder, const QByteArray &needle)
{
    QDirIterator files(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        if (cacheFileBytes(files.next()).contains(needle))
            return true;
    }
    return false;
}

} // namespace

/// The video cache of the real program, paired with a household whose parents' phone is
/// household_peer in processes of its own. The parents share two works of the short-video
/// service; the service's player pages are on a local HTTPS site that the program's web
/// engine finds under the service's host name and trusts through the desktop's NSS
/// database, and the media files come from the same site, which the program's downloads
/// trust through the test authority. The program downloads each video, seals it into the
/// vault and screens it with the model it carries: the moving test picture comes out clear,
/// the video with two seconds of the flagged picture waits for the parents' review. The
/// parents read both states in the computer's report, where only the playable copy offers its
/// cover; the family's child finds only the clear video in the library and plays it from the
/// cache to its end. The parents ask for the flagged copy's preview and get the served bytes,
/// and approve it from their own process: the report and the sealed record say approved, the
/// cover is offered, the preview leaves the cloud, and the child plays the video from the
/// cache. The sealed records on disk name the pages and open to the served bytes; no plain
/// copy is left anywhere in the program's folders or its temporary folder.
class VideoCacheDesktopTest : public QObject {
    Q_OBJECT

    /// One video the parents share: its work on the service, its title, the parts it is made
    /// of, the file the site serves for it and the family's id for it.
    struct SharedClip {
        QString work;
        QString title;
        ScreeningVideoParts parts;
        QByteArray bytes;
        QString entry;
    };

private slots:
    void initTestCase()
    {
        QVERIFY2(m_driver.isConnected(), "no X display: run this test under xvfb-run");
        // The household's rules are made here too: in the program's midday zone, so its
        // viewing hours hold whenever the test runs.
        qputenv("TZ", middayTimeZone().toUtf8());
        tzset();
    }

    void aSharedVideoIsCachedScreenedAndApproved()
    {
        DesktopSession desktop;
        QVERIFY(Driver::enter(desktop));
        // The parent PIN only: the household brings the child.
        LocalPIN record = LocalPIN::load();
        record.setVerifier(PINVerifier::make(cacheParentPIN), std::nullopt);
        record.save();
        QTemporaryDir work;
        QVERIFY(work.isValid());
        QList<SharedClip> clips{{QStringLiteral("7300000000000000001"), QStringLiteral("彩色方块"), {{6, false}}, {}, {}},
                                {QStringLiteral("7300000000000000002"), QStringLiteral("小熊跳舞"),
                                 {{2, false}, {2, true}, {2, false}}, {}, {}}};
        for (SharedClip &clip : clips) {
            const QString file = work.filePath(clip.work + QStringLiteral(".mp4"));
            QVERIFY2(makeScreeningVideo(file, clip.parts), "ffmpeg could not make the video");
            clip.bytes = cacheFileBytes(file);
            QVERIFY(!clip.bytes.isEmpty());
        }
        QVERIFY(serveTheVideos(desktop, work.path(), clips));

        // The household, this computer in it, and the two shared works.
        m_parents.emplace(CloudFolder::defaultPath(), newCloudAccount(), QStringLiteral("parents"),
                          work.filePath(QStringLiteral("parents")));
        m_parents->require({QStringLiteral("create-household")});
        const QString computerAccount = newCloudAccount();
        m_installation = joinHouseholdBeforeStart(desktop, *m_parents, computerAccount);
        m_parents->require({QStringLiteral("add-child"), cacheChild});
        m_parents->require({QStringLiteral("assign"), cacheChild, m_installation});
        m_parents->require({QStringLiteral("reconcile")});
        for (SharedClip &clip : clips) {
            clip.entry = uuidText(QUuid::createUuid());
            m_parents->require({QStringLiteral("share-video"), clip.entry, clip.work, clip.title,
                                QString::number(Date::now().unixSeconds(), 'f', 3)});
        }

        ScreenReader reader(desktop.variables().value(QStringLiteral("DBUS_SESSION_BUS_ADDRESS")));
        std::unique_ptr<KivoraProcess> program;
        QVERIFY(launchTheProgram(program, desktop, reader));
        KivoraProcess *kivora = program.get();

        // Both copies are stored; the clear one may play, the flagged one waits for a decision.
        const QString clearEntry = clips.at(0).entry;
        const QString flaggedEntry = clips.at(1).entry;
        QJsonObject report;
        QVERIFY2(waitForVideoReport(*m_parents, m_installation, report,
                               [&](const QJsonObject &latest) {
                                   return reportedReviewState(reportedVideo(latest, clearEntry)) == u"clear"
                                       && reportedReviewState(reportedVideo(latest, flaggedEntry)) == u"pending";
                               },
                               cacheSettleMs),
                 qPrintable(QJsonDocument(report).toJson(QJsonDocument::Compact) + kivora->errorOutput()));
        // The web engine found the player pages under the service's name; the program
        // fetched the media files they name.
        for (const SharedClip &clip : clips) {
            const QList<WebVideoSiteRequest> requests = m_site.requests();
            QVERIFY(std::any_of(requests.cbegin(), requests.cend(), [&](const WebVideoSiteRequest &request) {
                return request.path == sharedPlayerPath(clip.work) && request.host == sharedPlayerHost().toUtf8();
            }));
            QVERIFY(std::any_of(requests.cbegin(), requests.cend(), [&](const WebVideoSiteRequest &request) {
                return request.path == sharedMediaPath(clip.work);
            }));
        }
        for (const SharedClip &clip : clips) {
            const QJsonObject video = reportedVideo(report, clip.entry);
            QCOMPARE(cacheReportedPhase(video), QStringLiteral("cached"));
            QCOMPARE(video.value(QStringLiteral("shared")).toBool(), true);
            QCOMPARE(video.value(QStringLiteral("name")).toString(), clip.title);
        }
        const QJsonObject pending = reportedVideo(report, flaggedEntry).value(QStringLiteral("review")).toObject();
        const QJsonArray segments = pending.value(QStringLiteral("segments")).toArray();
        QCOMPARE(segments.size(), 1);
        // The flagged picture shows from 2 s to 4 s; each flagged frame marks a second around it.
        QVERIFY(segments.at(0).toObject().value(QStringLiteral("start")).toDouble() <= 2.0);
        QVERIFY(segments.at(0).toObject().value(QStringLiteral("end")).toDouble() >= 4.0);
        const QString version = pending.value(QStringLiteral("version")).toString();
        QVERIFY(cacheOffersCover(report, clearEntry));
        QVERIFY(!cacheOffersCover(report, flaggedEntry));
        QVERIFY(!QUuid::fromString(version).isNull());
        checkSealedCopies(clips, {{clearEntry, VideoReview::State::clear}, {flaggedEntry, VideoReview::State::pending}});
        if (QTest::currentTestFailed())
            return;

        // The child's library offers the clear video only, and plays it from the cache to its
        // end: the site serves neither its page nor its media file meanwhile.
        if (!Driver::runSteps(reader, {
                 [&] { m_driver.signInFamilyChild(reader, cacheChild, cacheSettleMs); },
                 [&] { m_driver.clickButton(reader, QStringLiteral("视频库")); },
                 [&] { m_driver.waitFor(reader, clips.at(0).title); },
                 [&] { QVERIFY(!reader.findButton(Driver::application, clips.at(1).title)); },
                 [&] { playToTheEnd(reader, clips.at(0)); },
                 [&] { m_driver.clickButton(reader, QStringLiteral("关闭《%1》标签页").arg(clips.at(0).title)); },
             }))
            return;

        // The parents ask for the flagged copy. While each save of the computer waits in the
        // cloud, the preview's part lies decrypted in its upload file: the program is killed
        // then. The next start removes the file before anything else, and its pass uploads
        // the preview again.
        const QByteArray flaggedSample = clips.at(1).bytes.mid(clips.at(1).bytes.size() / 2, 4096);
        const QString privateTemporary = AppPaths::cacheRoot() + QStringLiteral("/Temporary");
        CloudFaults(CloudFolder::defaultPath()).delayNext(CloudOperation::ModifyRecords, 20000, 1000, computerAccount);
        m_parents->require({QStringLiteral("send-request"), m_installation, flaggedEntry, QStringLiteral("preview"), version});
        QTRY_VERIFY2_WITH_TIMEOUT(cacheFileHoldsSample(privateTemporary, flaggedSample),
                                  "no part of the preview was being uploaded", cacheSettleMs);
        kivora->process().kill();
        QVERIFY(kivora->process().waitForFinished(15000));
        QVERIFY(cacheFileHoldsSample(privateTemporary, flaggedSample));
        CloudFaults(CloudFolder::defaultPath()).clear();
        QVERIFY(launchTheProgram(program, desktop, reader));
        kivora = program.get();
        QVERIFY2(!cacheFileHoldsSample(AppPaths::dataRoot(), flaggedSample), "a decrypted copy in the data folder");
        QVERIFY2(!cacheFileHoldsSample(AppPaths::cacheRoot(), flaggedSample), "the killed upload's part outlived the start");

        // The parents watch the flagged copy on their side: the computer's review copy
        // reaches them whole.
        const HouseholdPeerProcess::Answer preview = waitForPreview(version);
        QCOMPARE(preview.value(QStringLiteral("preview")), QString::number(clips.at(1).bytes.size()));
        QCOMPARE(preview.value(QStringLiteral("digest")), QString::fromLatin1(Crypto::sha256(clips.at(1).bytes).toHex()));

        // The parents approve the flagged copy from their own process.
        m_parents->require({QStringLiteral("send-request"), m_installation, flaggedEntry, QStringLiteral("approve"), version});
        QVERIFY2(waitForVideoReport(*m_parents, m_installation, report,
                               [&](const QJsonObject &latest) {
                                   return reportedReviewState(reportedVideo(latest, flaggedEntry)) == u"approved";
                               },
                               cacheSettleMs),
                 qPrintable(QJsonDocument(report).toJson(QJsonDocument::Compact) + kivora->errorOutput()));
        const QJsonObject approved = reportedVideo(report, flaggedEntry);
        QCOMPARE(approved.value(QStringLiteral("review")).toObject().value(QStringLiteral("version")).toString(), version);
        QVERIFY(!approved.value(QStringLiteral("appliedRequest")).toString().isEmpty());
        QVERIFY(!approved.contains(QStringLiteral("requestError")));
        QVERIFY(cacheOffersCover(report, clearEntry));
        QVERIFY(cacheOffersCover(report, flaggedEntry));
        checkSealedCopies(clips, {{clearEntry, VideoReview::State::clear}, {flaggedEntry, VideoReview::State::approved}});
        // Approved, the flagged video joins the child's library and plays from the cache (the
        // child signs in again: the program was started again).
        if (!Driver::runSteps(reader, {
                 [&] { m_driver.signInFamilyChild(reader, cacheChild, cacheSettleMs); },
                 [&] { m_driver.clickButton(reader, QStringLiteral("视频库")); },
                 [&] { m_driver.waitFor(reader, clips.at(1).title); },
                 [&] { playToTheEnd(reader, clips.at(1)); },
             }))
            return;
        // Decided, the copy's preview leaves the family's cloud.
        QTRY_COMPARE_WITH_TIMEOUT(
            m_parents->require({QStringLiteral("video-preview"), m_installation, version}).value(QStringLiteral("preview")),
            QStringLiteral("none"), cacheSettleMs);

        kivora->process().kill();
        QVERIFY(kivora->process().waitForFinished(15000));
        // No plain copy of either video outside the vault: neither in the program's data and
        // cache folders (the review copy's private folder among them) nor in its temporary folder.
        for (const SharedClip &clip : clips) {
            const QByteArray sample = clip.bytes.mid(clip.bytes.size() / 2, 4096);
            QVERIFY2(!cacheFileHoldsSample(AppPaths::dataRoot(), sample), qPrintable(clip.title));
            QVERIFY2(!cacheFileHoldsSample(AppPaths::cacheRoot(), sample), qPrintable(clip.title));
            QVERIFY2(!cacheFileHoldsSample(kivora->temporaryFolder(), sample), qPrintable(clip.title));
        }
    }

private:
    /// Starts the program (a new process in `program`) on `desktop`, with the test's short
    /// refresh period, the test site's authority and names, inside the viewing hours, its
    /// window large enough for the library's cards and the movie's control bar.
    bool launchTheProgram(std::unique_ptr<KivoraProcess> &program, const DesktopSession &desktop, ScreenReader &reader)
    {
        program = std::make_unique<KivoraProcess>(QStringList{});
        KivoraProcess &kivora = *program;
        kivora.setEnvironment(QStringLiteral("DBUS_SYSTEM_BUS_ADDRESS"), QStringLiteral("disabled:"));
        kivora.setEnvironment(QStringLiteral("KIVORA_TEST_REFRESH_PERIOD_MS"), QString::number(cacheRefreshPeriodMs));
        kivora.setEnvironment(QStringLiteral("KIVORA_TEST_AUTHORITY_FILE"), m_authorityFile);
        kivora.setEnvironment(QStringLiteral("QTWEBENGINE_CHROMIUM_FLAGS"),
                              QStringLiteral("--disable-gpu --host-resolver-rules=\"%1\"")
                                  .arg(QString::fromLatin1(m_site.resolverRules({sharedPlayerHost()}))));
        if (::geteuid() == 0)
            kivora.setEnvironment(QStringLiteral("QTWEBENGINE_DISABLE_SANDBOX"), QStringLiteral("1"));
        kivora.setEnvironment(QStringLiteral("TZ"), middayTimeZone());
        const std::optional<uint32_t> window = m_driver.launch(kivora, desktop, reader);
        if (!window)
            return false;
        m_display.setGeometry(*window, QRect(0, 0, 1280, 1000));
        return true;
    }

    /// The site with each work's player page and media file; the authority file the
    /// program's own downloads trust.
    bool serveTheVideos(const DesktopSession &desktop, const QString &folder, const QList<SharedClip> &clips)
    {
        QString error;
        if (!m_site.prepare(desktop.home(), {sharedPlayerHost()}, &error) || !m_site.listen()) {
            qWarning().noquote() << "the test site did not start:" << error;
            return false;
        }
        for (const SharedClip &clip : clips)
            serveSharedWork(m_site, clip.work, clip.bytes);
        m_authorityFile = QDir(folder).filePath(QStringLiteral("authority.pem"));
        QFile authority(m_authorityFile);
        return authority.open(QIODevice::WriteOnly) && authority.write(m_site.authority().toPem()) > 0;
    }

    /// Opens `clip`'s card in the child's library and waits for the movie to play and to
    /// reach its end; the site is asked for neither the video's page nor its media file
    /// meanwhile.
    void playToTheEnd(ScreenReader &reader, const SharedClip &clip)
    {
        const auto webRequests = [&] {
            const QList<WebVideoSiteRequest> requests = m_site.requests();
            return std::count_if(requests.cbegin(), requests.cend(), [&](const WebVideoSiteRequest &request) {
                return request.path == sharedMediaPath(clip.work) || request.path == sharedPlayerPath(clip.work);
            });
        };
        const qsizetype before = webRequests();
        m_driver.clickButton(reader, clip.title);
        m_driver.waitFor(reader, QStringLiteral("暂停播放"));
        m_driver.waitFor(reader, QStringLiteral("重新播放"));
        QCOMPARE(webRequests(), before);
    }

    /// Downloads the preview of the review `version` as the parents do until it is ready:
    /// its length and digest; an empty answer after the wall-clock limit.
    HouseholdPeerProcess::Answer waitForPreview(const QString &version)
    {
        QDeadlineTimer deadline(cacheSettleMs);
        while (!deadline.hasExpired()) {
            const HouseholdPeerProcess::Result read =
                m_parents->run({QStringLiteral("video-preview"), m_installation, version});
            if (read.ok && read.answer.value(QStringLiteral("preview")) != u"none")
                return read.answer;
            QTest::qWait(1000);
        }
        return {};
    }

    /// The cache's sealed records on disk: one per video, of its page, in the review state
    /// `states` names; each vault file opens to the bytes the site served, and nothing waits
    /// in the pending folder.
    void checkSealedCopies(const QList<SharedClip> &clips, const QMap<QString, VideoReview::State> &states)
    {
        const QString cacheFolder = AppPaths::dataRoot() + QStringLiteral("/VideoCache");
        const QByteArray key = DeviceSecret::videoLibraryKey();
        const QList<CacheRecord> records = cacheSealedRecords(cacheFolder, key);
        QCOMPARE(records.size(), clips.size());
        for (const SharedClip &clip : clips) {
            const auto record = std::find_if(records.cbegin(), records.cend(), [&](const CacheRecord &candidate) {
                return candidate.videoID == QUuid::fromString(clip.entry);
            });
            QVERIFY2(record != records.cend(), qPrintable(clip.title));
            QCOMPARE(record->page.url, DouyinVideo::playerURL(clip.work));
            QCOMPARE(record->name, clip.title);
            QVERIFY(record->review.has_value());
            QCOMPARE(record->review->state, states.value(clip.entry));
            QCOMPARE(record->media.size, clip.bytes.size());
            QString entryFolder;
            for (const QString &name : QDir(cacheFolder).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
                if (QFile::exists(QDir(cacheFolder).filePath(name + u'/' + record->media.fileName())))
                    entryFolder = QDir(cacheFolder).filePath(name);
            }
            QVERIFY(!entryFolder.isEmpty());
            QVERIFY(cacheUnsealedCopy(entryFolder, *record, key) == clip.bytes);
        }
        QCOMPARE(QDir(cacheFolder + QStringLiteral("/Pending")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
                 QStringList());
    }

    FamilyDesktopDriver m_driver;
    XWindowProbe m_display;
    WebVideoTestSite m_site;
    QString m_authorityFile;
    std::optional<HouseholdPeerProcess> m_parents;
    QString m_installation;
};

KIVORA_REGISTER_TEST(VideoCacheDesktopTest)
#include "VideoCacheDesktopTest.moc"
