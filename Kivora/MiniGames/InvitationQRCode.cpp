/*
 * Encodes a link with libqrencode, draws the modules into a small grayscale image and wraps that
 * as PNG text for QML; a null image from image() becomes an empty string in dataAddress().
 */
#include "Kivora/MiniGames/InvitationQRCode.h"

#include <QBuffer>
#include <QByteArray>

#include <qrencode.h>

#include <memory>

namespace kivora::InvitationQRCode {

QImage image(const QString &link)
{
    const QByteArray bytes = link.toUtf8();
    if (bytes.isEmpty())
        return {};
    // Version 0 lets the library pick the smallest size that fits; the smart pointer frees the
    // code on each way out.
    const std::unique_ptr<QRcode, decltype(&QRcode_free)> code(
        QRcode_encodeData(int(bytes.size()), reinterpret_cast<const unsigned char *>(bytes.constData()), 0, QR_ECLEVEL_M),
        &QRcode_free);
    if (!code)
        return {};
    const int quiet = 1;
    const int size = code->width + 2 * quiet;
    QImage picture(size, size, QImage::Format_Grayscale8);
    // The fill supplies the border and the light modules, so the loop only sets dark ones. A code
    // 21 modules wide gives 23 by 23 pixels.
    picture.fill(Qt::white);
    for (int y = 0; y < code->width; ++y) {
        for (int x = 0; x < code->width; ++x) {
            // The lowest bit of each module byte says whether it is dark.
            if (code->data[y * code->width + x] & 1)
                picture.setPixel(x + quiet, y + quiet, qRgb(0, 0, 0));
        }
    }
    return picture;
}

QString dataAddress(const QString &link)
{
    const QImage picture = image(link);
    if (picture.isNull())
        return {};
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, "PNG");
    return QStringLiteral("data:image/png;base64,") + QString::fromLatin1(png.toBase64());
}

} // namespace kivora::InvitationQRCode
