// Key-to-frame latency and CPU per key of a practice round (the practice page with its
// keyboard guide over a real round of a real model and training database), beside two
// minimal windows measured the same way in the same run: one that only shows the key, and
// one that also plays a motion as long as the guide's stroke. A last round with the guide
// still (as under reduce motion) measures what the rest of the page costs a key. Keys are
// real X key presses (XTest) that reach the window through the X server, as a child's do.
// Run under Xvfb.
//
// The practice round and its anchor, the minimal window with the motion, are measured in
// three pairs, one after the other, and the window thread's CPU per key is compared pair by
// pair: over the minutes of a run the machine's speed drifts by more than the goal's margin,
// and a pair's two runs see nearly the same machine. The median pair is the figure.

#include "bench/Practice/KeyToFrameScenes.h"

#include <QDir>
#include <QtQml/qqmlextensionplugin.h>

#include <algorithm>
#include <cstdio>
#include <vector>

Q_IMPORT_QML_PLUGIN(Kivora_DesignSystemPlugin)
Q_IMPORT_QML_PLUGIN(Kivora_TypingPlugin)
Q_IMPORT_QML_PLUGIN(Kivora_PracticePlugin)

using namespace kivora;
using namespace kivora::bench;

namespace {

constexpr int pairs = 3;
constexpr double goal = 1.5;

// The practice round's window-thread CPU per key over its anchor's, for each pair in turn;
// empty when a run failed. Each pair's round starts from the first lesson in a database of
// its own.
std::vector<double> measurePairs(QQmlEngine &engine, test::XKeyInjector &keyboard, const QString &folder)
{
    std::vector<double> ratios;
    for (int pair = 1; pair <= pairs; ++pair) {
        const QString pairFolder = folder + QStringLiteral("/pair-") + QString::number(pair);
        QDir().mkpath(pairFolder);
        const MeasuredRun anchor = measureMinimalWindow(engine, keyboard, true);
        const MeasuredRun round = anchor ? measurePracticeRound(engine, keyboard, pairFolder) : std::nullopt;
        if (!round)
            return {};
        ratios.push_back(round->total.guiThread / anchor->total.guiThread);
    }
    return ratios;
}

void printPairs(std::vector<double> ratios)
{
    std::printf("practice round / minimal + motion, GUI CPU per key, pair by pair:");
    for (double ratio : ratios)
        std::printf(" %.2f x", ratio);
    std::sort(ratios.begin(), ratios.end());
    const double median = ratios[ratios.size() / 2];
    std::printf("; median %.2f x (goal <= %.1f x)\n", median, goal);
}

} // namespace

int main(int argc, char *argv[])
{
    return runKeyToFrameBench(argc, argv, [](QQmlEngine &engine, test::XKeyInjector &keyboard, const QString &folder) {
        if (!measureMinimalWindow(engine, keyboard, false))
            return false;
        const std::vector<double> ratios = measurePairs(engine, keyboard, folder);
        if (ratios.empty() || !measurePracticeRound(engine, keyboard, folder, false))
            return false;
        printPairs(ratios);
        return true;
    });
}
