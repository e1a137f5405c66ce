// Key-to-frame latency and CPU per key of a practice round (the practice page with its
// keyboard guide over a real round of a real model and training database), beside two
// minimal windows measured the same way in the same run: one that only shows the key, and
// one that also plays a motion as long as the guide's stroke. Keys are real X key presses
// (XTest) that reach the window through the X server, as a child's do. Run under Xvfb.

#include "Kivora/DesignSystem/SceneGraphBackend.h"
#include "KivoraCore/Trainer/Trainer.h"
#include "KivoraCore/Training/TrainingStore.h"
#include "bench/Practice/CpuTimes.h"
#include "bench/Practice/KeyToFrameRun.h"
#include "tests/support/XKeyInjector.h"

#include <QDeadlineTimer>
#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QRandomGenerator>
#include <QSGRendererInterface>
#include <QTemporaryDir>
#include <QtQml/qqmlextensionplugin.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>

Q_IMPORT_QML_PLUGIN(Kivora_DesignSystemPlugin)
Q_IMPORT_QML_PLUGIN(Kivora_TypingPlugin)
Q_IMPORT_QML_PLUGIN(Kivora_PracticePlugin)

using namespace kivora;
using namespace kivora::bench;

namespace {

constexpr int keyCount = 100;
/// One key every 300 ms: a quick child; each key restarts the guide's 0.83 s stroke.
constexpr int paceMilliseconds = 300;
const QSize windowSize(1120, 780);

double percentile(std::vector<double> values, double fraction)
{
    std::sort(values.begin(), values.end());
    const auto rank = std::size_t(std::ceil(fraction * double(values.size())));
    return values[std::clamp<std::size_t>(rank, 1, values.size()) - 1];
}

void printFigures(const char *name, const KeyToFrameFigures &figures)
{
    const double keys = figures.keys;
    std::printf("%-22s %8.1f %8.1f %11.1f %11.1f %13.1f %10.1f\n", name,
                percentile(figures.latencyMilliseconds, 0.5), percentile(figures.latencyMilliseconds, 0.99),
                figures.total.process / keys, figures.total.guiThread / keys,
                percentile(figures.keyToFrameCpuMilliseconds, 0.5), figures.frames / keys);
    std::fflush(stdout);
}

/// A window showing `component`'s item made with `properties`, focused on the X display and
/// given a second to settle; nothing when it could not be made or never became active.
std::unique_ptr<QQuickWindow> showScene(QQmlEngine &engine, const QString &file, const QVariantMap &properties,
                                        test::XKeyInjector &keyboard, QObject *&root)
{
    QQmlComponent component(&engine, QUrl(QStringLiteral("qrc:/bench/") + file));
    root = component.isReady() ? component.createWithInitialProperties(properties) : nullptr;
    auto *item = qobject_cast<QQuickItem *>(root);
    if (!item) {
        std::fprintf(stderr, "%s: %s\n", qPrintable(file), qPrintable(component.errorString()));
        return nullptr;
    }
    auto window = std::make_unique<QQuickWindow>();
    window->resize(windowSize);
    item->setParent(window.get());
    item->setParentItem(window->contentItem());
    item->setSize(windowSize);
    item->forceActiveFocus();
    window->show();
    keyboard.focus(uint32_t(window->winId()));
    const QDeadlineTimer deadline(5000);
    while (!window->isActive() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    if (!window->isActive()) {
        std::fprintf(stderr, "%s: the window never became active\n", qPrintable(file));
        return nullptr;
    }
    QDeadlineTimer settle(1000);
    while (!settle.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    return window;
}

/// Runs the keys into a shown window, then closes it; false (after saying why) when the run
/// failed.
bool measure(const char *name, std::unique_ptr<QQuickWindow> window, QObject &watched, const char *property,
             test::XKeyInjector &keyboard, const std::function<QString()> &nextKey)
{
    QString error;
    KeyToFrameRun run(*window, watched, property, keyboard);
    const std::optional<KeyToFrameFigures> figures = run.run(keyCount, paceMilliseconds, nextKey, error);
    // Stops the render thread before the run's probe goes.
    window.reset();
    if (!figures) {
        std::fprintf(stderr, "%s: %s\n", name, qPrintable(error));
        return false;
    }
    printFigures(name, *figures);
    return true;
}

bool measurePracticeRound(QQmlEngine &engine, test::XKeyInjector &keyboard, const QString &folder)
{
    const QByteArray ledgerKey = [] {
        QByteArray key(32, Qt::Uninitialized);
        QRandomGenerator::system()->fillRange(reinterpret_cast<quint32 *>(key.data()), 8);
        return key;
    }();
    std::shared_ptr<TrainingStore> store =
        std::make_shared<TrainingStore>(folder + QStringLiteral("/training.sqlite"), ledgerKey, false, std::nullopt);
    Trainer trainer([store] { return store; }, [] { return true; });
    trainer.openCourse(false);
    trainer.startRound();

    QObject *root = nullptr;
    auto window = showScene(engine, QStringLiteral("PracticeScene.qml"),
                                  {{QStringLiteral("trainer"), QVariant::fromValue<QObject *>(&trainer)}}, keyboard, root);
    if (!window)
        return false;
    if (auto *guide = root->findChild<QObject *>(QStringLiteral("keyboardGuide")))
        std::printf("(keyboard guide: reduce motion %s)\n", guide->property("reduceMotion").toBool() ? "on" : "off");
    // The figures depend on the scene graph's backend (chosen as the program does;
    // KIVORA_SCENE_GRAPH=software or gpu forces one).
    const bool software = window->rendererInterface()->graphicsApi() == QSGRendererInterface::Software;
    std::printf("(scene graph: %s)\n", software ? "software, repaints what changed" : "graphics API, redraws the whole window");
    return measure("practice round", std::move(window), trainer, "strokeNumber", keyboard,
                   [&trainer] { return trainer.expectedKey(); });
}

bool measureMinimalWindow(QQmlEngine &engine, test::XKeyInjector &keyboard, bool motion)
{
    QObject *root = nullptr;
    auto window = showScene(engine, QStringLiteral("MinimalScene.qml"), {{QStringLiteral("motion"), motion}},
                                  keyboard, root);
    if (!window)
        return false;
    int typed = 0;
    return measure(motion ? "minimal + 0.83 s motion" : "minimal window", std::move(window), *root, "strokes", keyboard,
                   [&typed] { return QStringLiteral("fj").mid(typed++ % 2, 1); });
}

} // namespace

int main(int argc, char *argv[])
{
    // Nothing of the run may reach the user's own data.
    QTemporaryDir home;
    for (const char *variable : {"XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME"})
        qputenv(variable, home.path().toLocal8Bit() + '/' + variable);

    QGuiApplication app(argc, argv);
    // As the program chooses: software when OpenGL is a software rasteriser (Xvfb);
    // KIVORA_SCENE_GRAPH=gpu measures OpenGL instead.
    SceneGraphBackend::apply();
    CpuTimes::rememberGuiThread();
    test::XKeyInjector keyboard;
    if (!keyboard.isConnected()) {
        std::fprintf(stderr, "no X display: run under xvfb-run (scripts/bench does)\n");
        return 1;
    }
    QQmlEngine engine;
    engine.addImportPath(QStringLiteral("qrc:/qt/qml"));

    std::printf("%d keys, one every %d ms, window %dx%d; CPU in ms per key (process = all threads)\n", keyCount,
                paceMilliseconds, windowSize.width(), windowSize.height());
    std::printf("%-22s %8s %8s %11s %11s %13s %10s\n", "", "p50 ms", "p99 ms", "CPU/key", "GUI CPU/key",
                "CPU to frame", "frames/key");
    const bool measured = measureMinimalWindow(engine, keyboard, false) && measureMinimalWindow(engine, keyboard, true)
        && measurePracticeRound(engine, keyboard, home.path());
    return measured ? 0 : 1;
}
