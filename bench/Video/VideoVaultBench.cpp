// The video vault's speed, each figure beside its anchor measured in the same run on the same
// bytes: sealing a 64 MiB file beside a durable AES-256-GCM pass over the same file (read,
// seal, write, fsync), and for information beside AES-256-GCM of its chunks in memory; a random 4 KiB
// read through a fresh reader beside one chunk's plain read and open; reading the whole file
// through the local-network protocol on 127.0.0.1 beside curl fetching the plain file from
// Python's http.server on 127.0.0.1, the service on a thread of its own.
#include "KivoraCore/Video/VaultReader.h"
#include "KivoraCore/Video/VideoPlaybackConnection.h"
#include "KivoraCore/Video/VideoPlaybackLAN.h"
#include "KivoraCore/Video/VideoPlaybackServer.h"
#include "KivoraPlatform/Crypto/Crypto.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <cstdio>
#include <fcntl.h>
#include <functional>
#include <unistd.h>
#include <vector>

using namespace kivora;

namespace {

constexpr qint64 benchFileSize = 64LL << 20;
constexpr int benchRounds = 5;
constexpr int randomReads = 400;

double medianOf(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

/// Median seconds of `rounds` runs of `work`.
double medianSeconds(const std::function<void()> &work, int rounds = benchRounds)
{
    std::vector<double> times;
    for (int round = 0; round < rounds; ++round) {
        QElapsedTimer timer;
        timer.start();
        work();
        times.push_back(double(timer.nsecsElapsed()) / 1e9);
    }
    return medianOf(times);
}

void printBeside(const char *what, double value, const char *unit, double anchor, const char *goal)
{
    std::printf("%-44s %10.1f %s  anchor %10.1f %s  ratio %.2f  (goal %s)\n", what, value, unit, anchor, unit,
                value / anchor, goal);
}

/// A durable AES-256-GCM pass over the file: read a chunk, seal it, write the box, and sync
/// the written file at the end, as any sealing that keeps what it wrote must.
void sealFileDurably(const QString &source, const QString &target, const QByteArray &key)
{
    QFile in(source);
    QFile out(target);
    if (!in.open(QIODevice::ReadOnly) || !out.open(QIODevice::WriteOnly | QIODevice::Truncate))
        std::abort();
    for (qint64 index = 0; !in.atEnd(); ++index) {
        const QByteArray chunk = in.read(VaultMedia::vaultChunkLength);
        const QByteArray box = Crypto::sealAesGcm(chunk, key, VaultMedia::chunkContext(QUuid(), index));
        if (out.write(box) != box.size())
            std::abort();
    }
    out.flush();
    ::fsync(out.handle());
    out.close();
    QFile::remove(target);
}

void benchSealing(const QString &source, const QByteArray &plain, const QString &folder, const QByteArray &key)
{
    const double sealing = medianSeconds([&] {
        const VaultMedia media = VaultMedia::store(source, folder, key);
        QFile::remove(QDir(folder).filePath(media.fileName()));
    });
    const double durable = medianSeconds([&] { sealFileDurably(source, QDir(folder).filePath("anchor.box"), key); });
    const double raw = medianSeconds([&] {
        for (qint64 at = 0; at < plain.size(); at += VaultMedia::vaultChunkLength)
            Crypto::sealAesGcm(plain.mid(at, VaultMedia::vaultChunkLength), key, VaultMedia::chunkContext(QUuid(), at / VaultMedia::vaultChunkLength));
    });
    const double mib = double(plain.size()) / (1 << 20);
    printBeside("sealing a 64 MiB file (MiB/s)", mib / sealing, "MiB/s", mib / durable,
                ">= 0.9 x a durable AES-256-GCM file pass");
    printBeside("  the same, beside AES-256-GCM in memory", mib / sealing, "MiB/s", mib / raw,
                "none; for information");
}

void benchRandomReads(const VaultMedia &media, const QString &folder, const QByteArray &key)
{
    QRandomGenerator random(7);
    std::vector<qint64> offsets;
    for (int i = 0; i < randomReads; ++i)
        offsets.push_back(random.bounded(media.size - 4096));
    const double reads = medianSeconds([&] {
        char buffer[4096];
        for (qint64 offset : offsets) {
            VaultReader reader(media, folder, key);
            reader.seek(quint64(offset));
            for (qint64 got = 0; got < 4096;)
                got += reader.read(buffer + got, 4096 - got);
        }
    });
    const QString path = QDir(folder).filePath(media.fileName());
    const qint64 box = VaultMedia::vaultChunkLength + VaultMedia::vaultBoxOverhead;
    const double plainOpen = medianSeconds([&] {
        for (qint64 offset : offsets) {
            const qint64 index = offset / VaultMedia::vaultChunkLength;
            const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
            QByteArray bytes(box, Qt::Uninitialized);
            if (::pread(fd, bytes.data(), size_t(box), off_t(index * box)) != box)
                std::abort();
            ::close(fd);
            Crypto::openAesGcm(bytes, key, VaultMedia::chunkContext(media.id, index));
        }
    });
    printBeside("random 4 KiB read (us each)", reads / randomReads * 1e6, "us", plainOpen / randomReads * 1e6,
                "<= 1.5 x one chunk's plain read + open");
}

/// Seconds to read the whole video through the local-network protocol on 127.0.0.1. The
/// service runs on a thread of its own, as it runs on the other computer (the anchor's
/// server is a process of its own too).
double lanReadSeconds(const VaultMedia &media, const QString &folder, const QByteArray &key)
{
    const QByteArray playbackKey = Crypto::randomBytes(32);
    const QUuid family = QUuid::createUuid();
    const QUuid device = QUuid::createUuid();
    const QUuid video = QUuid::createUuid();
    QThread serving;
    QObject onServing;
    onServing.moveToThread(&serving);
    serving.start();
    VideoPlaybackServer *server = nullptr;
    quint16 port = 0;
    const VideoPlaybackFile file{media, folder, key};
    QMetaObject::invokeMethod(
        &onServing,
        [&] {
            server = new VideoPlaybackServer;
            server->setAnnouncer({});
            server->listen(family, device, playbackKey, [file](const QUuid &, const QUuid &) { return std::optional(file); });
            port = server->port();
        },
        Qt::BlockingQueuedConnection);
    const double seconds = medianSeconds([&] {
        VideoPlaybackConnection connection(VideoPlaybackSource::make(family, device, video, media.id, playbackKey),
                                           QHostAddress::LocalHost, port);
        QCoro::waitFor(connection.readAhead(0, media.size, [](qint64, const QByteArray &) {}));
    });
    QMetaObject::invokeMethod(&onServing, [&] { delete server; }, Qt::BlockingQueuedConnection);
    serving.quit();
    serving.wait();
    return seconds;
}

/// Seconds for curl to fetch `name` from Python's http.server serving `folder` on 127.0.0.1.
double curlSeconds(const QString &folder, const QString &name)
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost);
    const QString port = QString::number(probe.serverPort());
    probe.close();
    QProcess http;
    http.setWorkingDirectory(folder);
    http.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-m"), QStringLiteral("http.server"), QStringLiteral("--bind"),
                                                    QStringLiteral("127.0.0.1"), port});
    const QString url = QStringLiteral("http://127.0.0.1:") + port + u'/' + name;
    for (int attempt = 0; attempt < 100; ++attempt) {
        if (QProcess::execute(QStringLiteral("curl"), {QStringLiteral("-sf"), QStringLiteral("-o"), QStringLiteral("/dev/null"), url}) == 0)
            break;
        QThread::msleep(50);
    }
    const double seconds = medianSeconds([&] {
        QProcess::execute(QStringLiteral("curl"), {QStringLiteral("-sf"), QStringLiteral("-o"), QStringLiteral("/dev/null"), url});
    });
    http.kill();
    http.waitForFinished();
    return seconds;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    const QByteArray key = Crypto::randomBytes(32);
    const QByteArray plain = Crypto::randomBytes(benchFileSize);
    const QString source = dir.filePath(QStringLiteral("plain.bin"));
    QFile out(source);
    if (!out.open(QIODevice::WriteOnly) || out.write(plain) != plain.size())
        return 1;
    out.close();
    const QString folder = dir.filePath(QStringLiteral("vault"));
    QDir().mkpath(folder);
    std::printf("video vault: %lld MiB of random bytes, median of %d runs, %d hardware threads\n",
                static_cast<long long>(benchFileSize >> 20), benchRounds, QThread::idealThreadCount());

    // A part's name ("sealing", "random", "lan") runs that part alone; none runs them all.
    const QStringList parts = app.arguments().mid(1);
    const auto runs = [&](const char *part) { return parts.isEmpty() || parts.contains(QLatin1String(part)); };
    if (runs("sealing"))
        benchSealing(source, plain, folder, key);
    const VaultMedia media = VaultMedia::store(source, folder, key);
    if (runs("random"))
        benchRandomReads(media, folder, key);
    const double mib = double(benchFileSize) / (1 << 20);
    if (runs("lan"))
        printBeside("local-network read of the file (MiB/s)", mib / lanReadSeconds(media, folder, key), "MiB/s",
                mib / curlSeconds(dir.path(), QStringLiteral("plain.bin")), ">= 1 x curl from http.server");
    return 0;
}
