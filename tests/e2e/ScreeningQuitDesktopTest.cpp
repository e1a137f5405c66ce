#include "KivoraCore/Foundation/UuidText.h"
#include "tests/Kivora/LibraryMedia/LibraryMediaVideos.h"
#include "tests/e2e/FamilyDesktopDriver.h"
#include "tests/e2e/KivoraProcess.h"
#include "tests/e2e/TestComputer.h"
#include "tests/support/DesktopSession.h"
#include "tests/support/ScreenReader.h"
#include "tests/support/TestRegistry.h"
#include "tests/support/XKeyInjector.h"

#include "KivoraCore/Profiles/DeviceSecret.h"
#include "KivoraCore/VideoCache/CacheRecord.h"
#include "KivoraCore/VideoCache/CacheSealedFile.h"
#include "KivoraPlatform/Paths/AppPaths.h"

#include <QDeadlineTimer>
#include <QDirIterator>
#include <QTemporaryDir>
#include <QTest>

#include <optional>

using namespace kivora;
using namespace kivora::test;
using Driver = FamilyDesktopDriver;

namespace {

const QString screeningParentPIN = QStringLiteral("2468");
/// Long enough that its screening outlasts a quit, even on an idle machine.
constexpr int screenedSeconds = 300;
/// How long a quit may take once the parent has asked for it.
constexpr int quitLimitMs = 180000;

/// How a family ends the program.
enum class Ending { parentPIN, unguardedQuit, terminate };

QByteArray screeningFileBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

/// Whether some file under `folder` holds one of `samples`.
bool screeningFileHoldsSample(const QString &folder, const QList<QByteArray> &samples)
{
    QDirIterator files(folder, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        const QByteArray bytes = screeningFileBytes(files.next());
        for (const QByteArray &sample : samples) {
            if (bytes.contains(sample))
                return true;
        }
    }
    return false;
}

/// Whether the process `pid` holds a file under `folder` open.
bool holdsFileUnder(qint64 pid, const QString &folder)
{
    const QDir fds(QStringLiteral("/proc/%1/fd").arg(pid));
    for (const QString &fd : fds.entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot)) {
        if (QFile::symLinkTarget(fds.filePath(fd)).startsWith(folder + QLatin1Char('/')))
            return true;
    }
    return false;
}

/// The bytes the process `pid` has read so far, from any file.
qint64 bytesRead(qint64 pid)
{
    for (const QByteArray &line : screeningFileBytes(QStringLiteral("/proc/%1/io").arg(pid)).split('\n')) {
        if (line.startsWith("rchar:"))
            return line.mid(6).trimmed().toLongLong();
    }
    return -1;
}

} // namespace

Q_DECLARE_METATYPE(Ending)

