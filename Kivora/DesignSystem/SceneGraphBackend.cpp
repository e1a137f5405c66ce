/*
 * Settles whether Qt Quick draws in software or through the graphics API, from environment
 * variables, device nodes and the name OpenGL gives its renderer. `decide` gets that name over a
 * pipe from a forked child, while `apply` asks in this process and then passes the result to
 * `use`. Both return early when QT_QUICK_BACKEND is set and otherwise go through `choose`, which
 * asks for the name last because that is the costly step. A failed or late probe yields an empty
 * name, which keeps the graphics API.
 */
#include "Kivora/DesignSystem/SceneGraphBackend.h"

#include "Kivora/DesignSystem/DesignSystemLogging.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QGuiApplication>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QQuickWindow>
#include <QSGRendererInterface>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <optional>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

namespace kivora {

namespace {

/// How long a child process may take to tell its renderer before the graphics API is kept.
constexpr int rendererProbeMilliseconds = 10000;

/// The choice that QT_QUICK_BACKEND, when set, imposes.
std::optional<SceneGraphBackend::Choice> qtQuickBackendChoice()
{
    if (!qEnvironmentVariableIsSet("QT_QUICK_BACKEND"))
        return std::nullopt;
    // Any other value, even an empty one, counts as the graphics API; the match is case-sensitive,
    // unlike that of the override in `choose`.
    return qEnvironmentVariable("QT_QUICK_BACKEND") == QLatin1String("software") ? SceneGraphBackend::Choice::software
                                                                                  : SceneGraphBackend::Choice::graphicsApi;
}

/// In the child process: writes the renderer to `output` and ends without running any of
/// the parent's exit handlers.
[[noreturn]] void reportRendererAndExit(int argc, char **argv, int output)
{
    // QGuiApplication keeps a reference to the count and may lower it as it removes Qt's own
    // options, so it gets a variable that lives until `_exit`.
    int childArgc = argc;
    QGuiApplication application(childArgc, argv);
    const QByteArray renderer = SceneGraphBackend::openGLRenderer();
    qsizetype written = 0;
    // A pipe may take fewer bytes than offered, so the loop goes on from `written`.
    while (written < renderer.size()) {
        const ssize_t result = ::write(output, renderer.constData() + written, size_t(renderer.size() - written));
        if (result < 0 && errno == EINTR)
            continue;
        if (result <= 0)
            break;
        written += result;
    }
    ::_exit(0);
}

/// Everything the child writes on `input` until it closes it or the time runs out.
QByteArray readUntilClosed(int input, int milliseconds)
{
    QByteArray text;
    // One deadline spans all rounds: if the first read comes after 4000 of 10000 ms, the next poll
    // waits at most 6000.
    QDeadlineTimer deadline(milliseconds);
    for (;;) {
        pollfd wait{input, POLLIN, 0};
        const int ready = ::poll(&wait, 1, int(deadline.remainingTime()));
        if (ready < 0 && errno == EINTR)
            continue;
        // A timeout or poll error drops the bytes read so far, so that a partial name is never
        // judged.
        if (ready <= 0)
            return {};
        char buffer[256];
        const ssize_t count = ::read(input, buffer, sizeof buffer);
        if (count < 0 && errno == EINTR)
            continue;
        // Zero means that every write end is closed, which is how the child marks the end of the
        // name.
        if (count <= 0)
            return text;
        text.append(buffer, count);
    }
}

} // namespace

bool SceneGraphBackend::isSoftwareRasterizer(QByteArrayView renderer)
{
    // Lower case lets "Software Rasterizer" match the list; an empty name matches nothing and
    // gives false.
    const QByteArray name = renderer.toByteArray().toLower();
    for (const char *rasterizer : {"llvmpipe", "softpipe", "swrast", "software rasterizer"}) {
        if (name.contains(rasterizer))
            return true;
    }
    return false;
}

bool SceneGraphBackend::hasGraphicsDevice(const QString &devices)
{
    const QDir folder(devices);
    // Device nodes are not regular files, so QDir lists them only with `QDir::System`. The digit
    // in the pattern leaves out control nodes such as "nvidiactl".
    if (!folder.entryList({QStringLiteral("nvidia[0-9]*")}, QDir::System | QDir::Files).isEmpty())
        return true;
    const QDir drm(folder.filePath(QStringLiteral("dri")));
    return !drm.entryList({QStringLiteral("card*"), QStringLiteral("renderD*")}, QDir::System | QDir::Files).isEmpty();
}

SceneGraphBackend::Choice SceneGraphBackend::choose(QByteArrayView overrideValue, bool graphicsDevice,
                                                    const std::function<QByteArray()> &renderer)
{
    const QByteArray wanted = overrideValue.toByteArray().trimmed().toLower();
    if (wanted == "software")
        return Choice::software;
    if (wanted == "gpu")
        return Choice::graphicsApi;
    // Returning here spares the probe, and in `decide` the fork with it.
    if (!graphicsDevice)
        return Choice::software;
    return isSoftwareRasterizer(renderer()) ? Choice::software : Choice::graphicsApi;
}

QByteArray SceneGraphBackend::openGLRenderer()
{
    QOpenGLContext context;
    if (!context.create())
        return {};
    QOffscreenSurface surface;
    // A context can be made current only on a surface of a compatible format, so the surface takes
    // the format the context really got.
    surface.setFormat(context.format());
    surface.create();
    if (!surface.isValid() || !context.makeCurrent(&surface))
        return {};
    // The string belongs to OpenGL, so it is copied before the context is released.
    const auto *name = reinterpret_cast<const char *>(context.functions()->glGetString(GL_RENDERER));
    QByteArray renderer(name ? name : "");
    context.doneCurrent();
    return renderer;
}

QByteArray SceneGraphBackend::openGLRendererOfChildProcess(int argc, char **argv)
{
    int channel[2];
    if (::pipe2(channel, O_CLOEXEC) != 0)
        return {};
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(channel[0]);
        reportRendererAndExit(argc, argv, channel[1]);
    }
    ::close(channel[1]);
    if (child < 0) {
        ::close(channel[0]);
        return {};
    }
    // Reading ends early only because this process has closed its own write end; otherwise the
    // pipe would stay open until the deadline.
    const QByteArray renderer = readUntilClosed(channel[0], rendererProbeMilliseconds);
    ::close(channel[0]);
    // A child that hangs (a display that never answers) is ended, never waited for.
    if (::waitpid(child, nullptr, WNOHANG) == 0) {
        ::kill(child, SIGKILL);
        ::waitpid(child, nullptr, 0);
    }
    return renderer;
}

