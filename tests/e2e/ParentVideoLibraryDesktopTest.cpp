#include "KivoraCore/Foundation/UuidText.h"
#include "tests/Kivora/LibraryMedia/LibraryMediaVideos.h"
#include "tests/Kivora/Map/MapTestSite.h"
#include "tests/Kivora/WebVideo/WebVideoTestSite.h"
#include "tests/KivoraCore/Household/HouseholdPeerProcess.h"
#include "tests/KivoraPlatform/Cloud/CloudTestSupport.h"
#include "tests/e2e/HouseholdComputer.h"
#include "tests/e2e/KivoraProcess.h"
#include "tests/e2e/LearningDesktop.h"
#include "tests/e2e/ReaderControls.h"
#include "tests/e2e/SharedWorkSite.h"
#include "tests/e2e/TestComputer.h"
#include "tests/support/DesktopSession.h"
#include "tests/support/ScreenReader.h"
#include "tests/support/TestRegistry.h"
#include "tests/support/XKeyInjector.h"
#include "tests/support/XWindowProbe.h"

#include "KivoraCore/Foundation/Date.h"
#include "KivoraPlatform/Cloud/CloudFolder.h"
#include "KivoraPlatform/Paths/AppPaths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTest>
#include <QUuid>

#include <algorithm>
#include <functional>

#include <unistd.h>

using namespace kivora;
using namespace kivora::test;

namespace {

const QString libraryDesktopApplication = QStringLiteral("kivora");
// The X key code of L on a standard keyboard: Ctrl+L lets the chooser take a typed path.
constexpr uint8_t chooserPathKey = 46;

QString libraryFolder()
{
    return AppPaths::dataRoot() + QStringLiteral("/VideoLibrary/");
}

// Files of the library folder named by an id: vault files and sealed covers.
/// The files of the library folder named by an id and then `ending`.
QStringList libraryFilesEndingIn(const QString &ending)
{
    const QRegularExpression idName(QStringLiteral("^[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}")
                                    + QRegularExpression::escape(ending) + u'$');
    QStringList items;
    for (const QString &name : QDir(libraryFolder()).entryList(QDir::Files)) {
        if (idName.match(name).hasMatch())
            items << name;
    }
    return items;
}

QStringList libraryItemFiles()
{
    return libraryFilesEndingIn(QString());
}

/// The vault files still being written: a file takes its id for a name only once it is whole.
QStringList librarySealingFiles()
{
    return libraryFilesEndingIn(QStringLiteral(".partial"));
}

/// The journal's review lines in order: each "<actor>: <detail>".
QStringList reviewJournalLines()
{
    QFile file(AppPaths::dataRoot() + QStringLiteral("/activity.jsonl"));
    QStringList lines;
    if (!file.open(QIODevice::ReadOnly))
        return lines;
    for (const QByteArray &text : file.readAll().split('\n')) {
        const QJsonObject line = QJsonDocument::fromJson(text).object();
        if (line.value(QStringLiteral("action")).toString() == QStringLiteral("视频审核"))
            lines << line.value(QStringLiteral("actor")).toString() + QStringLiteral(": ")
                         + line.value(QStringLiteral("detail")).toString();
    }
    return lines;
}

/// An MPEG-4 file made by ffmpeg and cut short before its index, which sits at the end: no
/// player can find a track in it.
bool makeCutShortVideo(const QString &path)
{
    if (!makeMovingVideo(path, QStringLiteral("320x240"), 2))
        return false;
    QFile file(path);
    return file.resize(file.size() / 2);
}

/// How long a shared video's download, sealing and screening may take on a loaded machine.
constexpr int screeningSettleMs = 300000;

// Sealing this much lasts seconds, long enough to leave the screen halfway.
constexpr qint64 bigVideoSize = qint64(3) << 30;

/// A playable MPEG-4 file of `size` bytes: two seconds made by ffmpeg with its index in front,
/// then zeros (a hole in the file, taking no room) that players pass over.
bool makePaddedVideo(const QString &path, qint64 size)
{
    if (!runFfmpeg({QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                    QStringLiteral("testsrc2=size=320x240:rate=25"), QStringLiteral("-t"), QStringLiteral("2"),
                    QStringLiteral("-c:v"), QStringLiteral("libx264"), QStringLiteral("-preset"), QStringLiteral("veryfast"),
                    QStringLiteral("-pix_fmt"), QStringLiteral("yuv420p"), QStringLiteral("-movflags"),
                    QStringLiteral("+faststart")},
                   path))
        return false;
    QFile file(path);
    return file.resize(size);
}

} // namespace

