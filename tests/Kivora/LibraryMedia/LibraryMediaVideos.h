#pragma once

// Videos for the vault player's and the frame screening's tests: made with the ffmpeg command
// into a folder, then sealed into a vault file beside them.

#include "KivoraCore/Video/VaultMedia.h"
#include "KivoraPlatform/Crypto/Crypto.h"

#include <QDir>
#include <QFile>
#include <QList>
#include <QProcess>
#include <QStringList>

#include <utility>

namespace kivora::test {

/// Runs ffmpeg quietly with `arguments` and the output file `path`; false when it failed.
inline bool runFfmpeg(const QStringList &arguments, const QString &path)
{
    QProcess ffmpeg;
    QStringList all{QStringLiteral("-nostdin"), QStringLiteral("-loglevel"), QStringLiteral("error")};
    all << arguments << QStringLiteral("-y") << path;
    ffmpeg.start(QStringLiteral("ffmpeg"), all);
    return ffmpeg.waitForFinished(120000) && ffmpeg.exitStatus() == QProcess::NormalExit && ffmpeg.exitCode() == 0;
}

/// A moving H.264/AAC test picture of `size` ("1280x720") lasting `seconds`, in MPEG-4.
inline bool makeMovingVideo(const QString &path, const QString &size, int seconds)
{
    const QString length = QString::number(seconds);
    return runFfmpeg({QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                      QStringLiteral("testsrc2=size=%1:rate=25").arg(size), QStringLiteral("-f"), QStringLiteral("lavfi"),
                      QStringLiteral("-i"), QStringLiteral("sine=frequency=440:sample_rate=48000"), QStringLiteral("-t"),
                      length, QStringLiteral("-c:v"), QStringLiteral("libx264"), QStringLiteral("-preset"),
                      QStringLiteral("veryfast"), QStringLiteral("-pix_fmt"), QStringLiteral("yuv420p"),
                      QStringLiteral("-c:a"), QStringLiteral("aac"), QStringLiteral("-shortest")},
                     path);
}

/// An abstract colour pattern the screening classifier flags (made by
/// tools/screening-model/convert.py --test-frame).
inline QString flaggedFramePicture()
{
    return qEnvironmentVariable("KIVORA_TEST_SOURCE_DIR") + QStringLiteral("/tests/Kivora/LibraryMedia/flagged-frame.png");
}

/// The parts of a screening video: each the seconds it lasts and whether it shows the flagged
/// picture.
using ScreeningVideoParts = QList<std::pair<int, bool>>;

/// A 1280 × 720 H.264 video at 25 frames a second of `parts`: each the seconds it lasts and
/// whether it shows the flagged picture (else the moving test picture).
inline bool makeScreeningVideo(const QString &path, const ScreeningVideoParts &parts)
{
    QStringList arguments;
    QString chain;
    for (qsizetype index = 0; index < parts.size(); ++index) {
        const auto [seconds, flagged] = parts[index];
        if (flagged)
            arguments << QStringLiteral("-loop") << QStringLiteral("1") << QStringLiteral("-framerate")
                      << QStringLiteral("25") << QStringLiteral("-t") << QString::number(seconds) << QStringLiteral("-i")
                      << flaggedFramePicture();
        else
            arguments << QStringLiteral("-f") << QStringLiteral("lavfi") << QStringLiteral("-t") << QString::number(seconds)
                      << QStringLiteral("-i") << QStringLiteral("testsrc2=size=1280x720:rate=25");
        chain += QStringLiteral("[%1:v]scale=1280:720,setsar=1,format=yuv420p[v%1];").arg(index);
    }
    for (qsizetype index = 0; index < parts.size(); ++index)
        chain += QStringLiteral("[v%1]").arg(index);
    chain += QStringLiteral("concat=n=%1:v=1:a=0[out]").arg(parts.size());
    arguments << QStringLiteral("-filter_complex") << chain << QStringLiteral("-map") << QStringLiteral("[out]")
              << QStringLiteral("-c:v") << QStringLiteral("libx264") << QStringLiteral("-preset") << QStringLiteral("veryfast")
              << QStringLiteral("-crf") << QStringLiteral("12") << QStringLiteral("-r") << QStringLiteral("25");
    return runFfmpeg(arguments, path);
}

/// Seals `path` into a vault file in `folder` under `key`: the input that reads it.
inline VaultInput sealVideo(const QString &path, const QString &folder, const QByteArray &key)
{
    return VaultInput{VaultMedia::store(path, folder, key), folder, key};
}

/// Cuts `path` to its first `length` bytes.
inline bool truncateFile(const QString &path, qint64 length)
{
    return QFile(path).resize(length);
}

/// Flips one byte at `offset` of `path`.
inline bool flipByte(const QString &path, qint64 offset)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadWrite) || !file.seek(offset))
        return false;
    char byte = 0;
    if (file.read(&byte, 1) != 1 || !file.seek(offset))
        return false;
    byte = char(byte ^ 0x5a);
    return file.write(&byte, 1) == 1;
}

} // namespace kivora::test
