#include "tests/Kivora/LibraryMedia/LibraryMediaVideos.h"
#include "tests/KivoraPlatform/SystemEvents/PrivateBus.h"
#include "tests/e2e/FreeViewing.h"
#include "tests/e2e/KivoraProcess.h"
#include "tests/e2e/LearningDesktop.h"
#include "tests/e2e/MoviePosition.h"
#include "tests/support/DBusMockService.h"
#include "tests/support/DesktopSession.h"
#include "tests/support/ScreenReader.h"
#include "tests/support/TestRegistry.h"
#include "tests/support/XKeyInjector.h"
#include "tests/support/XWindowProbe.h"

#include "KivoraPlatform/Paths/AppPaths.h"

#include <QDBusMessage>
#include <QDBusVariant>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>

#include <unistd.h>

using namespace kivora;
using namespace kivora::test;

namespace {

const QString endChild = QStringLiteral("小满");
const QString endParentPIN = QStringLiteral("2468");
const QString endVideo = QStringLiteral("小猫钓鱼");
/// Long enough that it still plays when the program is ended.
constexpr int endVideoSeconds = 40;
/// How far the video plays before the end comes.
constexpr int playedSeconds = 7;
const QString logindName = QStringLiteral("org.freedesktop.login1");
const QString managerPath = QStringLiteral("/org/freedesktop/login1");
const QString managerInterface = QStringLiteral("org.freedesktop.login1.Manager");
const QString sessionInterface = QStringLiteral("org.freedesktop.login1.Session");
const QString loginSessionID = QStringLiteral("c7");
const QString loginSessionPath = QStringLiteral("/org/freedesktop/login1/session/c7");
const QByteArray uncleanEnd = "上次未正常退出，钱包已从最近一次落盘恢复";

/// How the program's end comes.
enum class SystemEnding {
    /// SIGTERM while logind prepares the shutdown, which the program did not hear announced.
    shutdownUnannounced,
    /// logind announces the shutdown (PrepareForShutdown(true)), then SIGTERM.
    shutdownAnnounced,
    /// The login session's State turns "closing", then SIGTERM.
    logout,
    /// SIGTERM and nothing from logind: another program ended Kivora.
    bareSignal,
};

QByteArray endFileBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QByteArray endJournal()
{
    return endFileBytes(QDir(AppPaths::dataRoot()).filePath(QStringLiteral("activity.jsonl")));
}

/// The journal's lines as objects.
QList<QJsonObject> endJournalLines()
{
    QList<QJsonObject> lines;
    for (const QByteArray &line : endJournal().split('\n')) {
        if (!line.isEmpty())
            lines << QJsonDocument::fromJson(line).object();
    }
    return lines;
}

/// The seconds of the free watches in the journal, and how many lines hold them.
std::pair<qint64, int> journaledFreeSeconds()
{
    qint64 seconds = 0;
    int lines = 0;
    for (const QJsonObject &line : endJournalLines()) {
        const QJsonObject video = line[u"video"].toObject();
        if (video[u"source"].toString() == u"free") {
            seconds += video[u"seconds"].toInteger();
            ++lines;
        }
    }
    return {seconds, lines};
}

int endJournalCount(const QByteArray &text)
{
    return int(endJournal().count(text));
}

/// The milliseconds of the child's free-video rows, read with sqlite3.
qint64 countedMilliseconds(const QUuid &child)
{
    QProcess sqlite;
    sqlite.start(QStringLiteral("sqlite3"),
                 {QStringLiteral("-readonly"),
                  QDir(AppPaths::dataRoot()).filePath(child.toString(QUuid::WithoutBraces).toUpper() + QStringLiteral(".sqlite")),
                  QStringLiteral("SELECT COALESCE(SUM(milliseconds), 0) FROM freeVideoPlayback")});
    if (!sqlite.waitForFinished(30000) || sqlite.exitCode() != 0)
        return -1;
    return sqlite.readAllStandardOutput().trimmed().toLongLong();
}

/// Whether some file under `folder` holds one of `samples`.
bool holdsPlainVideo(const QString &folder, const QList<QByteArray> &samples)
{
    QDirIterator files(folder, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        const QByteArray bytes = endFileBytes(files.next());
        for (const QByteArray &sample : samples) {
            if (bytes.contains(sample))
                return true;
        }
    }
    return false;
}

} // namespace

Q_DECLARE_METATYPE(SystemEnding)

