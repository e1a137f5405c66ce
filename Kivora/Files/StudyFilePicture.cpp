/*
 * Paints a study file centred in a Qt Quick item: the shared cached thumbnail when the page is
 * negative, otherwise a larger picture drawn on the thread pool. Each setter that changes
 * something goes through `reload`, which blanks the item and starts a new run. Both ways end in
 * `show`, where the run number lets the latest request win, whatever order the results arrive in.
 */
#include "Kivora/Files/StudyFilePicture.h"

#include "Kivora/Files/FileCoverCache.h"
#include "Kivora/Files/StudyImageReading.h"
#include "Kivora/Files/StudyPDFPages.h"

#include "KivoraCore/Files/StudyFileTypes.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QPainter>
#include <QPointer>
#include <QtConcurrent/QtConcurrentRun>

namespace kivora {

namespace {

/// A preview page is drawn at most this many pixels on its longer side.
constexpr int previewSide = 1600;

struct DrawnStudyFile {
    QImage image;
    int pageCount = 0;
};

// Works on copies and touches no item, as it runs on a pool thread. For a PDF, a failure in either
// drawing or counting gives up both: null image, 0 pages.
DrawnStudyFile drawStudyFile(const QString &path, const QString &type, int page)
{
    try {
        if (StudyFileTypes::conformsToPDF(type) || QFileInfo(path).suffix().toLower() == QLatin1String("pdf"))
            return {StudyPDFPages::renderPage(path, page, previewSide), StudyPDFPages::pageCount(path)};
        if (StudyImageReading::isImage(path))
            return {StudyImageReading::read(path, previewSide), 0};
    } catch (const std::exception &) {
        // Nothing to draw: the page shows the kind's symbol.
    }
    return {};
}

} // namespace

StudyFilePicture::StudyFilePicture(QQuickItem *parent) : QQuickPaintedItem(parent) {}

void StudyFilePicture::setPath(const QString &path)
{
    if (path == m_path)
        return;
    m_path = path;
    // The pages counted were another file's; only a new page of the same file keeps them.
    m_pageCount = 0;
    emit sourceChanged();
    reload();
}

void StudyFilePicture::setType(const QString &type)
{
    if (type == m_type)
        return;
    m_type = type;
    m_pageCount = 0;
    emit sourceChanged();
    reload();
}

void StudyFilePicture::setPage(int page)
{
    if (page == m_page)
        return;
    m_page = page;
    emit sourceChanged();
    reload();
}

void StudyFilePicture::reload()
{
    // Setting path, type and page in turn can start three runs; only the last one's result gets
    // past `show`.
    const quint64 run = ++m_run;
    // Clears the old picture at once but keeps the page count, so turning a page does not report 0
    // pages while the next one is drawn.
    show(run, {}, m_pageCount);
    if (m_path.isEmpty())
        return;
    const QPointer<StudyFilePicture> self(this);
    if (m_page < 0) {
        // The values are passed as parameters, not captured: parameters are copied into the
        // coroutine's frame, while the lambda object is gone after this statement, possibly before
        // the coroutine resumes.
        [](QPointer<StudyFilePicture> self, quint64 run, QString path, QString type) -> QCoro::Task<> {
            QCoro::Task<std::optional<QImage>> making = FileCoverCache::shared().thumbnail(path, type);
            const std::optional<QImage> thumbnail = co_await std::move(making);
            if (self)
                self->show(run, thumbnail.value_or(QImage()), 0);
        }(self, run, m_path, m_type);
        return;
    }
    (void)QtConcurrent::run([self, run, path = m_path, type = m_type, page = m_page] {
        const DrawnStudyFile drawn = drawStudyFile(path, type, page);
        QMetaObject::invokeMethod(
            qApp, [self, run, drawn] {
                if (self)
                    self->show(run, drawn.image, drawn.pageCount);
            },
            Qt::QueuedConnection);
    });
}

void StudyFilePicture::show(quint64 run, const QImage &image, int pageCount)
{
    if (run != m_run)
        return;
    m_image = image;
    m_pageCount = pageCount;
    emit readyChanged();
    update();
}

void StudyFilePicture::paint(QPainter *painter)
{
    if (m_image.isNull())
        return;
    // A 1600×1200 image in an 800×800 item is fitted to 800×600 and placed at (0, 100). Smaller
    // images are enlarged the same way.
    const QSize fitted = m_image.size().scaled(size().toSize(), Qt::KeepAspectRatio);
    const QRect target(QPoint((int(width()) - fitted.width()) / 2, (int(height()) - fitted.height()) / 2), fitted);
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    painter->drawImage(target, m_image);
}

} // namespace kivora
