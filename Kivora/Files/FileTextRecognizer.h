#pragma once

#include "Kivora/DocumentModule/DocumentModule.h"

#include <QImage>
#include <QString>

namespace kivora::FileTextRecognizer {

/// The languages recognised (the document module's).
inline constexpr const char *languages = recognitionLanguages;

/// The text of the picture at `path`, read with Tesseract: one line of text per recognised
/// line, in reading order, joined with "\n"; lines without text are left out; empty when the
/// picture holds none. Blocks for a second or more: never call it on the GUI thread.
/// KivoraError with the picture's sentence (StudyImageReading::read) or
/// "文字识别组件无法启动。" when the recogniser or its language data cannot be loaded,
/// "文字识别失败。" when it fails on the picture.
QString recognizeText(const QString &path);
/// The same for a picture already in memory.
QString recognizeText(const QImage &image);

} // namespace kivora::FileTextRecognizer