/// The program is ended while its video cache screens a stored copy. The copy is a video
/// made with ffmpeg, sealed into the cache as a finished download whose review is still
/// being checked, so the program screens it as soon as its cache opens. Once the program
/// has read half the copy's length, it is ended: with Ctrl+Q and the parent PIN,
/// with Ctrl+Q on a computer whose quit no PIN guards, or with SIGTERM, as a logout or a
/// shutdown ends the desktop's programs. The review is still being checked afterwards (the
/// screening was under way), and no file in the program's data or temporary folder holds
/// the plain video's bytes.
class ScreeningQuitDesktopTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY2(m_driver.isConnected(), "no X display: run this test under xvfb-run");
        QVERIFY(m_work.isValid());
        // Ten seconds encoded once and repeated without encoding again: a long video quickly.
        const QString part = m_work.filePath(QStringLiteral("part.mp4"));
        QVERIFY2(makeMovingVideo(part, QStringLiteral("1280x720"), 10), "ffmpeg could not make the video");
        m_video = m_work.filePath(QStringLiteral("long.mp4"));
        QVERIFY(runFfmpeg({QStringLiteral("-stream_loop"), QString::number(screenedSeconds / 10 - 1),
                           QStringLiteral("-i"), part, QStringLiteral("-c"), QStringLiteral("copy")},
                          m_video));
        const QByteArray plain = screeningFileBytes(m_video);
        // Far more than the program reads of its own files meanwhile.
        QVERIFY2(plain.size() > 40'000'000, qPrintable(QString::number(plain.size())));
        for (const qsizetype at : {plain.size() / 16, plain.size() / 4})
            m_samples.append(plain.mid(at, 64));
    }

    void noPlainCopyOutlivesTheScreening_data()
    {
        QTest::addColumn<Ending>("ending");
        QTest::newRow("Ctrl+Q with the parent PIN") << Ending::parentPIN;
        QTest::newRow("Ctrl+Q with no parent PIN") << Ending::unguardedQuit;
        QTest::newRow("SIGTERM of a logout or shutdown") << Ending::terminate;
    }
    void noPlainCopyOutlivesTheScreening()
    {
        QFETCH(Ending, ending);
        DesktopSession desktop;
        QVERIFY(Driver::enter(desktop));
        if (ending == Ending::parentPIN)
            storeParentPIN(screeningParentPIN);
        const QByteArray key = DeviceSecret::videoLibraryKey();
        const QString cache = AppPaths::dataRoot() + QStringLiteral("/VideoCache");
        const QUuid entry = QUuid::createUuid();
        QVERIFY(storeCheckingCopy(QDir(cache).filePath(uuidText(entry)), entry, key));

        ScreenReader reader(desktop.variables().value(QStringLiteral("DBUS_SESSION_BUS_ADDRESS")));
        KivoraProcess kivora(QStringList{});
        const std::optional<uint32_t> window = m_driver.launch(kivora, desktop, reader);
        QVERIFY(window);
        QVERIFY2(waitForScreening(kivora, cache, QFileInfo(m_video).size() / 2), kivora.errorOutput().constData());

        switch (ending) {
        case Ending::parentPIN:
            m_driver.input().focus(*window);
            m_driver.input().chord(XKeyInjector::ControlL, XKeyInjector::Q);
            m_driver.waitFor(reader, QStringLiteral("请输入管理员 PIN"));
            if (QTest::currentTestFailed())
                return;
            QTest::qWait(300);
            m_driver.input().typeDigits(screeningParentPIN);
            m_driver.input().tap(XKeyInjector::Return);
            break;
        case Ending::unguardedQuit:
            m_driver.input().focus(*window);
            m_driver.input().chord(XKeyInjector::ControlL, XKeyInjector::Q);
            break;
        case Ending::terminate:
            kivora.process().terminate();
            break;
        }
        QVERIFY2(kivora.waitForExit(quitLimitMs), "the program did not end");

        const CacheRecord record = CacheRecord::fromJson(
            CacheSealedFile::read(QDir(cache).filePath(uuidText(entry) + QStringLiteral("/record")), key, entry));
        QVERIFY2(record.review && record.review->state == VideoReview::State::checking,
                 "the screening ended before the program did");
        QVERIFY2(!screeningFileHoldsSample(AppPaths::dataRoot(), m_samples), "a plain copy in the data folder");
        QVERIFY2(!screeningFileHoldsSample(kivora.temporaryFolder(), m_samples), "a plain copy in the temporary folder");
    }

private:
    /// The video sealed into the cache's entry folder `folder` as a download stores it, its
    /// review still to be checked.
    bool storeCheckingCopy(const QString &folder, const QUuid &entry, const QByteArray &key)
    {
        if (!QDir().mkpath(folder))
            return false;
        CacheRecord record;
        record.videoID = QUuid::createUuid();
        record.page = LibraryWebPage::make(QUrl(QStringLiteral("https://www.example.com/video/1")));
        record.name = QStringLiteral("长视频");
        record.media = VaultMedia::store(m_video, folder, key);
        record.encryptedBytes = QFileInfo(QDir(folder).filePath(record.media.fileName())).size();
        record.duration = screenedSeconds;
        record.review = VideoReview{record.media.id, VideoReview::State::checking, {}};
        CacheSealedFile::writeAtomically(QDir(folder).filePath(QStringLiteral("record")), record.toJson(), key, entry);
        return true;
    }

    /// Waits until the program, holding a file of the cache open, has read `length` bytes
    /// more than when it was first seen holding one: the screening is under way.
    static bool waitForScreening(KivoraProcess &kivora, const QString &cache, qint64 length)
    {
        const qint64 pid = kivora.process().processId();
        QDeadlineTimer deadline(120000);
        while (!holdsFileUnder(pid, cache)) {
            if (deadline.hasExpired() || !kivora.isRunning())
                return false;
            QTest::qWait(20);
        }
        const qint64 start = bytesRead(pid);
        while (bytesRead(pid) < start + length) {
            if (deadline.hasExpired() || !kivora.isRunning())
                return false;
            QTest::qWait(20);
        }
        return true;
    }

    Driver m_driver;
    QTemporaryDir m_work;
    QString m_video;
    QList<QByteArray> m_samples;
};

KIVORA_REGISTER_TEST(ScreeningQuitDesktopTest)
#include "ScreeningQuitDesktopTest.moc"
