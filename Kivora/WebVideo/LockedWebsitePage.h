#pragma once

#include "KivoraCore/Wallet/VideoEntry.h"
#include "KivoraCore/WebVideo/ScriptRelay.h"

#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QUrl>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace kivora {

class WebVideoPlaybackProbe;
class WebsitePlayback;

/// The decisions behind the locked web view of an allowed video web site
/// (LockedWebsiteView.qml): the child stays on the pages of the entry. Links and redirects
/// out of the entry, other applications' links (tel:, mailto:, app links), downloads and
/// attachments are refused with a notice; new windows open in place; a page address out of
/// the entry stops viewing; a load that fails or takes longer than 60 s pauses it; a
/// crashed page stops it. The page's scripts report the playing video to the watch probe
/// and its position to the position keeper. The view forwards the web engine's events to
/// the invokable operations and carries out what the signals ask. Main thread.
class LockedWebsitePage : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the reward player")

    Q_PROPERTY(QString storageName READ storageName CONSTANT)
    Q_PROPERTY(QString userAgentSuffix READ userAgentSuffix CONSTANT)
    Q_PROPERTY(QVariantList userScripts READ userScripts CONSTANT)
    Q_PROPERTY(QString title READ title NOTIFY titleChanged)
    Q_PROPERTY(bool loading READ loading NOTIFY loadingStateChanged)

public:
    /// What the page tells the reward player, which owns it.
    struct Owner {
        /// Whether this page is the one shown and counted now (not resting, kept or replaced).
        std::function<bool()> isShown = [] { return false; };
        /// Whether this page is kept suspended while viewing rests.
        std::function<bool()> isKept = [] { return false; };
        /// A notice for the child; viewing goes on.
        std::function<void(const QString &)> notice = [](const QString &) {};
        /// Viewing pauses with the message and the page is discarded.
        std::function<void(const QString &)> pause = [](const QString &) {};
        /// Viewing stops with the message, the watched time settled first.
        std::function<void(const QString &)> stop = [](const QString &) {};
    };

    /// A page of `entry` starting at `startPage`, with the child's own site data in the
    /// store named `storageName`. The probe and the position keeper are the page's for
    /// its life; the probe is not owned.
    LockedWebsitePage(VideoEntry entry, QUrl startPage, QString storageName, WebVideoPlaybackProbe *watchProbe,
                      std::unique_ptr<WebsitePlayback> playback, QObject *parent = nullptr);
    ~LockedWebsitePage() override;

    Owner owner;

    const VideoEntry &entry() const { return m_entry; }
    QString storageName() const { return m_storageName; }
    /// Added to the engine's user agent for the one site that wants a browser it knows.
    QString userAgentSuffix() const;
    QVariantList userScripts() const { return m_userScripts; }
    QString title() const { return m_title; }
    bool loading() const { return m_loading; }
    /// The address the view shows now (empty before it reports one).
    QUrl address() const { return m_address; }
    WebsitePlayback *playback() const { return m_playback.get(); }
    bool stopped() const { return m_stopped; }

    /// Whether `address` lies inside the entry.
    bool inScope(const QUrl &address) const { return m_entry.isAcceptableURL(address); }

    /// Pauses or resumes the page's media.
    void setSuspended(bool suspended);
    /// Ends the page for good: media muted, the page emptied, every later event ignored.
    void stop();

    // What the web view reports.
    /// The view is made: it loads the start page.
    Q_INVOKABLE void attachView(QObject *web);
    /// A navigation of the main frame or a sub-frame; false cancels it. `type` is the web
    /// engine's navigation type.
    Q_INVOKABLE bool decideNavigation(const QUrl &address, int type, bool mainFrame);
    /// The page asked for a new window showing `address`.
    Q_INVOKABLE void newWindowRequested(const QUrl &address);
    /// A download (asked for, or a response the view cannot show) was cancelled by the view.
    Q_INVOKABLE void downloadRefused(const QUrl &address);
    /// A load of the main frame started, finished or failed (the web engine's load status,
    /// error domain and code); `title` is the document title then.
    Q_INVOKABLE void loadingChanged(int status, const QUrl &address, int errorDomain, int errorCode,
                                    const QString &title);
    Q_INVOKABLE void addressChanged(const QUrl &address);
    Q_INVOKABLE void contentProcessEnded();
    /// A console line of any frame: the program scripts' messages arrive this way.
    Q_INVOKABLE void consoleMessage(const QString &line);

    /// How long a page may take to load before viewing pauses.
    static constexpr std::chrono::seconds loadTimeLimit{60};

signals:
    void titleChanged();
    void loadingStateChanged();
    /// The view is to load `address`.
    void loadRequested(const QUrl &address);
    /// The view is to stop loading.
    void stopLoadingRequested();
    /// The view is to run `source` in the main frame in script world `world`.
    void scriptRequested(const QString &source, int world);
    /// The view is to stop loading and show an empty document.
    void clearRequested();
    /// The view is to mute (true) or unmute its media.
    void mediaSuspensionRequested(bool suspended);

private:
    void refuseLink(bool mainFrame);
    void checkAddress();
    void setLoading(bool loading);
    QVariantList buildUserScripts() const;

    const VideoEntry m_entry;
    const QUrl m_startPage;
    const QString m_storageName;
    WebVideoPlaybackProbe *m_watchProbe;
    std::unique_ptr<WebsitePlayback> m_playback;
    ScriptRelay m_relay;
    QVariantList m_userScripts;
    QPointer<QObject> m_web;
    QUrl m_address;
    QString m_title;
    bool m_loading = false;
    bool m_stopped = false;
    QTimer m_loadDeadline;
};

} // namespace kivora
