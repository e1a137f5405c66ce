#pragma once

#include <QImage>
#include <QString>

namespace kivora::StudyPDFPages {

/// The number of pages of the PDF document at `path`. KivoraError "文件是空的。" for an
/// empty file, "PDF 文件已损坏，无法打开。" for one that does not open (damaged, not a PDF,
/// or locked with a password).
int pageCount(const QString &path);
/// Page `index` (from 0) on white, at most `longestSide` pixels on its longer side. The
/// errors of pageCount, and "PDF 页面无法显示。" for a page that does not render.
QImage renderPage(const QString &path, int index, int longestSide);

} // namespace kivora::StudyPDFPages
