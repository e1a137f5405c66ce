#pragma once

#include <QSize>
#include <QString>
#include <QStringList>

namespace kivora::test {

/// A PNG of `lines` in black on white, one line under the other, drawn with the system's CJK
/// font at `pixelSize`.
QString writeTextPicture(const QString &path, const QStringList &lines, int pixelSize = 56);
/// A PNG of `size` in one colour.
QString writePlainPicture(const QString &path, const QSize &size);
/// A PDF of `pages` A4 pages, each with its number in large type.
QString writeStudyPDF(const QString &path, int pages);
/// A PNG whose header claims `width` × `height` pixels, with almost no data behind it.
QString writeImageBomb(const QString &path, quint32 width, quint32 height);
/// A file holding exactly `bytes`.
QString writeBytes(const QString &path, const QByteArray &bytes);

} // namespace kivora::test
