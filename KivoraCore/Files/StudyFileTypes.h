#pragma once

#include <QString>

namespace kivora::StudyFileTypes {

/// The type identifier of a study file ("public.png", "com.adobe.pdf"…) for the file at
/// `path`, from the MIME type its content and name show; "public.data" when no entry of the
/// table fits.
QString identifierOfFile(const QString &path);
/// The MIME type an identifier stands for; empty for an identifier the table does not know.
QString mimeTypeName(const QString &identifier);
/// Whether the identifier names a picture, a PDF document or plain text (false when unknown).
bool conformsToImage(const QString &identifier);
bool conformsToPDF(const QString &identifier);
bool conformsToText(const QString &identifier);

} // namespace kivora::StudyFileTypes
