#pragma once

#include <QImage>
#include <QString>

namespace kivora::InvitationQRCode {

/// The QR code of an invitation link: the link's UTF-8 bytes at error correction level M,
/// one pixel per module with a quiet zone of one module, black on white. A null image when
/// the text does not fit a QR code.
QImage image(const QString &link);

/// The same image as a PNG data address for a QML Image; empty when there is none.
QString dataAddress(const QString &link);

} // namespace kivora::InvitationQRCode
