#include "tests/Kivora/LibraryMedia/LibraryMediaVideos.h"
#include "tests/Kivora/WebVideo/WebVideoTestSite.h"
#include "tests/e2e/FreeViewing.h"
#include "tests/e2e/KivoraProcess.h"
#include "tests/e2e/LearningDesktop.h"
#include "tests/e2e/MoviePosition.h"
#include "tests/e2e/ReaderControls.h"
#include "tests/support/DesktopSession.h"
#include "tests/support/ScreenReader.h"
#include "tests/support/TestRegistry.h"
#include "tests/support/XKeyInjector.h"
#include "tests/support/XWindowProbe.h"

#include "KivoraCore/Foundation/Date.h"
#include "KivoraCore/Profiles/ChildProfiles.h"
#include "KivoraCore/Profiles/DeviceSecret.h"
#include "KivoraCore/Training/TrainingStore.h"
#include "KivoraCore/Video/VideoLibrary.h"
#include "KivoraCore/Wallet/RewardCatalogEdit.h"
#include "KivoraCore/Wallet/RewardRules.h"
#include "KivoraPlatform/Paths/AppPaths.h"

#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <cmath>

#include <unistd.h>

using namespace kivora;
using namespace kivora::test;

namespace {

const QString videosChild = QStringLiteral("小满");
const QString videosParentPIN = QStringLiteral("2468");
const QString catVideo = QStringLiteral("小猫钓鱼");
const QString brokenVideo = QStringLiteral("摔坏的录像");
const QString cartoonSite = QStringLiteral("动画乐园");
const QString cartoonHost = QStringLiteral("cartoons.example");
/// Seconds of the vault video: long enough for its pictures to be compared, short enough to
/// be watched to its end.
constexpr int catVideoSeconds = 8;
/// Reward minutes in the signed ledger: the five-minute reminder shows at once, the
/// one-minute one after four minutes, and viewing stops a minute later.
constexpr qint64 rewardMinutes = 5;

/// What a command wrote to its standard output; empty when it failed.
QByteArray commandOutput(const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(30000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        return {};
    return process.readAllStandardOutput();
}

QString databaseOf(const QUuid &child)
{
    return QDir(AppPaths::dataRoot()).filePath(child.toString(QUuid::WithoutBraces).toUpper() + QStringLiteral(".sqlite"));
}

/// A watch event of the child's signed ledger: the seconds it spent and when they began.
struct LedgerWatch {
    qint64 seconds = 0;
    Date start;
};

/// Every watch event in the child's signed ledger (a watch spends its seconds, which are
/// stored below zero), read with sqlite3.
QList<LedgerWatch> ledgerWatches(const QUuid &child)
{
    const QByteArray rows = commandOutput(QStringLiteral("sqlite3"),
                                          {QStringLiteral("-readonly"), QStringLiteral("-json"), databaseOf(child),
                                           QStringLiteral("SELECT CAST(data AS TEXT) AS data FROM rewardEvent")});
    QList<LedgerWatch> watches;
    for (const QJsonValue &row : QJsonDocument::fromJson(rows).array()) {
        const QJsonObject event = QJsonDocument::fromJson(row[u"data"].toString().toUtf8()).object();
        if (event[u"kind"].toString() == u"watch")
            watches << LedgerWatch{-event[u"seconds"].toInteger(), Date(event[u"date"].toDouble())};
    }
    return watches;
}

/// The milliseconds of the child's free-video rows, read with sqlite3.
qint64 freeVideoMilliseconds(const QUuid &child)
{
    const QByteArray sum = commandOutput(QStringLiteral("sqlite3"),
                                         {QStringLiteral("-readonly"), databaseOf(child),
                                          QStringLiteral("SELECT COALESCE(SUM(milliseconds), 0) FROM freeVideoPlayback")});
    return sum.trimmed().toLongLong();
}

/// The watches the journal holds, as jq reads them: {title, source, seconds, date} each, the
/// date being the line's (the start of the watch, in whole seconds).
QList<QJsonObject> journalWatches()
{
    const QByteArray lines = commandOutput(
        QStringLiteral("jq"), {QStringLiteral("-c"), QStringLiteral("select(.video != null) | .video + {date: .date}"),
                               QDir(AppPaths::dataRoot()).filePath(QStringLiteral("activity.jsonl"))});
    QList<QJsonObject> watches;
    for (const QByteArray &line : lines.split('\n')) {
        if (!line.isEmpty())
            watches << QJsonDocument::fromJson(line).object();
    }
    return watches;
}

QList<QJsonObject> watchesOf(const QList<QJsonObject> &watches, const QString &source)
{
    QList<QJsonObject> of;
    for (const QJsonObject &watch : watches) {
        if (watch[u"source"].toString() == source)
            of << watch;
    }
    return of;
}

qint64 journalSeconds(const QList<QJsonObject> &watches, const QString &source)
{
    qint64 total = 0;
    for (const QJsonObject &watch : watchesOf(watches, source))
        total += watch[u"seconds"].toInteger();
    return total;
}

/// When the journal's watch ended: its line's start plus its seconds, in Unix seconds.
double journalWatchEnd(const QJsonObject &watch)
{
    const QDateTime start = QDateTime::fromString(watch[u"date"].toString(), Qt::ISODate);
    return start.toSecsSinceEpoch() + double(watch[u"seconds"].toInteger());
}

QByteArray videosJournal()
{
    QFile file(QDir(AppPaths::dataRoot()).filePath(QStringLiteral("activity.jsonl")));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

/// Mean brightness (0 to 255) of `picture`.
double meanBrightness(const QImage &picture)
{
    double total = 0;
    for (int y = 0; y < picture.height(); y += 4) {
        for (int x = 0; x < picture.width(); x += 4)
            total += qGray(picture.pixel(x, y));
    }
    return total / (((picture.height() + 3) / 4) * ((picture.width() + 3) / 4));
}

/// The share of pixels (every fourth in each direction) that differ clearly between two
/// pictures of one size.
double changedShare(const QImage &a, const QImage &b)
{
    int changed = 0;
    int all = 0;
    for (int y = 0; y < a.height(); y += 4) {
        for (int x = 0; x < a.width(); x += 4) {
            ++all;
            if (std::abs(qGray(a.pixel(x, y)) - qGray(b.pixel(x, y))) > 24)
                ++changed;
        }
    }
    return all == 0 ? 0 : double(changed) / all;
}

/// A library web video of the computer's own whose page is on the test's site, reviewed
/// and clear on this computer: a free video.
const QString forestVideo = QStringLiteral("森林探险");
const QString forestPage = QStringLiteral("/watch/forest");
/// Seconds of the vault video watched twice: long enough to pause it mid-way.
constexpr int replayVideoSeconds = 6;

/// The share of pixels (every fourth in each direction) of a strong colour.
double colouredShare(const QImage &picture)
{
    int coloured = 0;
    int all = 0;
    for (int y = 0; y < picture.height(); y += 4) {
        for (int x = 0; x < picture.width(); x += 4) {
            const QRgb pixel = picture.pixel(x, y);
            const int high = std::max({qRed(pixel), qGreen(pixel), qBlue(pixel)});
            const int low = std::min({qRed(pixel), qGreen(pixel), qBlue(pixel)});
            ++all;
            if (high - low > 100)
                ++coloured;
        }
    }
    return all == 0 ? 0 : double(coloured) / all;
}

} // namespace

/// A signed-in child with reward minutes in the signed ledger watches in the real program:
/// on the videos page a free vault video (H.264/AAC at 720p, made with ffmpeg) plays with
/// moving pictures, pauses and reaches its end; a vault video with a damaged chunk shows the
/// read failure; an allowed web site (a local HTTPS site the desktop trusts) plays on the
/// reward minutes through the five- and the one-minute reminders until viewing stops at
/// zero. Afterwards the watch events and free-video rows of the child's database (read
/// with sqlite3) and the journal's lines (read with jq) agree on the time watched. In
/// runs of their own: a free library web video on such a site shows its moving picture
/// within 3 s of the click and counts its seconds; a vault video played to its end, replayed,
/// paused and resumed is watched, ended and counted twice.
class ChildVideosDesktopTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY2(m_display.isConnected(), "no X display: run this test under xvfb-run");
        QVERIFY(m_input.isConnected());
    }

