// Receiving a 200 MiB study file through the local-network upload on 127.0.0.1 (each chunk
// opened on the receiver's thread while the writer thread writes, hashes and synchronizes the
// chunks before it, then the file checked and filed) beside `cp` followed by `sync` of the same
// bytes into the same folder, in one run, the two taking turns. Goal: at least half the
// anchor's speed.
#include "KivoraCore/Files/FileLANReceiver.h"
#include "KivoraCore/Files/FileParcel.h"
#include "KivoraCore/Files/FileShelf.h"
#include "KivoraPlatform/Crypto/Crypto.h"
#include "bench/Files/UploadBenchClient.h"
#include "bench/MedianSeconds.h"

#include <QAtomicInt>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <unistd.h>
#include <vector>

using namespace kivora;

namespace {

constexpr qint64 uploadBenchSize = 200LL << 20;
constexpr int uploadBenchRounds = 7;

struct UploadTimes {
    double receiving = 0;
    double copying = 0;
};

// The median of each work's rounds, the two taking turns so that both see the same load; after
// each round its files are removed and everything is synchronized, so every round starts with
// nothing of the last one left to write.
UploadTimes uploadMedians(const std::function<void()> &receive, const std::function<void()> &afterReceiving,
                          const std::function<void()> &copy, const std::function<void()> &afterCopying)
{
    std::vector<double> receiving;
    std::vector<double> copying;
    const auto timed = [](const std::function<void()> &work, const std::function<void()> &after,
                          std::vector<double> &times) {
        QElapsedTimer timer;
        timer.start();
        work();
        times.push_back(double(timer.nsecsElapsed()) / 1e9);
        after();
        ::sync();
    };
    ::sync();
    for (int round = 0; round < uploadBenchRounds; ++round) {
        timed(receive, afterReceiving, receiving);
        timed(copy, afterCopying, copying);
    }
    return {bench::median(receiving), bench::median(copying)};
}

QString writeUploadSource(const QString &folder)
{
    const QString path = folder + QStringLiteral("/source.bin");
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    for (qint64 written = 0; written < uploadBenchSize; written += 1 << 20)
        file.write(Crypto::randomBytes(1 << 20));
    return path;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    const QString source = writeUploadSource(dir.path());
    const StudyFile file = StudyFile::fromContents(source, QStringLiteral("lesson.mp4"), QStringLiteral("public.mpeg-4"), {});
    const QUuid installation = QUuid::createUuid();
    const FileRecipient recipient{QUuid::createUuid(), QUuid::createUuid(), QStringLiteral("bench"), installation, 1,
                                  Crypto::randomBytes(32), QStringLiteral("owner")};
    const QString body = dir.filePath(QStringLiteral("body.bin"));
    FileParcel{file, 0}.writeBody(source, body, recipient);

    const QString base = dir.filePath(QStringLiteral("library"));
    QAtomicInt port;
    FileLANReceiver receiver(base, [] {}, [](const QString &) {});
    receiver.update(installation, {recipient}, [&port](quint16 ready) { port.storeRelease(ready); });
    while (port.loadAcquire() == 0)
        QThread::msleep(10);

    QByteArray status;
    const FileShelf shelf(base, recipient.family, recipient.child);
    const QString copy = dir.filePath(QStringLiteral("library/copy.bin"));
    const UploadTimes times = uploadMedians(
        [&] {
            status = bench::sendUpload(quint16(port.loadAcquire()), bench::uploadHead(file, recipient, QFile(body).size()), body);
        },
        [&] { shelf.deleteFolder(file.id); },
        [&] { QProcess::execute(QStringLiteral("sh"), {QStringLiteral("-c"), QStringLiteral("cp \"$0\" \"$1\" && sync"), source, copy}); },
        [&] { QFile::remove(copy); });

    const double mib = double(uploadBenchSize) / double(1 << 20);
    std::printf("receipt: %s\n", status.constData());
    std::printf("%-44s %10.1f MiB/s  anchor %10.1f MiB/s  ratio %.2f  (goal >= 0.50)\n",
                "receiving 200 MiB on 127.0.0.1 vs cp + sync", mib / times.receiving, mib / times.copying, times.copying / times.receiving);
    return status == "HTTP/1.1 200 OK" ? 0 : 1;
}