/// The program ended by the desktop while a child watches a free vault video (made with
/// ffmpeg): a shutdown or a logout, as logind (a stand-in on the test's system bus) tells
/// it, and SIGTERM; or a SIGTERM nothing explains. Every way loses nothing: the watch is in
/// the journal, its seconds on the free-video time (read with sqlite3) within a second of
/// the movie's clock, the child signed out, the place kept for the next start, and no plain
/// copy of the video left in the program's folders. The system's end is a normal exit,
/// with no security event at the next start; the unexplained SIGTERM is told there.
class SystemEndDesktopTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY2(m_display.isConnected(), "no X display: run this test under xvfb-run");
        QVERIFY(m_input.isConnected());
    }

    void theViewingUnderWayIsKept_data()
    {
        QTest::addColumn<SystemEnding>("ending");
        QTest::addColumn<bool>("normalExit");
        QTest::newRow("SIGTERM while the computer shuts down") << SystemEnding::shutdownUnannounced << true;
        QTest::newRow("the shutdown announced, then SIGTERM") << SystemEnding::shutdownAnnounced << true;
        QTest::newRow("SIGTERM as the session closes") << SystemEnding::logout << true;
        QTest::newRow("a SIGTERM nothing explains") << SystemEnding::bareSignal << false;
    }
    void theViewingUnderWayIsKept()
    {
        QFETCH(SystemEnding, ending);
        QFETCH(bool, normalExit);
        DesktopSession desktop;
        QVERIFY2(desktop.isReady(), qPrintable(desktop.failure()));
        desktop.enter();
        m_child = LearningDesktop::setUpComputer(endParentPIN, endChild);
        QTemporaryDir media;
        QVERIFY(media.isValid());
        const QList<QByteArray> samples = addFreeVideo(media);
        if (QTest::currentTestFailed())
            return;
        PrivateBus systemBus;
        QVERIFY2(systemBus.error().isEmpty(), qPrintable(systemBus.error()));
        const QDBusConnection connection = systemBus.connect(QStringLiteral("kivora-system-end-test"));
        DBusMockService logind(systemBus.address(), connection, QStringLiteral("logind"), logindName);
        QVERIFY2(logind.error().isEmpty(), qPrintable(logind.error()));
        const QDBusMessage added = logind.control(managerPath, QStringLiteral("AddSession"),
                                                  {loginSessionID, QStringLiteral("seat0"), uint(::getuid()),
                                                   QStringLiteral("child"), true});
        QVERIFY2(added.type() == QDBusMessage::ReplyMessage, qPrintable(added.errorMessage()));

        ScreenReader reader(desktop.variables().value(QStringLiteral("DBUS_SESSION_BUS_ADDRESS")));
        QVERIFY(reader.isConnected());
        LearningDesktop window(reader, m_input, m_display);
        m_window = &window;
        int watchedTo = -1;
        {
            KivoraProcess kivora(QStringList{});
            startOnTheVideosPage(kivora, desktop, systemBus.address());
            if (QTest::currentTestFailed())
                return;
            QVERIFY2(logind.calledMethods(managerPath).contains(QStringLiteral("GetSession")),
                     "the program did not look for its login session");
            window.clickButton(endVideo);
            if (QTest::currentTestFailed())
                return;
            QVERIFY2(LearningDesktop::waitUntil(
                         [&] { return (watchedTo = moviePosition(reader, LearningDesktop::application)) >= playedSeconds; },
                         60000),
                     qPrintable(window.describe().right(300)));
            end(kivora, logind, connection, ending);
            if (QTest::currentTestFailed())
                return;
            QVERIFY2(kivora.waitForExit(30000), "the program did not end");
            QVERIFY2(!holdsPlainVideo(kivora.temporaryFolder(), samples), "a plain copy in the temporary folder");
        }
        QVERIFY2(!holdsPlainVideo(AppPaths::dataRoot(), samples), "a plain copy in the data folder");
        QVERIFY2(!holdsPlainVideo(AppPaths::cacheRoot(), samples), "a plain copy in the cache folder");

        // The watch is journaled and counted up to the end, and the child signed out.
        const auto [journaled, watchLines] = journaledFreeSeconds();
        const qint64 counted = countedMilliseconds(m_child);
        qInfo("the movie stood at %d s; %lld s journaled in %d line(s), %lld ms counted", watchedTo, journaled,
              watchLines, counted);
        QVERIFY2(watchLines >= 1, "no watch in the journal");
        QVERIFY2(std::abs(counted / 1000.0 - watchedTo) <= 1.5, qPrintable(QString::number(counted)));
        QVERIFY2(std::abs(counted / 1000.0 - journaled) <= 1.0, qPrintable(QString::number(journaled)));
        QVERIFY(endJournal().contains("孩子退出"));
        QCOMPARE(endJournalCount("应用正常退出"), normalExit ? 1 : 0);

        // The next start: the security event only after the unexplained end, and the card
        // shows the place the viewing had reached.
        KivoraProcess next(QStringList{});
        startOnTheVideosPage(next, desktop, systemBus.address());
        if (QTest::currentTestFailed())
            return;
        QVERIFY(LearningDesktop::waitUntil(
            [] { return QFile::exists(QDir(AppPaths::dataRoot()).filePath(QStringLiteral("deviceHealth.running"))); },
            20000));
        QCOMPARE(endJournalCount(uncleanEnd), normalExit ? 0 : 1);
        const auto showsPlace = [&] {
            for (const ScreenReader::Control &control : reader.controls(LearningDesktop::application)) {
                if (!control.name.startsWith(QStringLiteral("已看 ")))
                    continue;
                const int seconds = clockTextSeconds(control.name.mid(3));
                if (std::abs(seconds - watchedTo) <= 1)
                    return true;
            }
            return false;
        };
        QVERIFY2(LearningDesktop::waitUntil(showsPlace, 20000), qPrintable(window.describe().right(400)));
        next.process().kill();
        next.process().waitForFinished(5000);
    }

