/*
 * Picks the drawing back end that matches the one Qt Quick uses for the windows, and passes size
 * changes on to the movie as redraws.
 */
#include "Kivora/LibraryMedia/MovieSurface.h"

#include "Kivora/LibraryMedia/LibraryMovie.h"
#include "Kivora/LibraryMedia/OpenGLMovieSurface.h"
#include "Kivora/LibraryMedia/SoftwareMovieSurface.h"

#include <QQuickWindow>
#include <QSGRendererInterface>

namespace kivora {

bool MovieSurface::windowsDrawInSoftware()
{
    return QQuickWindow::graphicsApi() == QSGRendererInterface::Software ||
           QQuickWindow::sceneGraphBackend() == QLatin1String("software") ||
           qEnvironmentVariable("QT_QUICK_BACKEND") == QLatin1String("software");
}

std::unique_ptr<MovieSurface> MovieSurface::forWindows(const MpvCalls &mpv)
{
    if (windowsDrawInSoftware())
        return std::make_unique<SoftwareMovieSurface>(mpv);
    auto surface = std::make_unique<OpenGLMovieSurface>(mpv);
    if (!surface->isValid())
        return nullptr;
    return surface;
}

void MovieSurface::setPixelSize(const QSize &size)
{
    if (size == m_pixelSize)
        return;
    // Stored before the redraw, since drawing reads `pixelSize` for its target. Without a movie
    // the size is still recorded, but nothing is drawn.
    m_pixelSize = size;
    if (movie)
        movie->render();
}

} // namespace kivora