SceneGraphBackend::Choice SceneGraphBackend::decide(int argc, char **argv)
{
    if (const auto imposed = qtQuickBackendChoice())
        return *imposed;
    QByteArray rendererName;
    // `rendererName` stays empty in the log when the override or the missing devices settled the
    // choice.
    const Choice choice = choose(qgetenv(overrideVariable), hasGraphicsDevice(), [&] {
        rendererName = openGLRendererOfChildProcess(argc, argv);
        return rendererName;
    });
    qCDebug(lcDesignSystem) << "scene graph:" << (choice == Choice::software ? "software" : "graphics API")
                            << "OpenGL renderer:" << rendererName;
    return choice;
}

void SceneGraphBackend::keepOpenGLOut()
{
    if (!qEnvironmentVariableIsSet("QT_XCB_GL_INTEGRATION"))
        qputenv("QT_XCB_GL_INTEGRATION", "none");
}

void SceneGraphBackend::use(Choice choice)
{
    if (choice == Choice::software && !qEnvironmentVariableIsSet("QT_QUICK_BACKEND"))
        QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
}

SceneGraphBackend::Choice SceneGraphBackend::apply()
{
    // `use` is not needed here, since Qt reads the variable itself.
    if (const auto imposed = qtQuickBackendChoice())
        return *imposed;
    const Choice choice = choose(qgetenv(overrideVariable), hasGraphicsDevice(), &SceneGraphBackend::openGLRenderer);
    use(choice);
    return choice;
}

} // namespace kivora
