// Times CrashReportReader::read on large crash reports beside the anchor of reading the same
// file and splitting it into lines. Two shapes of 354 KB: as the crash handler writes them
// (128 frames, the rest a memory map of mapped files) and with a deep stack (frames and map
// lines in equal share), each also at four times the size: a reader linear in the report
// keeps the same ratio to the anchor at both sizes.
//
// The anchor and the reader are timed in turn, round after round, and the ratio is the median
// of the rounds' own ratios: the machine's load changes over a run, and a round compares the
// two under the same load. Which of them goes first alternates, so that neither always finds
// the heap as the other left it.

#include "KivoraPlatform/CrashReporting/CrashReportReader.h"
#include "bench/MedianSeconds.h"
#include "KivoraPlatform/Files/AtomicFile.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <limits>
#include <vector>

using namespace kivora;

namespace {

constexpr qsizetype reportSize = 354 * 1024;
constexpr quint64 mapBase = 0x7f0000000000;
constexpr quint64 regionSize = 0x1000;

struct Shape {
    const char *name;
    /// The share of the report's bytes frame lines may take (the rest is the memory map).
    double frameShare;
    /// At most this many frames, as the crash handler writes at most 128.
    qsizetype maximumFrames;
};

/// Map lines of one region each for distinct files (shared libraries, fonts, caches), the
/// way a desktop program's memory map looks, up to `bytes`.
QByteArray mapLines(qsizetype bytes, quint64 &end)
{
    QByteArray maps;
    quint64 address = mapBase;
    for (int file = 0; maps.size() < bytes; ++file, address += regionSize) {
        maps += QByteArray::number(address, 16) + '-' + QByteArray::number(address + regionSize, 16)
            + " r--p 00000000 08:01 " + QByteArray::number(1000 + file)
            + "    /usr/share/fonts/truetype/kivora-bench/family-" + QByteArray::number(file) + ".ttf\n";
    }
    end = address;
    return maps;
}

QByteArray report(const Shape &shape, qsizetype size)
{
    constexpr qsizetype frameLineSize = 21; // "frame 0x7f00000c3010\n"
    QByteArray text = "kivora-crash 1\nsignal 11\nthread 4242\ntime 1700000000\nexecutable /usr/bin/kivora\n";
    const qsizetype frames = std::min(shape.maximumFrames, qsizetype(double(size) * shape.frameShare) / frameLineSize);
    quint64 mappedEnd = 0;
    const QByteArray maps = mapLines(size - text.size() - frames * frameLineSize - 5, mappedEnd);
    for (qsizetype frame = 0; frame < frames; ++frame) {
        // Spread over the map, so the frames run in many different files.
        const quint64 address = mapBase + (quint64(frame) * 7919 * regionSize) % (mappedEnd - mapBase) + 0x10;
        text += "frame 0x" + QByteArray::number(address, 16) + '\n';
    }
    return text + "maps\n" + maps;
}

constexpr int rounds = 31;

double milliseconds(const std::function<void()> &work)
{
    QElapsedTimer timer;
    timer.start();
    work();
    return double(timer.nsecsElapsed()) / 1e6;
}

bool measure(const QString &path, const Shape &shape, qsizetype size)
{
    const QByteArray bytes = report(shape, size);
    AtomicFile::write(path, bytes);
    qsizetype lines = 0;
    qsizetype frames = -1;
    const auto anchorWork = [&] { lines = AtomicFile::read(path).split('\n').size(); };
    const auto readingWork = [&] {
        const std::optional<CrashEvent> event = CrashReportReader::read(AtomicFile::read(path));
        frames = event ? event->exceptions->first().stacktrace->frames.size() : -1;
    };
    // Once each untimed, so that both find the file in the page cache and the heap grown.
    anchorWork();
    readingWork();
    std::vector<double> anchors, readings, ratios;
    for (int round = 0; round < rounds; ++round) {
        double anchor = 0;
        double reading = 0;
        if (round % 2 == 0) {
            anchor = milliseconds(anchorWork);
            reading = milliseconds(readingWork);
        } else {
            reading = milliseconds(readingWork);
            anchor = milliseconds(anchorWork);
        }
        anchors.push_back(anchor);
        readings.push_back(reading);
        ratios.push_back(reading / anchor);
    }
    std::vector<double> sortedRatios = ratios;
    std::sort(sortedRatios.begin(), sortedRatios.end());
    std::printf("%-16s %5lld KB %6lld lines %6lld frames | anchor (read + split) %9.2f ms | "
                "CrashReportReader::read %9.2f ms | %7.1f x anchor (median of %d rounds; middle half %.1f-%.1f)\n",
                shape.name, qlonglong(bytes.size() / 1024), qlonglong(lines), qlonglong(frames), bench::median(anchors),
                bench::median(readings), bench::median(ratios), rounds, sortedRatios[rounds / 4],
                sortedRatios[rounds - 1 - rounds / 4]);
    return frames > 0;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("bench.crash"));
    const Shape handlerWritten{"handler-written", 1, 128};
    const Shape deepStack{"deep stack", 0.5, std::numeric_limits<qsizetype>::max()};
    bool read = true;
    for (const Shape &shape : {handlerWritten, deepStack}) {
        for (qsizetype size : {reportSize, 4 * reportSize})
            read = measure(path, shape, size) && read;
    }
    return read ? 0 : 1;
}
