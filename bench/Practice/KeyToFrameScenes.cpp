// The scenes and runs the key-to-frame benchmarks share: the table, the anchors (minimal
// windows, a practice round of the typing course) and one measured run of real X keys.

#include "bench/Practice/KeyToFrameScenes.h"

#include "bench/Practice/SceneWindow.h"

#include "Kivora/DesignSystem/SceneGraphBackend.h"
#include "KivoraCore/Trainer/Trainer.h"
#include "KivoraCore/Training/TrainingStore.h"
#include "tests/support/XKeyInjector.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QRandomGenerator>
#include <QSGRendererInterface>

#include <cstdio>

namespace kivora::bench {

namespace {

// Used for both the header and the scenes, so the table names the size the windows are made with.
const QSize windowSize(1120, 780);

} // namespace

void printKeyToFrameHeader()
{
    std::printf("%d keys, one every %d ms, window %dx%d; CPU in ms per key (process = all threads)\n", keysPerRun,
                keyPaceMilliseconds, windowSize.width(), windowSize.height());
    std::printf("%-26s %8s %8s %11s %11s %13s %10s\n", "", "p50 ms", "p99 ms", "CPU/key", "GUI CPU/key",
                "CPU to frame", "frames/key");
}

QByteArray benchLedgerKey()
{
    // The bytes can start uninitialised because the next line overwrites them all: 8 values of 4
    // bytes make the 32.
    QByteArray key(32, Qt::Uninitialized);
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32 *>(key.data()), 8);
    return key;
}

void printKeyToFrameRow(const char *name, const KeyToFrameFigures &figures)
{
    // A double, so that the frames per key keep their fraction: 250 frames over 100 keys print as
    // 2.5, not 2.
    const double keys = figures.keys;
    std::printf("%-26s %8.1f %8.1f %11.1f %11.1f %13.1f %10.1f\n", name,
                percentile(figures.latencyMilliseconds, 0.5), percentile(figures.latencyMilliseconds, 0.99),
                figures.total.process / keys, figures.total.guiThread / keys,
                percentile(figures.keyToFrameCpuMilliseconds, 0.5), figures.frames / keys);
    // Shows the row as soon as its run ends, even when stdout is a pipe and would otherwise be
    // buffered until the program exits.
    std::fflush(stdout);
}

