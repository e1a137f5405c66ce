#pragma once

#include <QObject>
#include <QString>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

namespace kivora {

/// The decisions of one map web view: which navigations it may carry out, where a page's
/// request for a new window goes, and which load failures end the view with a message.
/// The web view (MapBrowser.qml) asks it from its navigation, new-window and loading
/// signals. The map site (MapAddress::current) is read when the coordinator is made, so
/// every new web view starts at the map site's root page. GUI thread only.
class MapBrowserCoordinator : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QUrl mapAddress READ mapAddress CONSTANT)
    Q_PROPERTY(int loadTimeout READ loadTimeout CONSTANT)

public:
    /// How the web view classes a failed load; the values are those of the web engine's
    /// loading information (`QWebEngineLoadingInfo::ErrorDomain`).
    enum class ErrorDomain {
        NoErrorDomain,
        InternalErrorDomain,
        ConnectionErrorDomain,
        CertificateErrorDomain,
        HttpErrorDomain,
        FtpErrorDomain,
        DnsErrorDomain,
        HttpStatusCodeDomain,
    };
    Q_ENUM(ErrorDomain)

    /// The engine's code of a load that was cancelled (replaced by a newer one or refused).
    static constexpr int cancelledErrorCode = -3;
    /// Shown when the web content process ends.
    static constexpr const char *processEndedText = "地图页面已关闭，请重新加载。";
    /// Shown when a page load stays without progress for `loadTimeout` milliseconds.
    static constexpr const char *timedOutText = "请求超时。";

    explicit MapBrowserCoordinator(QObject *parent = nullptr);
    /// A coordinator for a given map address (tests, and views made with another site).
    explicit MapBrowserCoordinator(const QUrl &mapAddress, QObject *parent = nullptr);

    QUrl mapAddress() const { return m_mapAddress; }
    /// Sixty seconds without progress, in milliseconds.
    int loadTimeout() const { return 60'000; }

    /// A navigation of the main frame is allowed only to the map site over HTTPS; a frame
    /// inside the page may load from anywhere.
    Q_INVOKABLE bool allowsNavigation(const QUrl &address, bool mainFrame) const;
    /// A page's request for a new window: true when the same web view should load the
    /// address instead; no second window is ever opened.
    Q_INVOKABLE bool loadsNewWindowInPlace(const QUrl &address) const;

    /// A main-frame load failed: a cancelled load is ignored, an HTTP error status is a page
    /// the view shows like any other, and any other failure emits `failure` with its text.
    /// The engine's own name of the error goes to the log, not to the child.
    Q_INVOKABLE void loadFailed(kivora::MapBrowserCoordinator::ErrorDomain domain, int code,
                                const QString &engineText);
    /// The web content process ended (crashed, was killed or ran out of memory).
    Q_INVOKABLE void contentProcessEnded();
    /// The current load made no progress for `loadTimeout`.
    Q_INVOKABLE void loadTimedOut();

    /// The text shown for a failed load: a Chinese sentence for the kind of failure.
    static QString failureText(ErrorDomain domain, int code);

signals:
    /// The web view cannot go on; `text` is shown on the page's error card.
    void failure(const QString &text);

private:
    QUrl m_mapAddress;
};

} // namespace kivora
