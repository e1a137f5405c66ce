// Frame times and CPU of a running letter-rain round: the program's letter-rain page over a
// real round of a real training database, its clock stepping every 25 ms, letters hit as
// they reach the middle of the field (so bursts play too), beside a minimal window that
// animates one square, measured the same way in the same run. The frame time is the time
// between two frames the window shows. Run under Xvfb (scripts/bench does).

#include "Kivora/DesignSystem/SceneGraphBackend.h"
#include "Kivora/MiniGames/LetterRainPageModel.h"
#include "Kivora/MiniGames/LetterRainSession.h"
#include "KivoraCore/Trainer/Trainer.h"
#include "KivoraCore/Training/TrainingStore.h"
#include "bench/Practice/CpuTimes.h"
#include "bench/Practice/SceneWindow.h"

#include <QDeadlineTimer>
#include <QGuiApplication>
#include <QQmlEngine>
#include <QQuickWindow>
#include <QRandomGenerator>
#include <QSGRendererInterface>
#include <QTemporaryDir>
#include <QTimer>
#include <QtQml/qqmlextensionplugin.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <vector>

// Measures two windows one after the other through the same steps and prints one table row for
// each. The scene is loaded and left to settle, then the event loop is pumped for a fixed time
// while a frame handler collects the gaps between frames and CPU counters are read at both ends.
// The plain window runs first as the yardstick, and if it fails the game is not measured. The game
// run also needs a store, a trainer and a session that outlive its window, and a timer that plays
// while the frames are counted.
Q_IMPORT_QML_PLUGIN(Kivora_DesignSystemPlugin)
Q_IMPORT_QML_PLUGIN(Kivora_TypingPlugin)
Q_IMPORT_QML_PLUGIN(Kivora_MiniGamesPlugin)

using namespace kivora;
using namespace kivora::bench;