std::unique_ptr<QQuickWindow> showKeyScene(QQmlEngine &engine, const QString &file, const QVariantMap &properties,
                                        test::XKeyInjector &keyboard, QObject *&root)
{
    auto window = sceneWindow(engine, file, properties, windowSize, root);
    if (!window)
        return nullptr;
    qobject_cast<QQuickItem *>(root)->forceActiveFocus();
    window->show();
    // The X server sends key presses to the window that holds the input focus, while
    // `forceActiveFocus()` above only picks the item inside the window that gets them.
    keyboard.focus(uint32_t(window->winId()));
    const QDeadlineTimer deadline(5000);
    // Activation arrives as an event, so events have to be processed while waiting; a plain sleep
    // would run into the deadline.
    while (!window->isActive() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    if (!window->isActive()) {
        std::fprintf(stderr, "%s: the window never became active\n", qPrintable(file));
        return nullptr;
    }
    // Lets the work of loading and the first frames finish, so that it isn't charged to the first
    // keys.
    QDeadlineTimer settle(1000);
    while (!settle.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    return window;
}

MeasuredRun measureKeyToFrame(const char *name, std::unique_ptr<QQuickWindow> window, QObject &watched,
                              const char *property, test::XKeyInjector &keyboard, const std::function<QString()> &nextKey)
{
    QString error;
    // `window` is a parameter and outlives this local, so without the explicit reset below the
    // probe would be destroyed while the render thread could still call it. The reset also comes
    // before the error check, so a failed run closes its window in the same order.
    KeyToFrameRun run(*window, watched, property, keyboard);
    const std::optional<KeyToFrameFigures> figures = run.run(keysPerRun, keyPaceMilliseconds, nextKey, error);
    // Stops the render thread before the run's probe goes.
    window.reset();
    if (!figures) {
        std::fprintf(stderr, "%s: %s\n", name, qPrintable(error));
        return std::nullopt;
    }
    printKeyToFrameRow(name, *figures);
    return figures;
}

MeasuredRun measurePracticeRound(QQmlEngine &engine, test::XKeyInjector &keyboard, const QString &folder,
                                 bool guideMotion)
{
    // Each round has a database of its own, so both start from the same first lesson.
    const QString database = guideMotion ? QStringLiteral("/practice-training.sqlite")
                                         : QStringLiteral("/practice-training-still.sqlite");
    std::shared_ptr<TrainingStore> store =
        std::make_shared<TrainingStore>(folder + database, benchLedgerKey(), false, std::nullopt);
    Trainer trainer([store] { return store; }, [] { return true; });
    trainer.openCourse(false);
    // The round is started before the scene is loaded, so the page opens on a running round and
    // `expectedKey()` can be asked from the first key on.
    trainer.startRound();

    QObject *root = nullptr;
    // Declared after the trainer, so that an early return destroys the window before the model its
    // scene uses.
    auto window = showKeyScene(engine, QStringLiteral("PracticeScene.qml"),
                                  {{QStringLiteral("trainer"), QVariant::fromValue<QObject *>(&trainer)}}, keyboard, root);
    if (!window)
        return std::nullopt;
    auto *guide = root->findChild<QObject *>(QStringLiteral("keyboardGuide"));
    if (!guide) {
        std::fprintf(stderr, "practice round: no keyboard guide\n");
        return std::nullopt;
    }
    // Without its motion, a key costs what the rest of the page does for it.
    if (!guideMotion)
        guide->setProperty("reduceMotion", true);
    // Reads the property back instead of printing `guideMotion`: when motion is wanted the
    // property is left as the scene set it, and it may already be on.
    std::printf("(keyboard guide: reduce motion %s)\n", guide->property("reduceMotion").toBool() ? "on" : "off");
    // The figures depend on the scene graph's backend (chosen as the program does;
    // KIVORA_SCENE_GRAPH=software or gpu forces one).
    const bool software = window->rendererInterface()->graphicsApi() == QSGRendererInterface::Software;
    std::printf("(scene graph: %s)\n", software ? "software, repaints what changed" : "graphics API, redraws the whole window");
    // The trainer is asked again before every press, so each key typed is the one the round
    // expects at that moment. It is captured by reference, which holds because the run is over
    // before this function returns.
    return measureKeyToFrame(guideMotion ? "practice round" : "practice, guide still", std::move(window), trainer, "strokeNumber", keyboard,
                   [&trainer] { return trainer.expectedKey(); });
}

MeasuredRun measureMinimalWindow(QQmlEngine &engine, test::XKeyInjector &keyboard, bool motion)
{
    QObject *root = nullptr;
    auto window = showKeyScene(engine, QStringLiteral("MinimalScene.qml"), {{QStringLiteral("motion"), motion}},
                                  keyboard, root);
    if (!window)
        return std::nullopt;
    int typed = 0;
    // Alternates the two letters: `typed` 0 gives "f", 1 gives "j", 2 gives "f" again. The root
    // item itself is watched here, its `strokes` standing in for the trainer's stroke count.
    return measureKeyToFrame(motion ? "minimal + 0.83 s motion" : "minimal window", std::move(window), *root, "strokes", keyboard,
                   [&typed] { return QStringLiteral("fj").mid(typed++ % 2, 1); });
}

int runKeyToFrameBench(int argc, char *argv[], const KeyToFrameScenes &scenes)
{
    // Nothing of the run may reach the user's own data.
    QTemporaryDir home;
    // Comes before the application is created, so nothing it sets up can use another place first.
    // `home` is the first local and so is destroyed last, once the engine and the application are
    // gone.
    keepRunDataIn(home);

    QGuiApplication app(argc, argv);
    // As the program chooses: software when OpenGL is a software rasteriser (Xvfb);
    // KIVORA_SCENE_GRAPH=gpu measures OpenGL instead.
    SceneGraphBackend::apply();
    // Has to run on this thread, which runs the event loops, and before the first measured run;
    // the probe later reads this thread's clock from the render thread.
    CpuTimes::rememberGuiThread();
    test::XKeyInjector keyboard;
    if (!keyboard.isConnected()) {
        std::fprintf(stderr, "no X display: run under xvfb-run (scripts/bench does)\n");
        return 1;
    }
    QQmlEngine engine;
    engine.addImportPath(QStringLiteral("qrc:/qt/qml"));

    printKeyToFrameHeader();
    // The engine and keyboard are shared by all the scenes and outlive them. One failed scene
    // makes the exit code 1, though rows already printed stay.
    return scenes(engine, keyboard, home.path()) ? 0 : 1;
}

} // namespace kivora::bench