/// A parent in the real program's centre adds a web video by its address (an HTTPS page on
/// 127.0.0.1 that only this desktop trusts) with its length: the preview loads, the save takes
/// a picture of it for the cover; then a tag is made and the video renamed, tagged, given a
/// picture as its cover and made free in its sheet. Apart, the parent imports files through
/// the file chooser, leaves the screen in the middle of an import and reviews the imported free
/// videos; videos the parents share are downloaded and screened by the program's model and
/// decided in the review sheet. A child watching a library video in the learning window loses
/// its tab when the parent deletes that video in the centre, a window beside it. What the
/// cache set aside is told across starts until dismissed. Every control is found by its
/// screen-reader name.
class ParentVideoLibraryDesktopTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY2(m_display.isConnected(), "no X display: run this test under xvfb-run");
        QVERIFY(m_input.isConnected());
    }

    void init()
    {
        m_childWindow.reset();
        m_tallCentre = false;
        m_region.reset();
    }

    void aParentAddsEditsAndTagsAWebVideo()
    {
        DesktopSession desktop;
        QVERIFY2(desktop.isReady(), qPrintable(desktop.failure()));
        enterDesktop(desktop);
        storeParentPIN(QStringLiteral("2468"));
        const QString picture = desktop.home() + QStringLiteral("/Pictures/cover.png");
        QVERIFY(QDir().mkpath(QFileInfo(picture).path()));
        QImage drawn(320, 180, QImage::Format_RGB32);
        drawn.fill(QColor(30, 140, 90));
        QVERIFY(drawn.save(picture));
        MapTestSite site;
        QString error;
        QVERIFY2(site.prepare(desktop.home(), &error), qPrintable(error));
        QVERIFY(site.listen());
        ScreenReader reader(desktop.variables().value(QStringLiteral("DBUS_SESSION_BUS_ADDRESS")));
        QVERIFY(reader.isConnected());

        KivoraProcess kivora(QStringList{});
        QByteArray errors;
        startOn(desktop, kivora, errors);
        m_tallCentre = true;
        openLibraryInCentre(reader);
        waitFor(reader, QStringLiteral("添加第一部奖励视频"));

        // A web address: checked, previewed, saved with a picture of the page as its cover.
        clickNamed(reader, QStringLiteral("添加网址"));
        clickNamed(reader, QStringLiteral("HTTPS 视频地址或抖音分享文字"));
        QVERIFY(m_input.typeText(site.address(QStringLiteral("127.0.0.1"), QStringLiteral("/"))));
        clickNamed(reader, QStringLiteral("预览并检查"));
        QTRY_VERIFY2_WITH_TIMEOUT(shows(reader, QStringLiteral("当前网页尚未提供可续播的进度。")),
                                  (errors += kivora.errorOutput()).constData(), 60000);
        QVERIFY(site.received("/"));
        QVERIFY(libraryItemFiles().isEmpty());
        clickNamed(reader, QStringLiteral("时长"));
        m_input.chord(XKeyInjector::ControlL, XKeyInjector::A);
        QVERIFY(m_input.typeText(QStringLiteral("75")));
        clickNamed(reader, QStringLiteral("保存"));
        waitFor(reader, QStringLiteral("查看《Map home》的观看进度"));
        waitFor(reader, QStringLiteral("1:15"));
        QTRY_COMPARE_WITH_TIMEOUT(libraryItemFiles().size(), 1, 10000);
        const QStringList snapshotCover = libraryItemFiles();

        // A tag, then the video renamed, tagged, given a picture of the parent's as its cover
        // and made free in its sheet.
        clickNamed(reader, QStringLiteral("管理标签"));
        clickNamed(reader, QStringLiteral("标签名称"));
        QVERIFY(m_input.typeText(QStringLiteral("Songs")));
        clickNamed(reader, QStringLiteral("添加"));
        clickNamed(reader, QStringLiteral("完成"));
        clickNamed(reader, QStringLiteral("编辑"));
        clickNamed(reader, QStringLiteral("名称"));
        QVERIFY(m_input.typeText(QStringLiteral(" 2")));
        clickNamed(reader, QStringLiteral("选择标签"));
        clickNamed(reader, QStringLiteral("Songs"));
        m_input.tap(XKeyInjector::Escape);
        QTest::qWait(300);
        if (!shows(reader, QStringLiteral("编辑视频")))
            QFAIL("the sheet closed with the tag chooser");
        clickNamed(reader, QStringLiteral("选择图片"));
        chooseInChooser(reader, picture);
        clickNamed(reader, QStringLiteral("免费观看"));
        clickNamed(reader, QStringLiteral("保存"));
        // Free, it waits for its review among the free videos.
        QTRY_VERIFY_WITH_TIMEOUT(!shows(reader, QStringLiteral("查看《Map home》的观看进度")), 20000);
        QVERIFY(!shows(reader, QStringLiteral("查看《Map home 2》的观看进度")));
        clickNamed(reader, QStringLiteral("免费视频"));
        waitFor(reader, QStringLiteral("查看《Map home 2》的观看进度"));
        waitFor(reader, QStringLiteral("网页视频 · Songs"));
        waitFor(reader, QStringLiteral("1:15"));
        // The parent's picture, sealed, took the snapshot's place.
        QTRY_VERIFY_WITH_TIMEOUT(libraryItemFiles() != snapshotCover, 10000);
        QCOMPARE(libraryItemFiles().size(), 1);

        kivora.process().kill();
        kivora.process().waitForFinished(5000);
    }

    /// Files made with ffmpeg are imported into the free section through the file chooser,
    /// one of them cut short (its error, nothing of it in the vault); an import of a large file
    /// is cancelled halfway by leaving the screen (no vault file stays); then one free video is
    /// approved and the other refused in the review sheet, and the journal holds exactly those
    /// two decisions. Last, the cache's size limit is set in the cache sheet.
    void aParentImportsCancelsAndReviewsLocalFiles()
    {
        DesktopSession desktop;
        QVERIFY2(desktop.isReady(), qPrintable(desktop.failure()));
        enterDesktop(desktop);
        storeParentPIN(QStringLiteral("2468"));
        const QString movies = desktop.home() + QStringLiteral("/Videos");
        QVERIFY(QDir().mkpath(movies));
        QVERIFY(makeMovingVideo(movies + QStringLiteral("/Meadow.mp4"), QStringLiteral("320x240"), 2));
        QVERIFY(makeMovingVideo(movies + QStringLiteral("/River.mp4"), QStringLiteral("320x240"), 3));
        QVERIFY(makeCutShortVideo(movies + QStringLiteral("/Broken.mp4")));
        const QString big = movies + QStringLiteral("/Big.mp4");
        QVERIFY(makePaddedVideo(big, bigVideoSize));
        ScreenReader reader(desktop.variables().value(QStringLiteral("DBUS_SESSION_BUS_ADDRESS")));
        QVERIFY(reader.isConnected());

        KivoraProcess kivora(QStringList{});
        QByteArray errors;
        startOn(desktop, kivora, errors);
        openLibraryInCentre(reader);
        clickNamed(reader, QStringLiteral("免费视频"));
        waitFor(reader, QStringLiteral("添加第一部免费视频"));

        importThroughChooser(reader, movies + QStringLiteral("/Meadow.mp4"));
        waitFor(reader, QStringLiteral("已加密导入 1 部视频。原文件仍在原位置，请由家长妥善保管。"));
        waitFor(reader, QStringLiteral("查看《Meadow》的观看进度"));
        // A vault file and a sealed cover.
        QCOMPARE(libraryItemFiles().size(), 2);
        clickNamed(reader, QStringLiteral("关闭提示"));

        importThroughChooser(reader, movies + QStringLiteral("/Broken.mp4"));
        waitFor(reader, QStringLiteral("Broken.mp4 · 无法解码可播放的视频轨道或读取时长。"));
        QCOMPARE(libraryItemFiles().size(), 2);
        clickNamed(reader, QStringLiteral("关闭提示"));

        importThroughChooser(reader, movies + QStringLiteral("/River.mp4"));
        waitFor(reader, QStringLiteral("查看《River》的观看进度"));
        QCOMPARE(libraryItemFiles().size(), 4);
        clickNamed(reader, QStringLiteral("关闭提示"));

        // Halfway through sealing the large file the parent leaves for another section.
        const QStringList imported = libraryItemFiles();
        const std::optional<QRect> elsewhere = readerPlace(reader, libraryDesktopApplication, QStringLiteral("操作日志"));
        QVERIFY(elsewhere);
        importThroughChooser(reader, big);
        waitFor(reader, QStringLiteral("正在导入 1/1 · Big.mp4"));
        QTRY_VERIFY_WITH_TIMEOUT(!librarySealingFiles().isEmpty(), 20000);
        const QStringList sealing = librarySealingFiles();
        QCOMPARE(sealing.size(), 1);
        QVERIFY(QFileInfo(libraryFolder() + sealing.first()).size() < bigVideoSize);
        QCOMPARE(libraryItemFiles(), imported);
        m_input.click(elsewhere->center(), 1);
        QTRY_VERIFY_WITH_TIMEOUT(librarySealingFiles().isEmpty(), 30000);
        QCOMPARE(libraryItemFiles(), imported);
        clickNamed(reader, QStringLiteral("视频库"));
        clickNamed(reader, QStringLiteral("免费视频"));
        waitFor(reader, QStringLiteral("查看《River》的观看进度"));
        QVERIFY(!shows(reader, QStringLiteral("查看《Big》的观看进度")));
        QCOMPARE(libraryItemFiles(), imported);
        QCOMPARE(QFileInfo(big).size(), bigVideoSize);

        // The review: Meadow approved once its preview plays, River refused.
        clickNamed(reader, QStringLiteral("待审核"));
        waitFor(reader, QStringLiteral("查看《River》的观看进度"));
        QVERIFY(reviewJournalLines().isEmpty());
        decideInSheet(reader, kivora, errors, QStringLiteral("Meadow"), QStringLiteral("通过并显示"));
        QTRY_VERIFY_WITH_TIMEOUT(!shows(reader, QStringLiteral("查看《Meadow》的观看进度")), 20000);
        QTRY_COMPARE_WITH_TIMEOUT(reviewJournalLines(), QStringList{QStringLiteral("家长: Meadow · 通过")}, 10000);

        decideInSheet(reader, kivora, errors, QStringLiteral("River"), QStringLiteral("拒绝并隐藏"));
        waitFor(reader, QStringLiteral("没有待审核视频"));
        QTRY_COMPARE_WITH_TIMEOUT(reviewJournalLines(),
                                  (QStringList{QStringLiteral("家长: Meadow · 通过"), QStringLiteral("家长: River · 拒绝")}),
                                  10000);

        // Both stay in the free section with their decisions.
        clickNamed(reader, QStringLiteral("免费视频"));
        waitFor(reader, QStringLiteral("已通过"));
        waitFor(reader, QStringLiteral("已拒绝"));
        QCOMPARE(libraryItemFiles(), imported);
        QCOMPARE(reviewJournalLines().size(), 2);

        // The cache's size limit, set in its sheet, is kept in the cache folder.
        const QString limitFile = AppPaths::dataRoot() + QStringLiteral("/VideoCache/size-limit");
        QVERIFY(!QFileInfo::exists(limitFile));
        clickNamed(reader, QStringLiteral("管理缓存"));
        clickNamed(reader, QStringLiteral("缓存大小上限（GB）"));
        m_input.chord(XKeyInjector::ControlL, XKeyInjector::A);
        QVERIFY(m_input.typeText(QStringLiteral("2.5")));
        clickNamed(reader, QStringLiteral("保存上限"));
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(limitFile), 10000);
        QTRY_VERIFY_WITH_TIMEOUT(namedLike(reader, QStringLiteral("当前 2.5")), 10000);

        kivora.process().kill();
        kivora.process().waitForFinished(5000);
    }

    /// The signed-in child plays an approved free video from the videos page of the learning
    /// window; the parent, in the centre beside it, deletes that video and confirms: the
    /// child's player and tab close, the catalogue no longer offers the video, and its vault
    /// file and cover leave the library folder.
    // A file the cache cannot read (a junk "paused-shares") is set aside at the first start;
    // the parents' video section tells of it at that start and the next one, though that
    // one finds nothing new, until the parent dismisses the notice with "知道了"; the start
    // after says nothing.
    void theCachesSetAsideNoticeStaysUntilDismissed()
    {
        DesktopSession desktop;
        QVERIFY2(desktop.isReady(), qPrintable(desktop.failure()));
        enterDesktop(desktop);
        storeParentPIN(QStringLiteral("2468"));
        const QString cache = AppPaths::dataRoot() + QStringLiteral("/VideoCache");
        QVERIFY(QDir().mkpath(cache));
        {
            QFile junk(cache + QStringLiteral("/paused-shares"));
            QVERIFY(junk.open(QIODevice::WriteOnly));
            junk.write(QByteArray(300, 'j'));
        }
        ScreenReader reader(desktop.variables().value(QStringLiteral("DBUS_SESSION_BUS_ADDRESS")));
        QVERIFY(reader.isConnected());
        const QString notice = QStringLiteral("缓存中的“paused-shares”无法读取，已移到“Set aside”：");
        const auto tells = [&] { return namedLike(reader, notice); };

        for (const bool dismiss : {false, true}) {
            KivoraProcess kivora(QStringList{});
            QByteArray errors;
            startOn(desktop, kivora, errors);
            openLibraryInCentre(reader);
            QVERIFY2(LearningDesktop::waitUntil(tells, 20000),
                     dismiss ? "the second start does not tell of the set-aside item" : "the first start does not tell of it");
            QVERIFY(QFile::exists(cache + QStringLiteral("/Set aside/paused-shares")));
            if (dismiss) {
                clickNamed(reader, QStringLiteral("知道了"), ScreenReader::button);
                QVERIFY2(LearningDesktop::waitUntil([&] { return !tells(); }, 20000), "the notice stays");
            }
            kivora.process().kill();
            kivora.process().waitForFinished(5000);
        }
        KivoraProcess kivora(QStringList{});
        QByteArray errors;
        startOn(desktop, kivora, errors);
        openLibraryInCentre(reader);
        waitFor(reader, QStringLiteral("添加第一部奖励视频"));
        QVERIFY2(!tells(), "a dismissed notice came back");
        kivora.process().kill();
        kivora.process().waitForFinished(5000);
    }

    void deletingAVideoClosesTheChildsTab()
    {
        DesktopSession desktop;
        QVERIFY2(desktop.isReady(), qPrintable(desktop.failure()));
        enterDesktop(desktop);
        LearningDesktop::setUpComputer(QStringLiteral("2468"), QStringLiteral("小舟"));
        const QString movies = desktop.home() + QStringLiteral("/Videos");
        QVERIFY(QDir().mkpath(movies));
        // Long enough to be still playing when the parent deletes it.
        QVERIFY(makeMovingVideo(movies + QStringLiteral("/Meadow.mp4"), QStringLiteral("320x240"), 90));
        ScreenReader reader(desktop.variables().value(QStringLiteral("DBUS_SESSION_BUS_ADDRESS")));
        QVERIFY(reader.isConnected());

        KivoraProcess kivora(QStringList{});
        kivora.setEnvironment(QStringLiteral("TZ"), middayTimeZone());
        QByteArray errors;
        startOn(desktop, kivora, errors);
        LearningDesktop child(reader, m_input, m_display);
        child.findWindow(kivora);
        if (QTest::currentTestFailed())
            return;
        m_display.setGeometry(child.window(), childRegion);
        m_childWindow = child.window();
        m_region = childRegion;
        waitFor(reader, QStringLiteral("视频库"));

        // The parent imports the video into the free section and approves it.
        openLibraryInCentre(reader);
        clickNamed(reader, QStringLiteral("免费视频"));
        importThroughChooser(reader, movies + QStringLiteral("/Meadow.mp4"));
        waitFor(reader, QStringLiteral("查看《Meadow》的观看进度"));
        clickNamed(reader, QStringLiteral("关闭提示"));
        QCOMPARE(libraryItemFiles().size(), 2);
        clickNamed(reader, QStringLiteral("待审核"));
        decideInSheet(reader, kivora, errors, QStringLiteral("Meadow"), QStringLiteral("通过并显示"));

        // The child plays it from the videos page.
        m_region = childRegion;
        clickNamed(reader, QStringLiteral("视频库"), ScreenReader::button);
        clickNamed(reader, QStringLiteral("Meadow"), ScreenReader::button);
        QTRY_VERIFY2_WITH_TIMEOUT(shows(reader, QStringLiteral("暂停播放")), (errors += kivora.errorOutput()).constData(),
                                  30000);
        if (QTest::currentTestFailed())
            return;

        // The parent deletes it and confirms.
        m_region = centreRegion;
        clickNamed(reader, QStringLiteral("免费视频"));
        clickNamed(reader, QStringLiteral("删除《Meadow》"));
        waitFor(reader, QStringLiteral("删除这部视频？"));
        clickNamed(reader, QStringLiteral("删除"), ScreenReader::button);
        QTRY_VERIFY_WITH_TIMEOUT(!shows(reader, QStringLiteral("查看《Meadow》的观看进度")), 20000);

        // The child's player and its tab are gone, and so is the card.
        m_region = childRegion;
        QTRY_VERIFY_WITH_TIMEOUT(!shows(reader, QStringLiteral("暂停播放")), 20000);
        QVERIFY(!shows(reader, QStringLiteral("关闭《Meadow》标签页")));
        QVERIFY(!shows(reader, QStringLiteral("Meadow")));
        QVERIFY(shows(reader, QStringLiteral("视频库标签页")) || shows(reader, QStringLiteral("视频库")));
        QTRY_VERIFY_WITH_TIMEOUT(libraryItemFiles().isEmpty(), 10000);

        kivora.process().kill();
        kivora.process().waitForFinished(5000);
    }

    /// The parents share two works of the short-video service from household_peer, both with
    /// two seconds of the flagged picture; the program downloads them from a loopback HTTPS
    /// site, seals them and screens them with the model it carries, and both wait for the
    /// parents. In the centre's review section the parent opens each one's sheet, which plays
    /// the screened copy and offers the flagged stretch, approves one and refuses the other:
    /// the journal holds exactly those two decisions and the computer's report tells the
    /// parents the same.
    void aParentDecidesScreenedVideosInTheReviewSheet()
    {
        DesktopSession desktop;
        QVERIFY2(desktop.isReady(), qPrintable(desktop.failure()));
        enterDesktop(desktop);
        storeParentPIN(QStringLiteral("2468"));
        const QString work = desktop.home() + QStringLiteral("/Shared");
        QVERIFY(QDir().mkpath(work));
        struct Shared {
            QString work;
            QString title;
            QString entry;
        };
        QList<Shared> shared{{QStringLiteral("7300000000000000011"), QStringLiteral("Bears"), {}},
                             {QStringLiteral("7300000000000000012"), QStringLiteral("Cats"), {}}};
        WebVideoTestSite site;
        QString error;
        QVERIFY2(site.prepare(desktop.home(), {sharedPlayerHost()}, &error), qPrintable(error));
        QVERIFY(site.listen());
        for (const Shared &video : shared) {
            const QString file = work + u'/' + video.work + QStringLiteral(".mp4");
            QVERIFY2(makeScreeningVideo(file, {{2, false}, {2, true}, {2, false}}), "ffmpeg could not make the video");
            QFile made(file);
            QVERIFY(made.open(QIODevice::ReadOnly));
            serveSharedWork(site, video.work, made.readAll());
        }
        const QString authorityFile = work + QStringLiteral("/authority.pem");
        QFile authority(authorityFile);
        QVERIFY(authority.open(QIODevice::WriteOnly) && authority.write(site.authority().toPem()) > 0);
        authority.close();

        // The household, this computer in it, a child and the two shared works.
        HouseholdPeerProcess parents(CloudFolder::defaultPath(), newCloudAccount(), QStringLiteral("parents"),
                                     work + QStringLiteral("/parents"));
        parents.require({QStringLiteral("create-household")});
        const QString installation = joinHouseholdBeforeStart(desktop, parents, newCloudAccount());
        parents.require({QStringLiteral("add-child"), QStringLiteral("小明")});
        parents.require({QStringLiteral("assign"), QStringLiteral("小明"), installation});
        parents.require({QStringLiteral("reconcile")});
        for (Shared &video : shared) {
            video.entry = uuidText(QUuid::createUuid());
            parents.require({QStringLiteral("share-video"), video.entry, video.work, video.title,
                             QString::number(Date::now().unixSeconds(), 'f', 3)});
        }
        ScreenReader reader(desktop.variables().value(QStringLiteral("DBUS_SESSION_BUS_ADDRESS")));
        QVERIFY(reader.isConnected());

        KivoraProcess kivora(QStringList{});
        kivora.setEnvironment(QStringLiteral("KIVORA_TEST_REFRESH_PERIOD_MS"), QStringLiteral("3000"));
        kivora.setEnvironment(QStringLiteral("KIVORA_TEST_AUTHORITY_FILE"), authorityFile);
        kivora.setEnvironment(QStringLiteral("TZ"), middayTimeZone());
        QByteArray errors;
        startOn(desktop, kivora, errors,
                QStringLiteral("--host-resolver-rules=\"%1\"").arg(QString::fromLatin1(site.resolverRules({sharedPlayerHost()}))));
        if (QTest::currentTestFailed())
            return;
        QJsonObject report;
        const auto states = [&](const QString &first, const QString &second) {
            return [&, first, second](const QJsonObject &latest) {
                return reportedReviewState(reportedVideo(latest, shared.at(0).entry)) == first
                    && reportedReviewState(reportedVideo(latest, shared.at(1).entry)) == second;
            };
        };
        QVERIFY2(waitForVideoReport(parents, installation, report, states(QStringLiteral("pending"), QStringLiteral("pending")),
                                    screeningSettleMs),
                 qPrintable(QJsonDocument(report).toJson(QJsonDocument::Compact) + kivora.errorOutput()));

        // The household's only child is signed in: the learning window shows its hall, whose
        // "视频库" the centre would cover. The centre opens beside it and the test reads and
        // clicks only there.
        LearningDesktop child(reader, m_input, m_display);
        child.findWindow(kivora);
        if (QTest::currentTestFailed())
            return;
        m_display.setGeometry(child.window(), childRegion);
        m_childWindow = child.window();
        m_region = childRegion;
        openLibraryInCentre(reader);
        clickNamed(reader, QStringLiteral("待审核"));
        waitFor(reader, QStringLiteral("查看《Bears》的观看进度"));
        waitFor(reader, QStringLiteral("查看《Cats》的观看进度"));
        QVERIFY(reviewJournalLines().isEmpty());

        // The sheet plays the screened copy and offers the flagged stretch, 2 s to 4 s with a
        // second around each flagged frame.
        const QRegularExpression flaggedStretch(QStringLiteral("^0:0[0-2] – 0:0[4-6]$"));
        const auto offersStretch = [&] {
            const QList<ScreenReader::Control> controls = reader.controls(libraryDesktopApplication);
            return std::any_of(controls.cbegin(), controls.cend(), [&](const ScreenReader::Control &control) {
                return control.role == ScreenReader::button && flaggedStretch.match(control.name).hasMatch();
            });
        };
        // The first video waiting is approved, the other refused; which comes first is the
        // screen's order.
        clickNamed(reader, QStringLiteral("审核"));
        const auto opened = [&] {
            for (const Shared &video : shared) {
                if (shows(reader, QStringLiteral("审核《%1》").arg(video.title)))
                    return video.title;
            }
            return QString();
        };
        QString approved;
        QTRY_VERIFY_WITH_TIMEOUT(!(approved = opened()).isEmpty(), 20000);
        const QString refused = approved == shared.at(0).title ? shared.at(1).title : shared.at(0).title;
        decideInOpenSheet(reader, kivora, errors, approved, QStringLiteral("通过并显示"), offersStretch);
        QTRY_VERIFY_WITH_TIMEOUT(!shows(reader, QStringLiteral("查看《%1》的观看进度").arg(approved)), 20000);
        QTRY_COMPARE_WITH_TIMEOUT(reviewJournalLines(), QStringList{QStringLiteral("家长: %1 · 通过").arg(approved)}, 10000);
        decideInSheet(reader, kivora, errors, refused, QStringLiteral("拒绝并隐藏"), offersStretch);
        waitFor(reader, QStringLiteral("没有待审核视频"));
        QTRY_COMPARE_WITH_TIMEOUT(reviewJournalLines(),
                                  (QStringList{QStringLiteral("家长: %1 · 通过").arg(approved),
                                               QStringLiteral("家长: %1 · 拒绝").arg(refused)}),
                                  10000);

        // The decisions reached the cache: the parents read them in the computer's report.
        const bool bearsFirst = approved == shared.at(0).title;
        QVERIFY2(waitForVideoReport(parents, installation, report,
                                    bearsFirst ? states(QStringLiteral("approved"), QStringLiteral("rejected"))
                                               : states(QStringLiteral("rejected"), QStringLiteral("approved")),
                                    screeningSettleMs),
                 qPrintable(QJsonDocument(report).toJson(QJsonDocument::Compact) + kivora.errorOutput()));
        QCOMPARE(reviewJournalLines().size(), 2);

        kivora.process().kill();
        kivora.process().waitForFinished(5000);
    }