namespace {

constexpr int secondsMeasured = 10;
const QSize windowSize(1000, 700);

// The list holds gaps, not frames: swaps at 100, 117 and 133 ms give two entries, 17 and 16. The
// seconds are the time that really passed, which can run a little over the planned length, so
// rates divide by it.
struct FrameFigures {
    std::vector<double> frameMilliseconds;
    double seconds = 0;
    CpuTimes cpu;
};

// Only differences between two readings mean anything; the steady clock does not jump when the
// system time is set.
double nowMilliseconds()
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

/// A window showing the scene's item; nothing when it could not be made.
std::unique_ptr<QQuickWindow> showScene(QQmlEngine &engine, const QString &file, const QVariantMap &properties,
                                        QObject *&root)
{
    auto window = sceneWindow(engine, file, properties, windowSize, root);
    if (!window)
        return nullptr;
    window->show();
    // Events are pumped for 1.5 s so that loading and first-frame work stay out of the figures.
    QDeadlineTimer settle(1500);
    while (!settle.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return window;
}

/// The frames the window shows during the measured seconds.
FrameFigures measureFrames(QQuickWindow &window)
{
    FrameFigures figures;
    double last = -1;
    // The direct connection takes the time in the thread that emits the signal, at that moment; a
    // queued call would add the event loop's delay to the gap.
    const auto connection = QObject::connect(&window, &QQuickWindow::frameSwapped, &window, [&] {
        const double now = nowMilliseconds();
        if (last >= 0)
            figures.frameMilliseconds.push_back(now - last);
        last = now;
    }, Qt::DirectConnection);
    const CpuTimes start = CpuTimes::now();
    const double begun = nowMilliseconds();
    QDeadlineTimer deadline(secondsMeasured * 1000);
    while (!deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    const CpuTimes end = CpuTimes::now();
    figures.seconds = (nowMilliseconds() - begun) / 1000;
    figures.cpu = {end.process - start.process, end.guiThread - start.guiThread};
    QObject::disconnect(connection);
    return figures;
}

// Rates are per measured second: 600 gaps in 10 s print as 60 fps, and 2500 ms of process CPU in
// 10 s as 250 ms/s, a quarter of one core.
void printFigures(const char *name, const FrameFigures &figures)
{
    const double frames = double(figures.frameMilliseconds.size());
    std::printf("%-24s %8.0f %8.1f %8.1f %8.1f %12.0f %12.0f\n", name, frames / figures.seconds,
                percentile(figures.frameMilliseconds, 0.5), percentile(figures.frameMilliseconds, 0.99),
                percentile(figures.frameMilliseconds, 1.0), figures.cpu.process / figures.seconds,
                figures.cpu.guiThread / figures.seconds);
    std::fflush(stdout);
}

bool measureMinimal(QQmlEngine &engine)
{
    QObject *root = nullptr;
    auto window = showScene(engine, QStringLiteral("MinimalMotionScene.qml"), {}, root);
    if (!window)
        return false;
    printFigures("minimal animated window", measureFrames(*window));
    return true;
}

bool measureLetterRain(QQmlEngine &engine, const QString &folder)
{
    QByteArray ledgerKey(32, Qt::Uninitialized);
    // Eight 32-bit words fill exactly the 32 bytes; a change to the key's size must change this
    // count too.
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32 *>(ledgerKey.data()), 8);
    std::shared_ptr<TrainingStore> store =
        std::make_shared<TrainingStore>(folder + QStringLiteral("/training.sqlite"), ledgerKey, false, std::nullopt);
    Trainer trainer([store] { return store; }, [] { return true; });
    trainer.openStore();
    // Trainer and session are declared before the window, so they are destroyed after the scene
    // that holds pointers to them.
    LetterRainSession session;
    session.setDifficulty(ComputerDifficulty::medium);

    QObject *root = nullptr;
    auto window = showScene(engine, QStringLiteral("LetterRainScene.qml"),
                            {{QStringLiteral("trainer"), QVariant::fromValue<QObject *>(&trainer)},
                             {QStringLiteral("session"), QVariant::fromValue<QObject *>(&session)}},
                            root);
    if (!window)
        return false;
    auto *page = root->property("model").value<LetterRainPageModel *>();
    if (!page) {
        std::fprintf(stderr, "letter rain: no page model\n");
        return false;
    }
    const bool software = window->rendererInterface()->graphicsApi() == QSGRendererInterface::Software;
    std::printf("(scene graph: %s)\n", software ? "software" : "graphics API");
    // Started only after the settling time, so the round does not spend it unplayed.
    page->start();
    // The child: hits every letter that has fallen half way, so the round lasts and bursts play.
    QTimer hitter;
    QObject::connect(&hitter, &QTimer::timeout, [&] {
        const auto &round = session.round();
        if (!round)
            return;
        for (const LetterRainRound::Drop &drop : round->drops) {
            if (round->progress(drop) > 0.5) {
                page->pressLetter(QString(drop.letter), false);
                // One letter per tick, so at most about 20 a second; leaving here also avoids
                // walking on through drops the press may have changed.
                return;
            }
        }
    });
    hitter.start(50);
    const FrameFigures figures = measureFrames(*window);
    hitter.stop();
    printFigures("letter rain, playing", figures);
    std::printf("(round: %d hits, %d lives left, phase %s)\n", session.hits(), session.lives(),
                qPrintable(session.phaseName()));
    // A round that ended early fails the run, because part of its frames would not show play.
    return session.phaseName() == QStringLiteral("playing");
}

} // namespace

int main(int argc, char *argv[])
{
    // Declared first so that the folder is removed last, after the database inside it is closed.
    QTemporaryDir home;
    keepRunDataIn(home);

    QGuiApplication app(argc, argv);
    SceneGraphBackend::apply();
    CpuTimes::rememberGuiThread();
    QQmlEngine engine;
    engine.addImportPath(QStringLiteral("qrc:/qt/qml"));

    std::printf("%d s per window, window %dx%d; 60 frames per second = 16.7 ms per frame\n", secondsMeasured,
                windowSize.width(), windowSize.height());
    std::printf("%-24s %8s %8s %8s %8s %12s %12s\n", "", "fps", "p50 ms", "p99 ms", "max ms", "CPU ms/s", "GUI ms/s");
    const bool measured = measureMinimal(engine) && measureLetterRain(engine, home.path());
    return measured ? 0 : 1;
}
