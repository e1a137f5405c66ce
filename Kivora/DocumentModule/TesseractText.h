#pragma once

#include <QImage>
#include <QString>

namespace kivora::TesseractText {

/// The text of `picture` read with Tesseract in `languages` (FileTextRecognizer states the
/// lines and the sentences of its failures).
QString recognize(const QImage &picture, const char *languages);

} // namespace kivora::TesseractText