    void aChildWatchesVaultVideosAndASiteOnTheMinutesInTheLedger()
    {
        DesktopSession desktop;
        QVERIFY2(desktop.isReady(), qPrintable(desktop.failure()));
        desktop.enter();
        m_child = LearningDesktop::setUpComputer(videosParentPIN, videosChild);
        WebVideoTestSite site;
        QString error;
        QVERIFY2(site.prepare(desktop.home(), {cartoonHost}, &error), qPrintable(error));
        QVERIFY(site.listen());
        servePages(site);
        QTemporaryDir media;
        QVERIFY(media.isValid());
        setUpTheFamily(media);
        if (QTest::currentTestFailed())
            return;

        ScreenReader reader(desktop.variables().value(QStringLiteral("DBUS_SESSION_BUS_ADDRESS")));
        QVERIFY(reader.isConnected());
        LearningDesktop window(reader, m_input, m_display);
        m_reader = &reader;
        m_window = &window;
        KivoraProcess kivora(QStringList{});
        m_kivora = &kivora;
        kivora.setEnvironment(QStringLiteral("DBUS_SYSTEM_BUS_ADDRESS"), QStringLiteral("disabled:"));
        // The site's name leads to the test's server on this computer.
        kivora.setEnvironment(QStringLiteral("QTWEBENGINE_CHROMIUM_FLAGS"),
                              QStringLiteral("--disable-gpu --host-resolver-rules=\"%1\"")
                                  .arg(QString::fromLatin1(site.resolverRules({cartoonHost}))));
        if (::geteuid() == 0)
            kivora.setEnvironment(QStringLiteral("QTWEBENGINE_DISABLE_SANDBOX"), QStringLiteral("1"));
        QVERIFY(kivora.startOnDesktop(desktop));
        window.findWindow(kivora);
        if (QTest::currentTestFailed())
            return;
        m_display.setGeometry(window.window(), QRect(0, 0, 1280, 900));
        QTRY_COMPARE_WITH_TIMEOUT(m_display.size(window.window()), QSize(1280, 900), 5000);
        QVERIFY2(LearningDesktop::waitUntil([] { return videosJournal().contains("学习大厅"); }, 30000),
                 "the child was never signed in");
        window.clickButton(QStringLiteral("视频库"));
        window.waitFor(QStringLiteral("内容分类"));
        if (QTest::currentTestFailed())
            return;

        for (const auto &step : {&ChildVideosDesktopTest::aVaultVideoPlaysPausesAndEnds,
                                 &ChildVideosDesktopTest::aDamagedVideoShowsTheReadFailure,
                                 &ChildVideosDesktopTest::aSitePlaysUntilTheMinutesRunOut,
                                 &ChildVideosDesktopTest::theLedgerAndTheJournalAgree}) {
            (this->*step)();
            if (QTest::currentTestFailed())
                break;
        }
        kivora.process().kill();
        kivora.process().waitForFinished(5000);
    }

