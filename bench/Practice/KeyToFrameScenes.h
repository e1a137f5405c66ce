#pragma once

#include "bench/Practice/KeyToFrameRun.h"

#include <QString>
#include <QVariantMap>

#include <functional>
#include <memory>
#include <optional>

class QObject;
class QQmlEngine;
class QQuickWindow;

namespace kivora::test {
class XKeyInjector;
}

namespace kivora::bench {

/// Keys of each measured run, and the pace: one key every 300 ms, a quick child.
constexpr int keysPerRun = 100;
constexpr int keyPaceMilliseconds = 300;

/// The table's title lines (keys, pace, window, columns).
void printKeyToFrameHeader();
/// One row: latency p50 and p99, CPU per key (process, GUI thread), CPU to frame, frames.
void printKeyToFrameRow(const char *name, const KeyToFrameFigures &figures);

/// A window showing the scene `file` (a resource under qrc:/bench/) made with `properties`,
/// focused on the X display and given a second to settle; nothing when it could not be made
/// or never became active. `root` receives the scene's root item.
std::unique_ptr<QQuickWindow> showKeyScene(QQmlEngine &engine, const QString &file, const QVariantMap &properties,
                                           test::XKeyInjector &keyboard, QObject *&root);

/// A measured run's figures; nothing (after saying why) when the run failed.
using MeasuredRun = std::optional<KeyToFrameFigures>;

/// Runs the keys into a shown window (each key changes `watched`'s `property` once), prints
/// its row, then closes the window.
MeasuredRun measureKeyToFrame(const char *name, std::unique_ptr<QQuickWindow> window, QObject &watched, const char *property,
                       test::XKeyInjector &keyboard, const std::function<QString()> &nextKey);

/// The anchors: a window that only shows the key, or also plays a 0.83 s motion per key.
MeasuredRun measureMinimalWindow(QQmlEngine &engine, test::XKeyInjector &keyboard, bool motion);
/// A practice round of the typing course (the practice page with its keyboard guide over a
/// real model and training database in `folder`); without `guideMotion`, the guide shows
/// each key at once, as under reduce motion, whatever the desktop's setting.
MeasuredRun measurePracticeRound(QQmlEngine &engine, test::XKeyInjector &keyboard, const QString &folder,
                                 bool guideMotion = true);

/// A random key for a new training database's wallet.
QByteArray benchLedgerKey();

/// The measured scenes of one benchmark, each printing its row; false when one failed.
using KeyToFrameScenes = std::function<bool(QQmlEngine &engine, test::XKeyInjector &keyboard, const QString &folder)>;
/// A benchmark's whole run: a private data folder (`folder`), the application with the
/// program's scene graph, the X keyboard, the table's header, then `scenes`; the exit code.
int runKeyToFrameBench(int argc, char *argv[], const KeyToFrameScenes &scenes);

} // namespace kivora::bench