private:
    /// Viewing allowed all day with an hour of free videos, and one free vault video; the
    /// samples of its plain bytes.
    QList<QByteArray> addFreeVideo(QTemporaryDir &media)
    {
        allowFreeViewing(m_child);
        const QString movie = media.filePath(QStringLiteral("cat.mp4"));
        if (!makeMovingVideo(movie, QStringLiteral("640x360"), endVideoSeconds)) {
            QTest::qFail("ffmpeg could not make the video", __FILE__, __LINE__);
            return {};
        }
        addFreeVaultVideo(movie, endVideo, endVideoSeconds);
        const QByteArray plain = endFileBytes(movie);
        return {plain.mid(plain.size() / 4, 64), plain.mid(plain.size() / 2, 64)};
    }

    /// Starts the program on the desktop with logind on `systemBus`, and opens the videos
    /// page of the signed-in child.
    void startOnTheVideosPage(KivoraProcess &kivora, const DesktopSession &desktop, const QString &systemBus)
    {
        kivora.setEnvironment(QStringLiteral("DBUS_SYSTEM_BUS_ADDRESS"), systemBus);
        kivora.setEnvironment(QStringLiteral("XDG_SESSION_ID"), loginSessionID);
        const int signIns = endJournalCount("学习大厅");
        QVERIFY(kivora.startOnDesktop(desktop));
        m_window->findWindow(kivora);
        if (QTest::currentTestFailed())
            return;
        m_display.setGeometry(m_window->window(), QRect(0, 0, 1280, 900));
        QTRY_COMPARE_WITH_TIMEOUT(m_display.size(m_window->window()), QSize(1280, 900), 5000);
        QVERIFY2(LearningDesktop::waitUntil([&] { return endJournalCount("学习大厅") > signIns; }, 30000),
                 qPrintable(QStringLiteral("the child was never signed in: ") + m_window->describe().right(400)));
        m_window->clickButton(QStringLiteral("视频库"));
        m_window->waitFor(QStringLiteral("内容分类"));
    }

    /// Ends the running program as `ending` says.
    void end(KivoraProcess &kivora, DBusMockService &logind, const QDBusConnection &bus, SystemEnding ending)
    {
        const auto set = [&](const QString &path, const QString &interface, const QString &name, const QVariant &value) {
            QDBusMessage call = QDBusMessage::createMethodCall(logindName, path, QStringLiteral("org.freedesktop.DBus.Properties"),
                                                              QStringLiteral("Set"));
            call << interface << name << QVariant::fromValue(QDBusVariant(value));
            const QDBusMessage reply = QDBusConnection(bus).call(call);
            QVERIFY2(reply.type() == QDBusMessage::ReplyMessage, qPrintable(reply.errorMessage()));
        };
        switch (ending) {
        case SystemEnding::shutdownUnannounced:
            // The manager's properties change unheard: the program asks when SIGTERM comes.
            set(managerPath, managerInterface, QStringLiteral("PreparingForShutdown"), true);
            break;
        case SystemEnding::shutdownAnnounced: {
            set(managerPath, managerInterface, QStringLiteral("PreparingForShutdown"), true);
            const QDBusMessage sent = logind.control(managerPath, QStringLiteral("EmitSignal"),
                                                     {managerInterface, QStringLiteral("PrepareForShutdown"),
                                                      QStringLiteral("b"), QVariantList{true}});
            QVERIFY2(sent.type() == QDBusMessage::ReplyMessage, qPrintable(sent.errorMessage()));
            break;
        }
        case SystemEnding::logout:
            set(loginSessionPath, sessionInterface, QStringLiteral("State"), QStringLiteral("closing"));
            break;
        case SystemEnding::bareSignal:
            break;
        }
        if (!QTest::currentTestFailed())
            kivora.process().terminate();
    }

    XWindowProbe m_display;
    XKeyInjector m_input;
    LearningDesktop *m_window = nullptr;
    QUuid m_child;
};

KIVORA_REGISTER_TEST(SystemEndDesktopTest)
#include "SystemEndDesktopTest.moc"
