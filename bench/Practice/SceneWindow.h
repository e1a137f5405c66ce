#pragma once

#include <QSize>
#include <QString>
#include <QVariantMap>

#include <memory>
#include <vector>

class QObject;
class QQmlEngine;
class QQuickWindow;
class QTemporaryDir;

namespace kivora::bench {

/// Points the XDG data, config and cache folders of the process into `home`, so nothing of
/// a run reaches the user's own data, and its runtime folder to `home` itself (a private
/// folder of this user, as the runtime folder must be), so Qt makes none of its own in the
/// system's temporary folder.
void keepRunDataIn(const QTemporaryDir &home);

/// A window of `size`, not shown yet, filled by the scene `file` (a resource under
/// qrc:/bench/) made with `properties`; `root` receives the scene's root item. Nothing,
/// after saying why, when the scene could not be made.
std::unique_ptr<QQuickWindow> sceneWindow(QQmlEngine &engine, const QString &file, const QVariantMap &properties,
                                          QSize size, QObject *&root);

/// The value below which `fraction` of `values` lie (nearest rank); 0 for no values.
double percentile(std::vector<double> values, double fraction);

} // namespace kivora::bench
