#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <functional>

namespace kivora {

/// Picks how Qt Quick draws the program's windows, once, before the first window exists.
///
/// A graphics card draws through OpenGL as usual. When OpenGL itself is a software
/// rasteriser (Mesa's llvmpipe, softpipe or swrast: no graphics card, a virtual machine, a
/// test display), Qt Quick's software renderer is chosen instead: it repaints only the parts
/// of a window that changed, where a software OpenGL redraws the whole window on every frame
/// of an animation. The program decides before its application object exists, so that a
/// software choice never loads OpenGL (Mesa's software rasteriser and the LLVM library it
/// brings take about 45 MiB) and the windows share OpenGL contexts only on a graphics card.
class SceneGraphBackend {
public:
    enum class Choice { graphicsApi, software };

    /// "software" chooses the software renderer, "gpu" keeps OpenGL; anything else (or
    /// nothing) decides from the computer's graphics devices and OpenGL renderer. Qt's own
    /// QT_QUICK_BACKEND, when set, wins over both.
    static inline const char *const overrideVariable = "KIVORA_SCENE_GRAPH";

    /// Whether an OpenGL renderer string (GL_RENDERER) names a software rasteriser.
    static bool isSoftwareRasterizer(QByteArrayView renderer);

    /// Whether the device folder `devices` holds a graphics card's node: a DRM card or
    /// render node ("dri/card0", "dri/renderD128") or NVIDIA's own ("nvidia0"). OpenGL
    /// without any of them can only be a software rasteriser.
    static bool hasGraphicsDevice(const QString &devices = QStringLiteral("/dev"));

    /// The choice for an override value (see `overrideVariable`), whether a graphics device
    /// is there, and the renderer that `renderer` reports. `renderer` is asked only when
    /// the override and the devices leave it open; an empty answer (no OpenGL) keeps the
    /// graphics API.
    static Choice choose(QByteArrayView overrideValue, bool graphicsDevice, const std::function<QByteArray()> &renderer);

    /// GL_RENDERER of a throwaway OpenGL context made in this process; empty when none can
    /// be made. Needs the QGuiApplication.
    static QByteArray openGLRenderer();

    /// GL_RENDERER of a throwaway OpenGL context made by a short-lived copy of this process
    /// (fork) that makes its own QGuiApplication from `argc` and `argv`, so that this
    /// process loads no OpenGL driver; empty when none can be made. Call before the
    /// application object exists, while the process has a single thread.
    static QByteArray openGLRendererOfChildProcess(int argc, char **argv);

    /// The choice for this process (environment, devices, and the renderer asked of a
    /// child process only when needed). Call before the QApplication is made, while the
    /// process has a single thread; share OpenGL contexts only for `Choice::graphicsApi`.
    static Choice decide(int argc, char **argv);

    /// For `Choice::software`: the X platform plugin starts without its OpenGL integration
    /// (unless QT_XCB_GL_INTEGRATION names one), so that nothing loaded later makes an
    /// OpenGL context either. The web engine, first loaded with the map page, makes one of
    /// its own for sharing with the windows; with it Mesa's software rasteriser and LLVM
    /// (about 50 MiB and 30 threads) would stay for the rest of the session. Call before
    /// the QApplication is made, while the process has a single thread.
    static void keepOpenGLOut();

    /// Makes Qt Quick draw as `choice` says. Call after the QGuiApplication is made and
    /// before any Qt Quick window is.
    static void use(Choice choice);

    /// `decide` and `use` for a process whose QGuiApplication exists already (tools and
    /// benchmarks): the renderer is asked in this process.
    static Choice apply();
};

} // namespace kivora
