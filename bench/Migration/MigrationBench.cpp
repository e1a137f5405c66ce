// Moves a data folder (500 MB unless a size in MB is given as the argument) from an "old
// computer" to a "new computer" in one process over 127.0.0.1 the way the migration does it:
// the snapshot with its digests, the manifest through `inspect`, one TCP connection and one
// sealed `block` request per 1 MiB chunk, each chunk appended and each finished file checked,
// and the final verification of the staged copy after one flush to disk. Beside it, in the same run and on
// the same disk, the anchor: `cp -r` of the same folder followed by `sha256sum` of every
// copied file.
#include "KivoraCore/Migration/MigrationHandoff.h"
#include "KivoraCore/Migration/MigrationLAN.h"
#include "KivoraCore/Migration/MigrationServer.h"
#include "KivoraCore/Migration/MigrationSnapshot.h"
#include "KivoraPlatform/Crypto/Crypto.h"
#include "bench/Migration/MigrationBenchFolder.h"

#include <QCoreApplication>
#include <QCoroTask>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace kivora;
using namespace kivora::bench;

namespace {

// Times a folder move inside one process and prints it beside the anchor. `main` fills the folder,
// measures the anchor, then calls `moveOverLoopback`, which takes the snapshot, starts the server
// and blocks on the `receiveAll` coroutine. That coroutine pulls the manifest and then the chunks
// one after another, writing its timings and counts into the shared `MoveFigures`. Once the server
// has stopped, `appendsAloneSeconds` repeats the reads and appends from the snapshot, so the
// snapshot folder must outlive the transfer.
struct MoveFigures {
    double snapshotSeconds = 0;
    double transferSeconds = 0;
    double verifySeconds = 0;
    double appendsAloneSeconds = 0;
    qint64 connections = 0;
    std::vector<qint64> chunkNanoseconds;
};

// Port, key and path are taken by value, so the coroutine keeps its own copies across each
// `co_await`. `figures` is a reference and must stay alive until the coroutine ends.
QCoro::Task<> receiveAll(quint16 port, QByteArray key, QString staged, MoveFigures &figures)
{
    const QUuid client = QUuid::createUuid();
    // No manifest id is known yet, so this request carries none; the block requests below quote
    // `manifest.id`.
    const QByteArray manifestBytes = co_await MigrationLAN::exchange(
        MigrationRequest(MigrationRequest::Action::inspect, client, std::nullopt, 0, 0, std::nullopt, std::nullopt, std::nullopt),
        "127.0.0.1", port, key);
    ++figures.connections;
    const MigrationManifest manifest = MigrationManifest::decode(manifestBytes);
    manifest.validate();
    // Runs on across the files, while `offset` starts afresh for each entry; every block request
    // carries both.
    qint64 received = 0;
    for (qsizetype index = 0; index < manifest.entries.size(); ++index) {
        const MigrationEntry &entry = manifest.entries.at(index);
        MigrationSnapshot::StagedFileDigest digest;
        // Starts where `prepareStagedFile` says and moves on by the bytes that really came. With 1
        // MiB chunks, a 2.5 MiB file takes three requests, at 0, 1 and 2 MiB, the last bringing
        // 0.5 MiB. An empty file sends none.
        for (qint64 offset = MigrationSnapshot::prepareStagedFile(entry, staged); offset < entry.size;) {
            QElapsedTimer chunkTimer;
            chunkTimer.start();
            const QByteArray chunk = co_await MigrationLAN::exchange(
                MigrationRequest(MigrationRequest::Action::block, client, manifest.id, index, offset, received, index,
                                 std::nullopt),
                "127.0.0.1", port, key);
            MigrationSnapshot::appendChunk(chunk, entry, staged, offset, digest);
            // The sample is taken after the append, so it holds disk work as well as the network
            // round trip.
            figures.chunkNanoseconds.push_back(chunkTimer.nsecsElapsed());
            ++figures.connections;
            offset += chunk.size();
            received += chunk.size();
        }
    }
    // This span also falls inside the caller's timer, which is why `moveOverLoopback` subtracts
    // it.
    QElapsedTimer verifyTimer;
    verifyTimer.start();
    MigrationSnapshot::verifyStaged(manifest, staged);
    figures.verifySeconds = secondsOf(verifyTimer);
}

/// The disk's share of the transfer: the same chunks appended to staged files, each finished
/// file checked, without any network in between.
double appendsAloneSeconds(const QString &snapshotRoot, const MigrationManifest &manifest, const QString &staged)
{
    QElapsedTimer timer;
    timer.start();
    for (const MigrationEntry &entry : manifest.entries) {
        MigrationSnapshot::StagedFileDigest digest;
        for (qint64 offset = MigrationSnapshot::prepareStagedFile(entry, staged); offset < entry.size;) {
            // The same read the server's handler does, so both runs pay for reading the snapshot.
            const QByteArray chunk = MigrationLAN::Server::readChunk(entry, snapshotRoot, offset);
            MigrationSnapshot::appendChunk(chunk, entry, staged, offset, digest);
            offset += chunk.size();
        }
    }
    return secondsOf(timer);
}

MoveFigures moveOverLoopback(const QString &data, const QString &work)
{
    MoveFigures figures;
    const QByteArray key = Crypto::randomBytes(16);
    QElapsedTimer timer;
    timer.start();
    const MigrationManifest manifest = MigrationSnapshot::walk(
        data, work + "/snapshot", MigrationLAN::seal("settings", key, "settings"),
        {QUuid::createUuid(), QStringLiteral("旧电脑"), 1, std::nullopt, std::nullopt, std::nullopt});
    figures.snapshotSeconds = secondsOf(timer);

    MigrationLAN::Server server;
    MigrationHandoff handoff;
    quint16 port = 0;
    const QString root = work + "/snapshot";
    server.start(
        key, 0, [&port](quint16 ready) { port = ready; }, [](const QString &) {},
        [&](const MigrationRequest &request) {
            // The handler keeps the hand-over state between requests: each one is checked against
            // the state the previous one left, before anything is answered.
            handoff = handoff.checkTransition(request, manifest.id);
            if (request.action() == MigrationRequest::Action::inspect)
                return manifest.encoded();
            return MigrationLAN::Server::readChunk(manifest.entries.at(request.index()), root, request.offset());
        });
    // `receiveAll` copies the port when called, so it must wait until the ready callback has
    // replaced the 0.
    while (port == 0)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    timer.restart();
    QCoro::waitFor(receiveAll(port, key, work + "/staged", figures));
    // If the coroutine took 6 s and verification 1.5 s of it, the transfer counts as 4.5 s. The
    // manifest request is part of that.
    figures.transferSeconds = secondsOf(timer) - figures.verifySeconds;
    server.stop();
    // Uses a folder of its own, apart from the files just received, and runs after the transfer
    // figure is fixed.
    figures.appendsAloneSeconds = appendsAloneSeconds(root, manifest, work + "/appended");
    return figures;
}

double percentileMilliseconds(std::vector<qint64> samples, double fraction)
{
    std::sort(samples.begin(), samples.end());
    return samples[std::min(samples.size() - 1, size_t(fraction * samples.size()))] / 1e6;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const qint64 sizeMB = argc > 1 ? QByteArray(argv[1]).toLongLong() : 500;
    QTemporaryDir folder;
    const QString data = folder.filePath("Kivora");
    fillDataFolder(data, sizeMB * megabyte);
    // Flushes the freshly written folder first, so that its pending writes do not slow the anchor.
    QProcess::execute("sync", {});

    const double anchor = copyAndHashSeconds(data, folder.filePath("copy"));
    QDir(folder.filePath("copy")).removeRecursively();
    const MoveFigures move = moveOverLoopback(data, folder.filePath("Kivora-Migration"));
    // `appendsAloneSeconds` stays out of the sum, since it repeats work the transfer already
    // contains.
    const double total = move.snapshotSeconds + move.transferSeconds + move.verifySeconds;

    std::printf("data folder: %lld MB in %zu chunk requests (%lld TCP connections)\n", sizeMB, move.chunkNanoseconds.size(),
                move.connections);
    std::printf("anchor  cp -r + sha256sum:        %8.2f s\n", anchor);
    std::printf("move    snapshot with digests:    %8.2f s\n", move.snapshotSeconds);
    std::printf("        transfer (1 MiB chunks):  %8.2f s  (%.0f MB/s)\n", move.transferSeconds,
                sizeMB / move.transferSeconds);
    std::printf("        of it, appends alone:     %8.2f s  (the same chunks read and appended, files checked, no network)\n",
                move.appendsAloneSeconds);
    std::printf("        final verification:       %8.2f s\n", move.verifySeconds);
    std::printf("        whole move:               %8.2f s  = %.2f x anchor (goal <= 2 x)\n", total, total / anchor);
    std::printf("one chunk round trip (connect, request, 1 MiB reply, append): p50 %.2f ms, p99 %.2f ms\n",
                percentileMilliseconds(move.chunkNanoseconds, 0.5), percentileMilliseconds(move.chunkNanoseconds, 0.99));
    return 0;
}
