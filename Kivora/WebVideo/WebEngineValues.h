#pragma once

#include <QString>
#include <QVariantMap>

namespace kivora::WebEngineValues {

// The web engine's navigation types, load states and error domains, as the QML views hand
// them over.
enum Navigation { linkClicked, typed, formSubmitted, backForward, reload, other, redirect };
enum LoadStatus { loadStarted, loadStopped, loadSucceeded, loadFailed };
inline constexpr int httpStatusCodeDomain = 7;
// The engine's code of a load that was cancelled (net::ERR_ABORTED).
inline constexpr int cancelledLoad = -3;
// The engine's script injection points.
enum Injection { deferred, documentReady, documentCreation };

/// One user script as the QML views insert it into their web view.
inline QVariantMap userScript(const QString &name, const QString &source, int world, Injection injection, bool subFrames)
{
    return {{QStringLiteral("name"), name},
            {QStringLiteral("sourceCode"), source},
            {QStringLiteral("worldId"), world},
            {QStringLiteral("injectionPoint"), int(injection)},
            {QStringLiteral("runsOnSubFrames"), subFrames}};
}

} // namespace kivora::WebEngineValues
