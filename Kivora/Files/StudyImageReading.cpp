/*
 * Decides whether a file is a picture and decodes it within a size limit. Both isImage and read
 * let the content, not the file name, decide the format. The read function refuses bad input step
 * by step, from the cheap checks to the costly decode, and uses fitted to have the picture scaled
 * while it is read.
 */
#include "Kivora/Files/StudyImageReading.h"

#include "KivoraCore/Foundation/KivoraError.h"

#include <QFileInfo>
#include <QImageReader>

namespace kivora::StudyImageReading {

bool isImage(const QString &path)
{
    QImageReader reader(path);
    reader.setDecideFormatFromContent(true);
    return QFileInfo(path).size() > 0 && reader.canRead();
}

QSize fitted(const QSize &size, int longestSide)
{
    // A size already within the limit comes back unchanged, so small pictures are never enlarged;
    // 4000 x 3000 with a limit of 1000 becomes 1000 x 750.
    if (longestSide <= 0 || std::max(size.width(), size.height()) <= longestSide)
        return size;
    return size.scaled(longestSide, longestSide, Qt::KeepAspectRatio);
}

QImage read(const QString &path, int longestSide)
{
    if (QFileInfo(path).size() == 0)
        throw KivoraError(QStringLiteral("文件是空的。"));
    QImageReader reader(path);
    reader.setDecideFormatFromContent(true);
    reader.setAutoTransform(true);
    const QSize size = reader.size();
    if (!size.isValid())
        throw KivoraError(QStringLiteral("无法读取这张图片。"));
    // The product is taken in 64 bits because 50000 x 50000 would overflow an int; exactly 8000 x
    // 8000 still passes.
    if (qint64(size.width()) * size.height() > pixelLimit)
        throw KivoraError(QStringLiteral("图片太大，无法打开。"));
    // The size is the one before the upright turn, but a limit on the longer side holds whichever
    // way the picture is turned.
    if (longestSide > 0)
        reader.setScaledSize(fitted(size, longestSide));
    const QImage image = reader.read();
    if (image.isNull())
        throw KivoraError(QStringLiteral("无法读取这张图片。"));
    return image;
}

} // namespace kivora::StudyImageReading
