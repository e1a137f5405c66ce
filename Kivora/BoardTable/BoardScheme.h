#pragma once

#include "KivoraCore/BoardTables/BoardGameKind.h"

#include <QObject>
#include <QUrl>
#include <QWebEngineUrlSchemeHandler>

namespace kivora {

/// Serves the board pages to the web boards under the scheme "kivora-board": the files of
/// the "Web" folder compiled into the program (pages, scripts, styles, sounds, pictures of
/// the extensions a board page may use) and the web channel's page script. Anything else
/// is not found. GUI thread.
class BoardScheme : public QWebEngineUrlSchemeHandler {
    Q_OBJECT

public:
    static constexpr const char *name = "kivora-board";

    /// Declares the scheme to the web engine; call once before the application object exists.
    static void registerScheme();
    /// Serves the scheme in `profile` (a web view's QQuickWebEngineProfile), once per profile.
    static void install(QObject *profile);

    /// "kivora-board://board/<page file>".
    static QUrl pageAddress(BoardGameKind kind);
    /// The address of a sound cue's file under the same scheme's resources ("qrc:" form,
    /// for the program's own player).
    static QUrl soundAddress(const QString &name);
    /// The resource path serving `address`, or empty when the scheme does not serve it.
    static QString resourceOf(const QUrl &address);

    using QWebEngineUrlSchemeHandler::QWebEngineUrlSchemeHandler;
    void requestStarted(QWebEngineUrlRequestJob *job) override;
};

} // namespace kivora
