/*
 * Sets up a benchmark's surroundings and sums up its timings: XDG folders inside a temporary
 * folder, a QML scene placed in a window the caller owns, and a nearest-rank percentile.
 */
#include "bench/Practice/SceneWindow.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace kivora::bench {

void keepRunDataIn(const QTemporaryDir &home)
{
    for (const char *variable : {"XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME"})
        qputenv(variable, home.path().toLocal8Bit() + '/' + variable);
    qputenv("XDG_RUNTIME_DIR", home.path().toLocal8Bit());
}

std::unique_ptr<QQuickWindow> sceneWindow(QQmlEngine &engine, const QString &file, const QVariantMap &properties,
                                          QSize size, QObject *&root)
{
    QQmlComponent component(&engine, QUrl(QStringLiteral("qrc:/bench/") + file));
    root = component.isReady() ? component.createWithInitialProperties(properties) : nullptr;
    auto *item = qobject_cast<QQuickItem *>(root);
    if (!item) {
        std::fprintf(stderr, "%s: %s\n", qPrintable(file), qPrintable(component.errorString()));
        return nullptr;
    }
    auto window = std::make_unique<QQuickWindow>();
    window->resize(size);
    // The QObject parent makes the window delete the scene, so `root` is valid only while the
    // window lives; the parent item is what gets it drawn.
    item->setParent(window.get());
    item->setParentItem(window->contentItem());
    item->setSize(size);
    return window;
}

double percentile(std::vector<double> values, double fraction)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    // Ranks count from 1: 0.5 of 4 values gives rank 2, index 1. The clamp turns rank 0, from a
    // fraction of 0, into the smallest value.
    const auto rank = std::size_t(std::ceil(fraction * double(values.size())));
    return values[std::clamp<std::size_t>(rank, 1, values.size()) - 1];
}

} // namespace kivora::bench
