#include "Kivora/Files/FileCoverCache.h"

#include "Kivora/Files/StudyImageReading.h"
#include "Kivora/Files/StudyPDFPages.h"

#include "KivoraCore/Files/StudyFileTypes.h"

#include <QCoroFuture>
#include <QFileInfo>
#include <QtConcurrent/QtConcurrentRun>

namespace kivora {

namespace {

/// A PDF by its type, or by its name when the type says nothing of it.
bool drawsAsPDF(const QString &path, const QString &type)
{
    return StudyFileTypes::conformsToPDF(type) || QFileInfo(path).suffix().toLower() == QLatin1String("pdf");
}

} // namespace

FileCoverCache &FileCoverCache::shared()
{
    static FileCoverCache cache;
    return cache;
}

FileCoverCache::FileCoverCache()
{
    m_images.setMaxCost(costLimit);
}

std::optional<QImage> FileCoverCache::cached(const QString &path) const
{
    if (const QImage *image = m_images.object(path))
        return *image;
    return std::nullopt;
}

std::optional<QImage> FileCoverCache::make(const QString &path, const QString &type)
{
    try {
        if (drawsAsPDF(path, type))
            return StudyPDFPages::renderPage(path, 0, longestSide);
        if (StudyImageReading::isImage(path))
            return StudyImageReading::read(path, longestSide);
    } catch (const std::exception &) {
        // A file that cannot be drawn shows its kind's symbol instead.
    }
    return std::nullopt;
}

QCoro::Task<std::optional<QImage>> FileCoverCache::thumbnail(QString path, QString type)
{
    if (std::optional<QImage> hit = cached(path))
        co_return hit;
    // A named future: GCC 12 mishandles temporaries inside a co_await expression.
    QFuture<std::optional<QImage>> making = QtConcurrent::run([path, type] { return make(path, type); });
    const std::optional<QImage> made = co_await making;
    if (made) {
        const qint64 cost = qint64(made->bytesPerLine()) * made->height();
        m_images.insert(path, new QImage(*made), std::min<qint64>(cost, costLimit));
    }
    co_return made;
}

} // namespace kivora
