/*
 * Writes the sample files that the file tests read: raw bytes, drawn PNG pictures, numbered PDF
 * pages and a hand-built PNG with a false size. Each writer returns the path it was given, so a
 * call can stand directly where a test needs a path. The drawing functions go through Qt's painter
 * and fonts, while the false PNG is assembled chunk by chunk and stored through writeBytes.
 */
#include "StudyFileSamples.h"

#include <QFile>
#include <QFont>
#include <QImage>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QtEndian>

namespace kivora::test {

QString writeBytes(const QString &path, const QByteArray &bytes)
{
    // The file is closed when this object is destroyed on return, so the bytes are written out
    // before the caller uses the path.
    QFile file(path);
    file.open(QIODevice::WriteOnly | QIODevice::Truncate);
    file.write(bytes);
    return path;
}

QString writeTextPicture(const QString &path, const QStringList &lines, int pixelSize)
{
    QFont font(QStringLiteral("Noto Sans CJK SC"));
    font.setPixelSize(pixelSize);
    // Half of each line's height is free space. At the default 56 pixels, three lines give an
    // image of 896 × 392 with baselines at 112, 224 and 336.
    const int lineHeight = pixelSize * 2;
    QImage image(pixelSize * 16, lineHeight * int(lines.size()) + pixelSize, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setFont(font);
    painter.setPen(Qt::black);
    for (int index = 0; index < lines.size(); ++index)
        painter.drawText(pixelSize, pixelSize + lineHeight * index + pixelSize, lines.at(index));
    // Painting must end before the image is saved.
    painter.end();
    image.save(path, "PNG");
    return path;
}

QString writePlainPicture(const QString &path, const QSize &size)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(QColor(120, 200, 170));
    image.save(path, "PNG");
    return path;
}

QString writeStudyPDF(const QString &path, int pages)
{
    QPdfWriter writer(path);
    writer.setPageSize(QPageSize(QPageSize::A4));
    QPainter painter(&writer);
    QFont font(QStringLiteral("Noto Sans CJK SC"));
    font.setPointSize(72);
    painter.setFont(font);
    for (int page = 1; page <= pages; ++page) {
        // The writer already starts on a first page, so `pages` pages need one newPage() fewer.
        if (page > 1)
            writer.newPage();
        painter.drawText(QRect(0, 0, writer.width(), writer.height()), Qt::AlignCenter, QString::number(page));
    }
    painter.end();
    return path;
}

namespace {

// The CRC-32 that PNG uses, one bit at a time: the subtraction makes a mask of all ones when the
// low bit is set and zero otherwise, so the polynomial is applied without a branch.
quint32 pngCrc(const QByteArray &bytes)
{
    quint32 crc = 0xFFFFFFFFu;
    for (const char byte : bytes) {
        crc ^= quint8(byte);
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

// The length counts the data alone, while the checksum covers type and data. An IHDR of 13 bytes
// thus becomes a chunk of 25.
QByteArray pngChunk(const char *type, const QByteArray &data)
{
    QByteArray chunk;
    quint32 length = qToBigEndian(quint32(data.size()));
    chunk.append(reinterpret_cast<const char *>(&length), 4);
    const QByteArray typed = QByteArray(type, 4) + data;
    chunk.append(typed);
    quint32 crc = qToBigEndian(pngCrc(typed));
    chunk.append(reinterpret_cast<const char *>(&crc), 4);
    return chunk;
}

} // namespace

QString writeImageBomb(const QString &path, quint32 width, quint32 height)
{
    // The bytes not set below stay zero: compression, filter and interlace method.
    QByteArray header(13, '\0');
    qToBigEndian(width, header.data());
    qToBigEndian(height, header.data() + 4);
    header[8] = 8; // bit depth
    header[9] = 2; // RGB
    const QByteArray row(16, '\0');
    // qCompress gives a zlib stream behind a 4-byte length.
    const QByteArray compressed = qCompress(row).mid(4);
    const QByteArray png = QByteArray("\x89PNG\r\n\x1a\n", 8) + pngChunk("IHDR", header) + pngChunk("IDAT", compressed)
        + pngChunk("IEND", {});
    return writeBytes(path, png);
}

} // namespace kivora::test
