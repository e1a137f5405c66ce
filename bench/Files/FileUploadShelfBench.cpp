// Receiving a 64 MiB study file through the local-network upload on 127.0.0.1 into a child's
// shelf whose index lists 1,000 files, beside the same upload into an empty shelf of another
// child of the same computer, in one run, the two taking turns. The receiver learns of removals
// before every 1 MiB chunk; with a full index that must cost next to nothing. Goal: at most
// 1.2 times the anchor's time.
#include "KivoraCore/Files/FileLANReceiver.h"
#include "KivoraCore/Files/FileParcel.h"
#include "KivoraCore/Files/FileShelf.h"
#include "KivoraPlatform/Crypto/Crypto.h"
#include "bench/Files/UploadBenchClient.h"
#include "bench/MedianSeconds.h"

#include <QAtomicInt>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>

#include <cstdio>
#include <unistd.h>
#include <vector>

using namespace kivora;

namespace {

// Keep this a multiple of 1 MiB: the source is written in whole 1 MiB blocks, so any other size
// would leave the file larger than the figure the MiB/s are computed from.
constexpr qint64 shelfBenchSize = 64LL << 20;
constexpr int shelfBenchFiles = 1000;
constexpr int shelfBenchRounds = 7;

QString writeShelfBenchSource(const QString &folder)
{
    const QString path = folder + QStringLiteral("/source.bin");
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    for (qint64 written = 0; written < shelfBenchSize; written += 1 << 20)
        file.write(Crypto::randomBytes(1 << 20));
    return path;
}

// An index of a shelf the family filled over years: files with names, tags and removals.
FileIndex fullShelfIndex()
{
    FileIndex index;
    for (int i = 0; i < shelfBenchFiles; ++i) {
        // Sizes and dates differ by i, and i % 12 spreads the files over twelve unit tags: file 13
        // gets 第1单元, as do files 1 and 25.
        const StudyFile file{QUuid::createUuid(), QStringLiteral("第%1课 讲义与练习.pdf").arg(i), QStringLiteral("com.adobe.pdf"),
                             1'000'000 + i, Crypto::randomBytes(32), Date(1000.0 + i),
                             {QStringLiteral("语文"), QStringLiteral("第%1单元").arg(i % 12)}};
        index.items.insert(file.id, file);
    }
    // A tenth as many removals as files, here 100. Their ids are newly made, so they name none of
    // the files listed above.
    for (int i = 0; i < shelfBenchFiles / 10; ++i)
        index.removed.insert(QUuid::createUuid());
    index.cursor = Crypto::randomBytes(200);
    return index;
}

// One prepared upload. `body` is the path of the written body file, not its bytes, so the 64 MiB
// stay on disk until they are sent.
struct ShelfUpload {
    FileRecipient recipient;
    StudyFile file;
    QString body;
};

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    const QString source = writeShelfBenchSource(dir.path());
    const StudyFile file = StudyFile::fromContents(source, QStringLiteral("lesson.mp4"), QStringLiteral("public.mpeg-4"), {});
    const QUuid installation = QUuid::createUuid();
    const QUuid family = QUuid::createUuid();
    // Both recipients share the family, the installation and the file, but each gets its own child
    // id and 32 random bytes, so each needs a body written for it.
    const auto upload = [&](const QString &name) {
        const FileRecipient recipient{family, QUuid::createUuid(), name, installation, 1, Crypto::randomBytes(32),
                                      QStringLiteral("owner")};
        const QString body = dir.filePath(QStringLiteral("body-") + name);
        FileParcel{file, 0}.writeBody(source, body, recipient);
        return ShelfUpload{recipient, file, body};
    };
    const ShelfUpload full = upload(QStringLiteral("full"));
    const ShelfUpload empty = upload(QStringLiteral("empty"));
    // Both bodies are written by now, and the rounds send only those.
    QFile::remove(source);

    const QString base = dir.filePath(QStringLiteral("library"));
    const FileShelf fullShelf(base, family, full.recipient.child);
    const FileShelf emptyShelf(base, family, empty.recipient.child);
    // Saved before the receiver exists, which is given the same `base`, so the full index is on
    // disk before the first upload.
    fullShelf.saveIndex(fullShelfIndex());
    const qint64 indexBytes = QFile(fullShelf.indexURL()).size();

    // Zero means not listening yet. The callback's release store pairs with the acquire loads here
    // and in `timed`. This thread runs no event loop while it waits, so the callback can't depend
    // on one here.
    QAtomicInt port;
    FileLANReceiver receiver(base, [] {}, [](const QString &) {});
    receiver.update(installation, {full.recipient, empty.recipient}, [&port](quint16 ready) { port.storeRelease(ready); });
    while (port.loadAcquire() == 0)
        QThread::msleep(10);

    bool received = true;
    // The clock covers building the head, connecting, sending and reading the answer. Deleting the
    // file's folder and syncing come after the time is taken, so neither is counted, and pending
    // disk writes are flushed before the other shelf's turn.
    const auto timed = [&](const ShelfUpload &sent, const FileShelf &shelf, std::vector<double> &times) {
        QElapsedTimer timer;
        timer.start();
        const QByteArray status = bench::sendUpload(
            quint16(port.loadAcquire()), bench::uploadHead(sent.file, sent.recipient, QFile(sent.body).size()), sent.body);
        times.push_back(double(timer.nsecsElapsed()) / 1e9);
        // Once false, this stays false. A refused upload still adds its time to the medians, so
        // the printed "yes" or "no" tells whether they can be used.
        received = received && status == "HTTP/1.1 200 OK";
        shelf.deleteFolder(sent.file.id);
        ::sync();
    };
    std::vector<double> intoFull;
    std::vector<double> intoEmpty;
    ::sync();
    for (int round = 0; round < shelfBenchRounds; ++round) {
        timed(full, fullShelf, intoFull);
        timed(empty, emptyShelf, intoEmpty);
    }
    const double fullSeconds = bench::median(intoFull);
    const double emptySeconds = bench::median(intoEmpty);
    const double mib = double(shelfBenchSize) / double(1 << 20);
    std::printf("index of %d files: %lld bytes; every upload answered 200: %s\n", shelfBenchFiles,
                static_cast<long long>(indexBytes), received ? "yes" : "no");
    // The ratio divides seconds, not rates: 0.55 s against 0.50 s gives 1.10, though the full
    // shelf's MiB/s is the lower one.
    std::printf("%-44s %10.1f MiB/s  anchor %10.1f MiB/s  ratio %.2f  (goal <= 1.20)\n",
                "upload 64 MiB into 1,000 files vs empty shelf", mib / fullSeconds, mib / emptySeconds,
                fullSeconds / emptySeconds);
    // The exit code reflects only the answers; a ratio above the goal still returns 0.
    return received ? 0 : 1;
}