private:
    /// Starts the program on `desktop` and waits for its window; what it wrote to its error
    /// output is collected in `errors`.
    void startOn(const DesktopSession &desktop, KivoraProcess &kivora, QByteArray &errors,
                 const QString &webEngineFlags = QString())
    {
        kivora.setEnvironment(QStringLiteral("DBUS_SYSTEM_BUS_ADDRESS"), QStringLiteral("disabled:"));
        kivora.setEnvironment(QStringLiteral("QTWEBENGINE_CHROMIUM_FLAGS"),
                              QStringLiteral("--disable-gpu ") + webEngineFlags);
        if (::geteuid() == 0)
            kivora.setEnvironment(QStringLiteral("QTWEBENGINE_DISABLE_SANDBOX"), QStringLiteral("1"));
        QVERIFY(kivora.startOnDesktop(desktop));
        QTRY_VERIFY2_WITH_TIMEOUT(m_display.findWindow(QStringLiteral("Kivora")).has_value(),
                                  (errors += kivora.errorOutput()).constData(), 20000);
    }

    /// Opens the parent centre with the PIN 2468 and goes to its video library.
    void openLibraryInCentre(ScreenReader &reader)
    {
        clickNamed(reader, QStringLiteral("Kivora"), QStringLiteral("menu bar"));
        clickNamed(reader, QStringLiteral("设置…"));
        placeCentreBesideChild();
        clickNamed(reader, QStringLiteral("解锁家长设置"));
        waitFor(reader, QStringLiteral("请输入管理员 PIN"));
        QTRY_VERIFY_WITH_TIMEOUT(reader.find(libraryDesktopApplication, ScreenReader::button, QStringLiteral("确认")).has_value(),
                                 20000);
        QTest::qWait(300);
        m_input.typeDigits(QStringLiteral("2468"));
        m_input.tap(XKeyInjector::Return);
        clickNamed(reader, QStringLiteral("视频库"));
        waitFor(reader, QStringLiteral("视频分类"));
    }

    /// "导入视频", then the file at `path` chosen in the chooser.
    void importThroughChooser(ScreenReader &reader, const QString &path)
    {
        clickNamed(reader, QStringLiteral("导入视频"), ScreenReader::button);
        chooseInChooser(reader, path);
    }

    /// The file at `path` chosen in the file chooser just opened: Ctrl+L opens its path field,
    /// and Enter on the path of a file chooses that file and closes the chooser.
    void chooseInChooser(ScreenReader &reader, const QString &path)
    {
        QVERIFY(readerPlace(reader, libraryDesktopApplication, QStringLiteral("打开")));
        // The path field, a field without a name, replaces the folder buttons.
        const auto pathField = [&] {
            const QList<ScreenReader::Control> controls = reader.controls(libraryDesktopApplication);
            return std::any_of(controls.cbegin(), controls.cend(), [](const ScreenReader::Control &control) {
                return control.role == QStringLiteral("text") && control.name.isEmpty() && !control.place.isEmpty();
            });
        };
        m_input.chord(XKeyInjector::ControlL, chooserPathKey);
        QTRY_VERIFY_WITH_TIMEOUT(pathField(), 10000);
        QTest::qWait(300);
        QVERIFY(m_input.typeText(path));
        m_input.tap(XKeyInjector::Return);
        QTRY_VERIFY_WITH_TIMEOUT(!readerShows(reader, libraryDesktopApplication, QStringLiteral("打开")), 20000);
    }

    /// Opens the review sheet of the first video waiting, `name`, waits for what `sheetShows`
    /// looks for in it, when given, and presses `decision` once its preview plays; the sheet
    /// closes. The program's error output is collected in `errors`.
    void decideInSheet(ScreenReader &reader, KivoraProcess &kivora, QByteArray &errors, const QString &name,
                       const QString &decision, const std::function<bool()> &sheetShows = {})
    {
        clickNamed(reader, QStringLiteral("审核"));
        decideInOpenSheet(reader, kivora, errors, name, decision, sheetShows);
    }

    /// In the review sheet of `name` just opened: waits for what `sheetShows` looks for, when
    /// given, and presses `decision` once the preview plays; the sheet closes.
    void decideInOpenSheet(ScreenReader &reader, KivoraProcess &kivora, QByteArray &errors, const QString &name,
                           const QString &decision, const std::function<bool()> &sheetShows = {})
    {
        waitFor(reader, QStringLiteral("审核《%1》").arg(name));
        if (sheetShows)
            QTRY_VERIFY_WITH_TIMEOUT(sheetShows(), 20000);
        // The preview, once loaded, moves the buttons down: they are clicked after it.
        QTRY_VERIFY2_WITH_TIMEOUT(enabled(reader, QStringLiteral("通过并显示")),
                                  (errors += kivora.errorOutput()).constData(), 30000);
        clickNamed(reader, decision);
        QTRY_VERIFY_WITH_TIMEOUT(!shows(reader, QStringLiteral("审核《%1》").arg(name)), 20000);
    }

    /// With the learning window open (or a tall centre asked for), the settings window moves
    /// to the centre's region beside it and the test reads and clicks only there from then on.
    void placeCentreBesideChild()
    {
        if (!m_childWindow && !m_tallCentre)
            return;
        std::optional<uint32_t> settings;
        QTRY_VERIFY_WITH_TIMEOUT((settings = m_display.findWindow(QStringLiteral("设置"))).has_value(), 20000);
        m_display.setGeometry(*settings, centreRegion);
        m_region = centreRegion;
    }

    /// The visible control named `name` (with the role `role`, when one is given) inside the
    /// part of the screen the test reads, waiting up to 20 s for it.
    std::optional<QRect> placeOf(ScreenReader &reader, const QString &name, const QString &role = QString())
    {
        if (!m_region)
            return readerPlace(reader, libraryDesktopApplication, name, role);
        std::optional<QRect> place;
        const auto found = [&] {
            for (const ScreenReader::Control &control : reader.controls(libraryDesktopApplication)) {
                if (control.name == name && !control.place.isEmpty() && (role.isEmpty() || control.role == role)
                    && m_region->contains(control.place.center())) {
                    place = control.place;
                    return true;
                }
            }
            return false;
        };
        LearningDesktop::waitUntil(found, 20000);
        return place;
    }

    static bool namedLike(ScreenReader &reader, const QString &start)
    {
        const QList<ScreenReader::Control> controls = reader.controls(libraryDesktopApplication);
        return std::any_of(controls.cbegin(), controls.cend(),
                           [&](const ScreenReader::Control &control) { return control.name.startsWith(start); });
    }

    bool enabled(ScreenReader &reader, const QString &name)
    {
        for (const ScreenReader::Control &control : reader.controls(libraryDesktopApplication)) {
            if (control.name == name && control.has(ScreenReader::Enabled))
                return true;
        }
        return false;
    }

    bool shows(ScreenReader &reader, const QString &name)
    {
        if (!m_region)
            return readerShows(reader, libraryDesktopApplication, name);
        const QList<ScreenReader::Control> controls = reader.controls(libraryDesktopApplication);
        return std::any_of(controls.cbegin(), controls.cend(), [&](const ScreenReader::Control &control) {
            return control.name == name && !control.place.isEmpty() && m_region->contains(control.place.center());
        });
    }

    void waitFor(ScreenReader &reader, const QString &name)
    {
        QTRY_VERIFY2_WITH_TIMEOUT(shows(reader, name), qPrintable(name), 20000);
    }

    /// Clicks the visible control named `name` (with the role `role`, when one is given).
    void clickNamed(ScreenReader &reader, const QString &name, const QString &role = QString())
    {
        const std::optional<QRect> place = placeOf(reader, name, role);
        QVERIFY2(place, qPrintable(QStringLiteral("nothing named %1").arg(name)));
        m_input.click(place->center(), 1);
        QTest::qWait(300);
    }

    // The learning window and the centre side by side, when a test opens both.
    static constexpr QRect childRegion{QPoint(0, 0), QSize(940, 1100)};
    static constexpr QRect centreRegion{QPoint(960, 0), QSize(940, 1150)};

    XWindowProbe m_display;
    XKeyInjector m_input;
    std::optional<uint32_t> m_childWindow;
    /// Whether the settings window is made as tall as the centre's region even without the
    /// learning window beside it: the editor's form then shows every field without scrolling.
    bool m_tallCentre = false;
    /// Where the controls the test reads and clicks are; the whole screen when unset.
    std::optional<QRect> m_region;
};

KIVORA_REGISTER_TEST(ParentVideoLibraryDesktopTest)
#include "ParentVideoLibraryDesktopTest.moc"
