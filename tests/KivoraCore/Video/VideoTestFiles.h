#pragma once

// Source files for the video tests: random bytes of a chosen length, or a real video made
// with the ffmpeg command.

#include "KivoraPlatform/Crypto/Crypto.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QString>

namespace kivora::test {

/// Writes `size` random bytes to `path`; the bytes.
inline QByteArray writeRandomFile(const QString &path, qint64 size)
{
    const QByteArray bytes = size > 0 ? Crypto::randomBytes(size) : QByteArray();
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        return {};
    return bytes;
}

/// A three-second MPEG-4 test picture with noise (a few megabytes, many vault chunks) at `path`;
/// false when ffmpeg failed.
inline bool makeTestVideo(const QString &path)
{
    QProcess ffmpeg;
    ffmpeg.start(QStringLiteral("ffmpeg"),
                 {QStringLiteral("-nostdin"), QStringLiteral("-loglevel"), QStringLiteral("error"),
                  QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                  QStringLiteral("testsrc=size=640x480:rate=25,noise=alls=40:allf=t"), QStringLiteral("-t"), QStringLiteral("3"),
                  QStringLiteral("-c:v"), QStringLiteral("mpeg4"), QStringLiteral("-q:v"), QStringLiteral("2"),
                  QStringLiteral("-y"), path});
    return ffmpeg.waitForFinished(60000) && ffmpeg.exitStatus() == QProcess::NormalExit && ffmpeg.exitCode() == 0;
}

/// The whole content of `path`.
inline QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

/// The names in `folder`, sorted, without "." and "..".
inline QStringList folderEntries(const QString &folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

} // namespace kivora::test
