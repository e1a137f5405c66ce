/*
 * Turns board addresses into files compiled into the program and streams them to the web engine.
 * registerScheme declares the scheme, install then puts one handler into a profile, and
 * requestStarted answers its requests with the help of resourceOf, where an empty path means "not
 * served". The extension table serves both as the filter and as the source of the content type.
 */
#include "Kivora/BoardTable/BoardScheme.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QQuickWebEngineProfile>
#include <QWebEngineUrlRequestJob>
#include <QWebEngineUrlScheme>

namespace kivora {

namespace {

const QByteArray boardHost = QByteArrayLiteral("board");

/// The content type of each extension a board page may use.
QByteArray boardContentType(const QString &suffix)
{
    static const QHash<QString, QByteArray> types{
        {"html", "text/html;charset=utf-8"}, {"js", "text/javascript;charset=utf-8"},
        {"css", "text/css;charset=utf-8"},   {"wav", "audio/wav"},
        {"jpg", "image/jpeg"},               {"png", "image/png"},
        {"webp", "image/webp"},              {"svg", "image/svg+xml"},
        {"ico", "image/x-icon"},
    };
    // An extension not listed gives an empty value, which resourceOf takes as a refusal. The
    // lookup is case-sensitive: "png" is found, "PNG" is not.
    return types.value(suffix);
}

} // namespace

void BoardScheme::registerScheme()
{
    QWebEngineUrlScheme scheme(name);
    scheme.setSyntax(QWebEngineUrlScheme::Syntax::Host);
    scheme.setFlags(QWebEngineUrlScheme::SecureScheme);
    QWebEngineUrlScheme::registerScheme(scheme);
}

void BoardScheme::install(QObject *profile)
{
    auto *webProfile = qobject_cast<QQuickWebEngineProfile *>(profile);
    if (!webProfile || webProfile->urlSchemeHandler(name))
        return;
    // Installing a handler does not hand over its ownership; as a child of the profile it is
    // destroyed along with it.
    webProfile->installUrlSchemeHandler(name, new BoardScheme(webProfile));
}

QUrl BoardScheme::pageAddress(BoardGameKind kind)
{
    QUrl address;
    address.setScheme(QString::fromLatin1(name));
    address.setHost(QString::fromLatin1(boardHost));
    address.setPath(QLatin1Char('/') + kind.pageFile());
    return address;
}

QUrl BoardScheme::soundAddress(const QString &sound)
{
    return QUrl(QStringLiteral("qrc:/Web/sounds/") + sound + QStringLiteral(".wav"));
}

QString BoardScheme::resourceOf(const QUrl &address)
{
    if (address.scheme() != QLatin1String(name) || address.host() != QLatin1String(boardHost))
        return {};
    // "/img/../a.png" becomes "/a.png" and is served from ":/Web/a.png". Any ".." left after that
    // is refused, even inside a file name such as "/a..b.js".
    const QString path = QUrl(address.path()).adjusted(QUrl::NormalizePathSegments).path();
    if (!path.startsWith(QLatin1Char('/')) || path.contains(QStringLiteral("..")))
        return {};
    // Comes before the general rule because this script lies in Qt's own resources, outside
    // ":/Web".
    if (path == QStringLiteral("/qwebchannel.js"))
        return QStringLiteral(":/qtwebchannel/qwebchannel.js");
    if (boardContentType(QFileInfo(path).suffix()).isEmpty())
        return {};
    return QStringLiteral(":/Web") + path;
}

void BoardScheme::requestStarted(QWebEngineUrlRequestJob *job)
{
    const QString resource = resourceOf(job->requestUrl());
    if (job->requestMethod() != QByteArrayLiteral("GET") || resource.isEmpty()) {
        job->fail(QWebEngineUrlRequestJob::UrlNotFound);
        return;
    }
    // The engine reads the file after this method has returned, so the file belongs to the job and
    // lives as long as it does, also when opening fails.
    auto *file = new QFile(resource, job);
    if (!file->open(QIODevice::ReadOnly)) {
        job->fail(QWebEngineUrlRequestJob::UrlNotFound);
        return;
    }
    job->reply(boardContentType(QFileInfo(resource).suffix()), file);
}

} // namespace kivora