    // A free library web video on an HTTPS site of this computer: its moving picture is on
    // screen within 3 s of the click, and its seconds are on the free-video time and in the
    // journal.
    void aLibraryWebVideoShowsAndCountsItsSeconds()
    {
        DesktopSession desktop;
        QVERIFY2(desktop.isReady(), qPrintable(desktop.failure()));
        desktop.enter();
        m_child = LearningDesktop::setUpComputer(videosParentPIN, videosChild);
        WebVideoTestSite site;
        QString error;
        QVERIFY2(site.prepare(desktop.home(), {cartoonHost}, &error), qPrintable(error));
        QVERIFY(site.listen());
        const QByteArray clip = WebVideoTestSite::testClip(30, QStringLiteral("320x240"), 10, QStringLiteral("200k"));
        QVERIFY(clip.size() > 5'000);
        site.setPage("/media/clip.webm", {"200 OK", "video/webm", {}, clip});
        site.setPage(forestPage.toUtf8(), {"200 OK", "text/html; charset=utf-8", {},
                                           WebVideoTestSite::html("森林里的小狐狸",
                                                                  "<video src=\"/media/clip.webm\" autoplay muted "
                                                                  "playsinline style=\"width: 90%\"></video>")});
        allowFreeViewing(m_child);
        {
            VideoLibrary library(QDir(AppPaths::dataRoot()).filePath(QStringLiteral("VideoLibrary")),
                                 DeviceSecret::videoLibraryKey());
            LibraryVideo video = LibraryVideo::make(
                QUuid::createUuid(), forestVideo, {},
                LibraryWebPage::make(QUrl(QStringLiteral("https://") + cartoonHost + forestPage)), 30, true);
            video.localReview = VideoReview{QUuid::createUuid(), VideoReview::State::clear, {}};
            library.saveVideo(video);
        }
        ScreenReader reader(desktop.variables().value(QStringLiteral("DBUS_SESSION_BUS_ADDRESS")));
        QVERIFY(reader.isConnected());
        LearningDesktop window(reader, m_input, m_display);
        KivoraProcess kivora(QStringList{});
        startOnTheVideosPage(desktop, &site, reader, window, kivora);
        if (QTest::currentTestFailed())
            return;

        QElapsedTimer sinceClick;
        m_window->clickButton(forestVideo);
        sinceClick.start();
        if (QTest::currentTestFailed())
            return;
        // The page's picture, uncovered and moving.
        qint64 movingAt = -1;
        // The page's test pattern is bright colour bars over most of the area (the catalogue,
        // the loading surface and the player's ground are pale or dark), and its band and
        // counter move.
        const auto showsThePage = [](const QImage &picture) { return colouredShare(picture) > 0.3; };
        LearningDesktop::waitUntil([&] {
            const QImage first = pagePicture();
            QTest::qWait(200);
            const QImage second = pagePicture();
            if (first.isNull() || first.size() != second.size() || !showsThePage(first) || !showsThePage(second)
                || changedShare(first, second) < 0.003)
                return false;
            movingAt = sinceClick.elapsed();
            return true;
        }, 30000);
        QVERIFY(!m_window->shows(QStringLiteral("正在加载网页")));
        QVERIFY(!m_window->shows(QStringLiteral("正在准备视频")));
        qInfo("the library web video moved on screen %lld ms after the click", movingAt);
        QVERIFY2(movingAt >= 0, qPrintable(m_window->describe().right(300)));
        QVERIFY2(movingAt <= 3000, qPrintable(QString::number(movingAt)));

        // Some seconds of watching, then a rest: the watch is written.
        QTest::qWait(8000);
        m_window->clickButton(QStringLiteral("暂停播放"));
        if (QTest::currentTestFailed())
            return;
        m_window->waitFor(QStringLiteral("继续观看"));
        QList<QJsonObject> free;
        QVERIFY2(LearningDesktop::waitUntil([&] {
                     free = watchesOf(journalWatches(), QStringLiteral("free"));
                     return !free.isEmpty();
                 }, 20000),
                 "no free watch in the journal");
        QCOMPARE(free.first()[u"title"].toString(), forestVideo);
        const qint64 journaled = journalSeconds(free, QStringLiteral("free"));
        QVERIFY2(journaled >= 6, qPrintable(QString::number(journaled)));
        qint64 rows = 0;
        QVERIFY(LearningDesktop::waitUntil([&] { return (rows = freeVideoMilliseconds(m_child)) > 0; }, 10000));
        QVERIFY2(std::abs(rows / 1000.0 - journaled) <= 1.5,
                 qPrintable(QStringLiteral("%1 ms in the rows, %2 s in the journal").arg(rows).arg(journaled)));
        kivora.process().kill();
        kivora.process().waitForFinished(5000);
    }

    // A vault video watched to its end, replayed, paused mid-way, resumed where it stood and
    // watched to its end again: two viewings, each with its end, counted and journaled.
    void aReplayedVaultVideoIsWatchedAndCountedAgain()
    {
        DesktopSession desktop;
        QVERIFY2(desktop.isReady(), qPrintable(desktop.failure()));
        desktop.enter();
        m_child = LearningDesktop::setUpComputer(videosParentPIN, videosChild);
        allowFreeViewing(m_child);
        QTemporaryDir media;
        QVERIFY(media.isValid());
        const QString movie = media.filePath(QStringLiteral("cat.mp4"));
        QVERIFY(makeMovingVideo(movie, QStringLiteral("640x360"), replayVideoSeconds));
        addFreeVaultVideo(movie, catVideo, replayVideoSeconds);
        ScreenReader reader(desktop.variables().value(QStringLiteral("DBUS_SESSION_BUS_ADDRESS")));
        QVERIFY(reader.isConnected());
        LearningDesktop window(reader, m_input, m_display);
        KivoraProcess kivora(QStringList{});
        startOnTheVideosPage(desktop, nullptr, reader, window, kivora);
        if (QTest::currentTestFailed())
            return;

        m_window->clickButton(catVideo);
        if (QTest::currentTestFailed())
            return;
        int ends = 0;
        const auto watchToTheEnd = [&] {
            QVERIFY2(LearningDesktop::waitUntil([&] { return m_window->shows(QStringLiteral("已看完")); },
                                                (replayVideoSeconds + 30) * 1000),
                     qPrintable(m_window->describe().right(300)));
            ++ends;
            // The bar stands at the whole length.
            QCOMPARE(moviePosition(*m_reader, LearningDesktop::application), replayVideoSeconds);
        };
        watchToTheEnd();
        if (QTest::currentTestFailed())
            return;

        m_window->clickButton(QStringLiteral("重新播放"));
        if (QTest::currentTestFailed())
            return;
        QVERIFY2(LearningDesktop::waitUntil([&] {
                     const int at = moviePosition(*m_reader, LearningDesktop::application);
                     return at >= 2 && at < replayVideoSeconds - 1;
                 }, 20000),
                 qPrintable(m_window->describe().right(300)));
        m_window->clickButton(QStringLiteral("暂停播放"));
        if (QTest::currentTestFailed())
            return;
        m_window->waitFor(QStringLiteral("继续观看"));
        const int pausedAt = moviePosition(*m_reader, LearningDesktop::application);
        QVERIFY2(pausedAt >= 2 && pausedAt < replayVideoSeconds, qPrintable(QString::number(pausedAt)));
        QTest::qWait(1500);
        QCOMPARE(moviePosition(*m_reader, LearningDesktop::application), pausedAt);
        m_window->clickButton(QStringLiteral("继续观看"));
        if (QTest::currentTestFailed())
            return;
        m_window->waitFor(QStringLiteral("暂停播放"));
        // Resumed where it stood, not from the beginning.
        const int resumedAt = moviePosition(*m_reader, LearningDesktop::application);
        QVERIFY2(resumedAt >= pausedAt, qPrintable(QStringLiteral("%1 after %2").arg(resumedAt).arg(pausedAt)));
        watchToTheEnd();
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(ends, 2);

        // Both viewings are on the free-video time and in the journal.
        QList<QJsonObject> free;
        QVERIFY(LearningDesktop::waitUntil([&] {
            free = watchesOf(journalWatches(), QStringLiteral("free"));
            return journalSeconds(free, QStringLiteral("free")) >= 2 * replayVideoSeconds - 2;
        }, 20000));
        const qint64 journaled = journalSeconds(free, QStringLiteral("free"));
        QVERIFY2(journaled <= 2 * replayVideoSeconds + 2, qPrintable(QString::number(journaled)));
        QVERIFY2(free.size() >= 3, qPrintable(QString::number(free.size())));   // the first, and the replay in two
        const qint64 rows = freeVideoMilliseconds(m_child);
        QVERIFY2(std::abs(rows / 1000.0 - journaled) <= 1.5,
                 qPrintable(QStringLiteral("%1 ms in the rows, %2 s in the journal").arg(rows).arg(journaled)));
        kivora.process().kill();
        kivora.process().waitForFinished(5000);
    }

private:
    /// Starts the program on the desktop (its web engine sent to `site` when given) and opens
    /// the videos page of the signed-in child.
    void startOnTheVideosPage(DesktopSession &desktop, WebVideoTestSite *site, ScreenReader &reader,
                              LearningDesktop &window, KivoraProcess &kivora)
    {
        m_reader = &reader;
        m_window = &window;
        m_kivora = &kivora;
        kivora.setEnvironment(QStringLiteral("DBUS_SYSTEM_BUS_ADDRESS"), QStringLiteral("disabled:"));
        if (site) {
            kivora.setEnvironment(QStringLiteral("QTWEBENGINE_CHROMIUM_FLAGS"),
                                  QStringLiteral("--disable-gpu --host-resolver-rules=\"%1\"")
                                      .arg(QString::fromLatin1(site->resolverRules({cartoonHost}))));
        }
        if (::geteuid() == 0)
            kivora.setEnvironment(QStringLiteral("QTWEBENGINE_DISABLE_SANDBOX"), QStringLiteral("1"));
        QVERIFY(kivora.startOnDesktop(desktop));
        window.findWindow(kivora);
        if (QTest::currentTestFailed())
            return;
        m_display.setGeometry(window.window(), QRect(0, 0, 1280, 900));
        QTRY_COMPARE_WITH_TIMEOUT(m_display.size(window.window()), QSize(1280, 900), 5000);
        QVERIFY2(LearningDesktop::waitUntil([] { return videosJournal().contains("学习大厅"); }, 30000),
                 "the child was never signed in");
        window.clickButton(QStringLiteral("视频库"));
        window.waitFor(QStringLiteral("内容分类"));
    }

    /// Most of the video area, below the player's header.
    QImage pagePicture()
    {
        const QImage window = m_display.grab(m_window->window());
        if (window.isNull())
            return {};
        return window.copy(QRect(window.width() * 3 / 10, window.height() * 3 / 10, window.width() * 3 / 5,
                                 window.height() * 3 / 5));
    }

    /// The site's start page: a short looping video that starts by itself, without sound.
    void servePages(WebVideoTestSite &site)
    {
        const QByteArray clip = WebVideoTestSite::testClip(20, QStringLiteral("320x240"), 10, QStringLiteral("200k"));
        QVERIFY(clip.size() > 5'000);
        site.setPage("/media/clip.webm", {"200 OK", "video/webm", {}, clip});
        site.setPage("/", {"200 OK", "text/html; charset=utf-8", {},
                           WebVideoTestSite::html("动画乐园首页",
                                                  "<video src=\"/media/clip.webm\" autoplay muted loop "
                                                  "style=\"width: 90%\"></video>")});
    }

    /// Before the program starts: viewing allowed all day with the site, five reward
    /// minutes bought with tickets, and two free vault videos in the library (one of them
    /// damaged in its first chunk).
    void setUpTheFamily(QTemporaryDir &media)
    {
        ChildProfiles profiles(AppPaths::dataRoot(), std::nullopt, DeviceSecret::walletKey(), false);
        const std::shared_ptr<TrainingStore> store = profiles.store(m_child);
        const RewardCatalog before = store->appliedRules().catalog();
        RewardCatalog catalog = before;
        catalog.opens = 0;
        catalog.closes = 0;
        catalog.weekdayMinutes = 60;
        catalog.weekendMinutes = 60;
        catalog.entries = {VideoEntry::create(cartoonSite, QStringLiteral("https://") + cartoonHost + u'/', {cartoonHost},
                                              QString())};
        store->saveCatalogEdit(RewardCatalogEdit::between(before, catalog));
        store->localAdjustment(1000, QStringLiteral("认真练习"), QUuid::createUuid(), Date::now());
        store->redeemMinutes(rewardMinutes, QUuid::createUuid(), 0, store->rewardReport().revision, std::nullopt, true,
                             Date::now());

        const QString cat = media.filePath(QStringLiteral("cat.mp4"));
        QVERIFY(makeMovingVideo(cat, QStringLiteral("1280x720"), catVideoSeconds));
        VideoLibrary library(QDir(AppPaths::dataRoot()).filePath(QStringLiteral("VideoLibrary")),
                             DeviceSecret::videoLibraryKey());
        auto addFree = [&](const QString &name, int seconds) {
            const VaultMedia vault = VaultMedia::store(cat, library.folder(), library.key());
            LibraryVideo video = LibraryVideo::make(QUuid::createUuid(), name, {}, vault, seconds, true);
            // Reviewed and clear: a free video of this computer.
            video.localReview = VideoReview{QUuid::createUuid(), VideoReview::State::clear, {}};
            library.saveVideo(video);
            return vault;
        };
        addFree(catVideo, catVideoSeconds);
        const VaultMedia broken = addFree(brokenVideo, catVideoSeconds);
        QVERIFY(flipByte(QDir(library.folder()).filePath(broken.fileName()), 100));
    }

    void aVaultVideoPlaysPausesAndEnds()
    {
        m_window->clickButton(catVideo);
        if (QTest::currentTestFailed())
            return;
        m_window->waitFor(QStringLiteral("暂停播放"));
        if (QTest::currentTestFailed())
            return;
        // The pictures move and are not black, once the first frame is on screen.
        QImage first;
        QVERIFY2(LearningDesktop::waitUntil([&] { return meanBrightness(first = moviePicture()) > 30; }, 20000),
                 "the movie showed no picture");
        QTest::qWait(1000);
        const QImage second = moviePicture();
        QVERIFY2(changedShare(first, second) > 0.01, qPrintable(QString::number(changedShare(first, second))));

        // Paused, the movie rests with its tab kept and its picture still.
        m_window->clickButton(QStringLiteral("暂停播放"));
        if (QTest::currentTestFailed())
            return;
        m_window->waitFor(QStringLiteral("继续观看"));
        if (QTest::currentTestFailed())
            return;
        const QImage resting = moviePicture();
        QTest::qWait(1000);
        QCOMPARE(changedShare(resting, moviePicture()), 0.0);
        m_window->clickButton(QStringLiteral("继续观看"));
        if (QTest::currentTestFailed())
            return;
        m_window->waitFor(QStringLiteral("暂停播放"));
        if (QTest::currentTestFailed())
            return;

        // At its end: "已看完" and the way to play it again, the tab kept.
        QVERIFY2(LearningDesktop::waitUntil([&] { return m_window->shows(QStringLiteral("已看完")); },
                                            (catVideoSeconds + 30) * 1000),
                 qPrintable(m_window->describe().right(300)));
        QVERIFY(m_window->shows(QStringLiteral("重新播放")));
        QVERIFY(m_window->shows(catVideo));
    }

    void aDamagedVideoShowsTheReadFailure()
    {
        backToTheCatalogue();
        if (QTest::currentTestFailed())
            return;
        m_window->clickButton(brokenVideo);
        if (QTest::currentTestFailed())
            return;
        QVERIFY2(LearningDesktop::waitUntil([&] { return m_window->shows(QStringLiteral("视频读取失败，请重试。")); }, 30000),
                 qPrintable(m_window->describe().right(300)));
        QCOMPARE(m_kivora->process().state(), QProcess::Running);
    }

    void aSitePlaysUntilTheMinutesRunOut()
    {
        backToTheCatalogue();
        if (QTest::currentTestFailed())
            return;
        m_window->clickButton(QStringLiteral("视频网站"));
        if (QTest::currentTestFailed())
            return;
        m_window->clickButton(QStringLiteral("观看 ") + cartoonSite);
        if (QTest::currentTestFailed())
            return;
        QVERIFY2(LearningDesktop::waitUntil([&] { return m_window->shows(QStringLiteral("还可以看五分钟")); }, 60000),
                 qPrintable(m_window->describe().right(300)));
        QElapsedTimer watching;
        watching.start();
        // Four minutes later the one-minute reminder, one more and viewing stops.
        QVERIFY2(LearningDesktop::waitUntil([&] { return m_window->shows(QStringLiteral("还可以看一分钟")); }, 300000),
                 qPrintable(m_window->describe().right(300)));
        const qint64 atOneMinute = watching.elapsed();
        // At zero viewing stops with the player's sentence, which stands for three seconds
        // before the player closes; the catalogue follows, whose banner has no time left. The
        // sentence is the running clock's when the minutes end between two of the wallet's
        // five-second entries, the wallet's own when they end on an entry (five minutes are
        // sixty entries, but a late tick moves the entries), so either may come.
        qint64 longestRead = 0;
        QString stop;
        const bool stopped = LearningDesktop::waitUntil([&] {
            QElapsedTimer read;
            read.start();
            const QList<ScreenReader::Control> controls = m_reader->controls(LearningDesktop::application);
            const auto sentence = std::find_if(controls.begin(), controls.end(), [](const ScreenReader::Control &control) {
                return control.name == QStringLiteral("本次可看时长已经用完")
                    || control.name == QStringLiteral("当前没有可用观看时长。");
            });
            const bool seen = sentence != controls.end();
            if (seen)
                stop = sentence->name;
            longestRead = std::max(longestRead, read.elapsed());
            return seen;
        }, 100000);
        QVERIFY2(stopped, qPrintable(QStringLiteral("no stop seen (reads took up to %1 ms): ").arg(longestRead)
                                     + m_window->describe().right(300)));
        const qint64 atZero = watching.elapsed();
        qInfo("viewing stopped with \"%s\"", qUtf8Printable(stop));
        QVERIFY2(LearningDesktop::waitUntil([&] { return m_window->shows(QStringLiteral("还没有可用观看时长")); }, 30000),
                 qPrintable(m_window->describe().right(300)));
        // The test's own clock saw the same minutes, give or take its reading of the screen.
        QVERIFY2(std::abs(atOneMinute - 240'000) < 15'000, qPrintable(QString::number(atOneMinute)));
        QVERIFY2(std::abs(atZero - 300'000) < 15'000, qPrintable(QString::number(atZero)));
        // Back on the catalogue, the site lists the page just watched, and its card waits for
        // new minutes.
        QVERIFY(m_window->shows(QStringLiteral("最近观看")));
        QVERIFY(m_window->shows(QStringLiteral("动画乐园首页")));
        QVERIFY(m_window->shows(QStringLiteral("去兑换时长")));
    }

    void theLedgerAndTheJournalAgree()
    {
        // The journal line of the stopped watch is written as viewing ends.
        QList<QJsonObject> watches;
        QVERIFY2(LearningDesktop::waitUntil([&] {
                     watches = journalWatches();
                     return journalSeconds(watches, QStringLiteral("website")) > 0;
                 }, 20000),
                 "no web-site watch in the journal");
        const QList<LedgerWatch> ledger = ledgerWatches(m_child);
        QVERIFY(!ledger.isEmpty());
        qint64 ledgerTotal = 0;
        for (const LedgerWatch &watch : ledger)
            ledgerTotal += watch.seconds;
        // All five minutes were watched on the site, and nothing more.
        QCOMPARE(ledgerTotal, rewardMinutes * 60);
        // The ledger charges from the start of viewing, the journal counts from the page's
        // first playing report: the site's page takes its time to start, most on a loaded
        // machine. So the journal holds the viewing less that start, and its watch ends where
        // the ledger's minutes end. Its dates are whole seconds and a watch's seconds are
        // rounded, so they agree within that second and the tick that stopped the viewing.
        const QList<QJsonObject> site = watchesOf(watches, QStringLiteral("website"));
        const qint64 siteSeconds = journalSeconds(watches, QStringLiteral("website"));
        QVERIFY2(siteSeconds <= ledgerTotal, qPrintable(QString::number(siteSeconds)));
        const Date viewingStart = std::min_element(ledger.begin(), ledger.end(), [](const LedgerWatch &a, const LedgerWatch &b) {
                                      return a.start.secondsSinceReferenceDate() < b.start.secondsSinceReferenceDate();
                                  })->start;
        const double viewingEnd = viewingStart.unixSeconds() + double(ledgerTotal);
        const double watchEnd = journalWatchEnd(site.last());
        qInfo("the site's page started %.1f s after viewing; the journal's watch ends %.1f s after the ledger's minutes",
              QDateTime::fromString(site.first()[u"date"].toString(), Qt::ISODate).toSecsSinceEpoch()
                  - viewingStart.unixSeconds(),
              watchEnd - viewingEnd);
        QVERIFY2(std::abs(watchEnd - viewingEnd) <= 1.0 + 0.5 + 0.2,
                 qPrintable(QStringLiteral("the journal's watch ends %1 s after the ledger's minutes (%2 s in %3 lines)")
                                .arg(watchEnd - viewingEnd).arg(siteSeconds).arg(site.size())));
        // The free videos: the vault video to its end (and the moment of the damaged one).
        const qint64 freeSeconds = journalSeconds(watches, QStringLiteral("free"));
        const qint64 freeMilliseconds = freeVideoMilliseconds(m_child);
        QVERIFY2(freeMilliseconds >= (catVideoSeconds - 1) * 1000, qPrintable(QString::number(freeMilliseconds)));
        QVERIFY2(std::abs(freeMilliseconds / 1000.0 - freeSeconds) <= 1.0,
                 qPrintable(QStringLiteral("%1 ms in the rows, %2 s in the journal").arg(freeMilliseconds).arg(freeSeconds)));
    }

    /// The catalogue tab of the video area: the button "视频库" inside the tab strip, not the
    /// side column's button of the same name.
    void backToTheCatalogue()
    {
        std::optional<QRect> tab;
        const auto found = [&] {
            tab = m_reader->findButtonIn(LearningDesktop::application, QStringLiteral("视频库标签页"),
                                         QStringLiteral("视频库"));
            return tab.has_value();
        };
        QVERIFY2(LearningDesktop::waitUntil(found, 20000), qPrintable(m_window->describe().right(300)));
        m_input.click(tab->center(), 1);
        m_window->waitFor(QStringLiteral("内容分类"));
    }

    /// The middle of the movie: above its control bar, clear of the header.
    QImage moviePicture()
    {
        const std::optional<QRect> bar = readerPlace(*m_reader, LearningDesktop::application, QStringLiteral("播放位置"),
                                                     QString());
        const QImage window = m_display.grab(m_window->window());
        if (!bar || window.isNull())
            return {};
        const int bottom = bar->top() - 30;
        return window.copy(QRect(window.width() / 4, bottom - 240, window.width() / 2, 220));
    }

    XWindowProbe m_display;
    XKeyInjector m_input;
    ScreenReader *m_reader = nullptr;
    LearningDesktop *m_window = nullptr;
    KivoraProcess *m_kivora = nullptr;
    QUuid m_child;
};

KIVORA_REGISTER_TEST(ChildVideosDesktopTest)
#include "ChildVideosDesktopTest.moc"
