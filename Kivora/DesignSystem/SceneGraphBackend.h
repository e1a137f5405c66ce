#pragma once

#include <QByteArray>
#include <QByteArrayView>

#include <functional>

namespace kivora {

/// Picks how Qt Quick draws the program's windows, once, before the first window exists.
///
/// A graphics card draws through OpenGL as usual. When OpenGL itself is a software
/// rasteriser (Mesa's llvmpipe, softpipe or swrast: no graphics card, a virtual machine, a
/// test display), Qt Quick's software renderer is chosen instead: it repaints only the parts
/// of a window that changed, where a software OpenGL redraws the whole window on every frame
/// of an animation. GUI thread.
class SceneGraphBackend {
public:
    enum class Choice { graphicsApi, software };

    /// "software" chooses the software renderer, "gpu" keeps OpenGL; anything else (or
    /// nothing) decides from the OpenGL renderer. Qt's own QT_QUICK_BACKEND, when set, wins
    /// over both.
    static inline const char *const overrideVariable = "KIVORA_SCENE_GRAPH";

    /// Whether an OpenGL renderer string (GL_RENDERER) names a software rasteriser.
    static bool isSoftwareRasterizer(QByteArrayView renderer);

    /// The choice for an override value (see `overrideVariable`) and the renderer that
    /// `renderer` reports; `renderer` is asked only when the override leaves it open, and
    /// an empty answer (no OpenGL) keeps the graphics API.
    static Choice choose(QByteArrayView overrideValue, const std::function<QByteArray()> &renderer);

    /// GL_RENDERER of a throwaway OpenGL context; empty when none can be made. Needs the
    /// QGuiApplication.
    static QByteArray openGLRenderer();

    /// Applies the choice for this process (environment and OpenGL renderer) to Qt Quick and
    /// returns it; does nothing but answer when QT_QUICK_BACKEND is set. Call after the
    /// QGuiApplication is made and before any Qt Quick window is.
    static Choice apply();
};

} // namespace kivora
