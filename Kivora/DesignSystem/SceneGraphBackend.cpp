#include "Kivora/DesignSystem/SceneGraphBackend.h"

#include "Kivora/DesignSystem/DesignSystemLogging.h"

#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QQuickWindow>
#include <QSGRendererInterface>

namespace kivora {

bool SceneGraphBackend::isSoftwareRasterizer(QByteArrayView renderer)
{
    const QByteArray name = renderer.toByteArray().toLower();
    for (const char *rasterizer : {"llvmpipe", "softpipe", "swrast", "software rasterizer"}) {
        if (name.contains(rasterizer))
            return true;
    }
    return false;
}

SceneGraphBackend::Choice SceneGraphBackend::choose(QByteArrayView overrideValue,
                                                    const std::function<QByteArray()> &renderer)
{
    const QByteArray wanted = overrideValue.toByteArray().trimmed().toLower();
    if (wanted == "software")
        return Choice::software;
    if (wanted == "gpu")
        return Choice::graphicsApi;
    return isSoftwareRasterizer(renderer()) ? Choice::software : Choice::graphicsApi;
}

QByteArray SceneGraphBackend::openGLRenderer()
{
    QOpenGLContext context;
    if (!context.create())
        return {};
    QOffscreenSurface surface;
    surface.setFormat(context.format());
    surface.create();
    if (!surface.isValid() || !context.makeCurrent(&surface))
        return {};
    const auto *name = reinterpret_cast<const char *>(context.functions()->glGetString(GL_RENDERER));
    QByteArray renderer(name ? name : "");
    context.doneCurrent();
    return renderer;
}

SceneGraphBackend::Choice SceneGraphBackend::apply()
{
    if (qEnvironmentVariableIsSet("QT_QUICK_BACKEND")) {
        return qEnvironmentVariable("QT_QUICK_BACKEND") == QLatin1String("software") ? Choice::software
                                                                                       : Choice::graphicsApi;
    }
    QByteArray rendererName;
    const Choice choice = choose(qgetenv(overrideVariable), [&rendererName] {
        rendererName = openGLRenderer();
        return rendererName;
    });
    qCDebug(lcDesignSystem) << "scene graph:" << (choice == Choice::software ? "software" : "graphics API")
                            << "OpenGL renderer:" << rendererName;
    if (choice == Choice::software)
        QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    return choice;
}

} // namespace kivora
