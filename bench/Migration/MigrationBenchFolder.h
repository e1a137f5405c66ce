#pragma once

// The family data folder that the migration benchmarks move, and their anchor.

#include "KivoraPlatform/Crypto/Crypto.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>

#include <algorithm>

namespace kivora::bench {

constexpr qint64 megabyte = 1'000'000;

/// Large files for the bulk of the bytes and a thousand small ones, as a family's data
/// folder holds (videos and databases beside pictures and settings).
inline void fillDataFolder(const QString &folder, qint64 totalBytes)
{
    QDir().mkpath(folder + "/VideoLibrary");
    QDir().mkpath(folder + "/Pictures");
    QByteArray block = Crypto::randomBytes(4 * megabyte);
    qint64 written = 0;
    for (int i = 0; i < 1000; ++i) {
        QFile small(folder + QStringLiteral("/Pictures/p%1.png").arg(i));
        small.open(QIODevice::WriteOnly);
        written += small.write(block.constData() + i * 1000, 20'000);
    }
    for (int file = 0; written < totalBytes; ++file) {
        QFile large(folder + QStringLiteral("/VideoLibrary/v%1.vault").arg(file));
        large.open(QIODevice::WriteOnly);
        const qint64 size = std::min<qint64>(totalBytes - written, 97 * megabyte + file * 12345);
        for (qint64 done = 0; done < size; done += block.size()) {
            block[0] = char(done / block.size() + file);
            large.write(block.constData(), std::min<qint64>(block.size(), size - done));
        }
        written += size;
    }
}

inline double secondsOf(const QElapsedTimer &timer)
{
    return timer.nsecsElapsed() / 1e9;
}

inline double copyAndHashSeconds(const QString &data, const QString &copy)
{
    QElapsedTimer timer;
    timer.start();
    QProcess shell;
    shell.start("sh", {"-c", "cp -r \"$0\" \"$1\" && sync -f \"$1\" && find \"$1\" -type f -exec sha256sum {} + > /dev/null",
                       data, copy});
    shell.waitForFinished(-1);
    return secondsOf(timer);
}

} // namespace kivora::bench
