#pragma once

#include <QImage>
#include <QString>

namespace kivora::PopplerPages {

/// The number of pages of the PDF at `path`, read with Poppler; "文件是空的。" for an empty
/// file, "PDF 文件已损坏，无法打开。" for one that does not open (damaged, not a PDF, locked).
int pageCount(const QString &path);
/// Page `index` (from 0) on white, at most `longestSide` pixels on its longer side; the errors
/// of pageCount, and "PDF 页面无法显示。" for a page that does not render.
QImage renderPage(const QString &path, int index, int longestSide);

} // namespace kivora::PopplerPages
