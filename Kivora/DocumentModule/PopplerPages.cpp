/*
 * Opens the PDF afresh for each call, so no document is shared between calls, and reports every
 * failure as an exception with the sentence to show.
 */
#include "Kivora/DocumentModule/PopplerPages.h"

#include <QFileInfo>
#include <QPainter>

#include <poppler-qt6.h>

#include <algorithm>
#include <memory>
#include <stdexcept>

namespace kivora::PopplerPages {

namespace {

std::unique_ptr<Poppler::Document> openStudyPDF(const QString &path)
{
    // A path with no file also reports size 0 and gets this sentence.
    if (QFileInfo(path).size() == 0)
        throw std::runtime_error("文件是空的。");
    std::unique_ptr<Poppler::Document> document = Poppler::Document::load(path);
    if (!document || document->isLocked() || document->numPages() < 1)
        throw std::runtime_error("PDF 文件已损坏，无法打开。");
    document->setRenderHint(Poppler::Document::Antialiasing);
    document->setRenderHint(Poppler::Document::TextAntialiasing);
    return document;
}

} // namespace

int pageCount(const QString &path)
{
    return openStudyPDF(path)->numPages();
}

QImage renderPage(const QString &path, int index, int longestSide)
{
    const std::unique_ptr<Poppler::Document> document = openStudyPDF(path);
    // Declared after the document, so the page is released first. An index out of range ends in
    // the same error as a page that cannot be loaded.
    const std::unique_ptr<Poppler::Page> page = index >= 0 && index < document->numPages() ? document->page(index) : nullptr;
    if (!page)
        throw std::runtime_error("PDF 页面无法显示。");
    // Points are 1/72 inch: the resolution that makes the longer side `longestSide` pixels.
    const QSizeF points = page->pageSizeF();
    const double longest = std::max(points.width(), points.height());
    if (longest <= 0)
        throw std::runtime_error("PDF 页面无法显示。");
    // A page of 595 x 842 points with `longestSide` 1684 gives 72 * 1684 / 842 = 144 dpi.
    const double dpi = 72.0 * longestSide / longest;
    QImage image = page->renderToImage(dpi, dpi);
    if (image.isNull())
        throw std::runtime_error("PDF 页面无法显示。");
    // Transparent pages show white, as paper does.
    QImage paper(image.size(), QImage::Format_RGB32);
    paper.fill(Qt::white);
    // The temporary painter ends with this statement, before `paper` is returned.
    QPainter(&paper).drawImage(0, 0, image);
    return paper;
}

} // namespace kivora::PopplerPages
