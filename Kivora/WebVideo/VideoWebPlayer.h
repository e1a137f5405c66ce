#pragma once

#include "KivoraCore/Video/LibraryWebPage.h"
#include "KivoraCore/Video/VideoBookmark.h"
#include "KivoraCore/WebVideo/ScriptRelay.h"

#include <QObject>
#include <QHash>
#include <QSet>
#include <QVariant>
#include <QTimer>
#include <QUrl>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <qcorotask.h>

#include <functional>
#include <optional>

namespace kivora {

class WebVideoPlaybackProbe;

/// Plays one library video whose source is a web page in a locked-down web view
/// (LibraryWebView.qml). The page may only show the address the parent entered and the
/// sub-frame addresses recorded with it; other pages, redirects, downloads, new windows,
/// file choosers, camera and microphone, the context menu, drag and drop and history
/// tricks are refused. The player reports its load state, the page title, a notice for the
/// user and, from its observer script, the position, duration and media address; it stops
/// itself with a message on every kind of failure and tears everything down when stopped.
///
/// The view forwards the web engine's events to the invokable operations below and carries
/// out what the player's signals ask. Main thread.
class VideoWebPlayer : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the video's owner")

    Q_PROPERTY(QUrl pageAddress READ pageAddress CONSTANT)
    Q_PROPERTY(bool preview READ preview CONSTANT)
    Q_PROPERTY(bool probe READ probe CONSTANT)
    Q_PROPERTY(bool childPlayback READ childPlayback CONSTANT)
    Q_PROPERTY(bool fullScreenAllowed READ fullScreenAllowed CONSTANT)
    Q_PROPERTY(QVariantList userScripts READ userScripts CONSTANT)
    Q_PROPERTY(bool ready READ ready NOTIFY readyChanged)
    Q_PROPERTY(QString title READ title NOTIFY titleChanged)
    Q_PROPERTY(QString notice READ notice NOTIFY noticeChanged)
    Q_PROPERTY(bool presentationReady READ presentationReady NOTIFY presentationReadyChanged)
    Q_PROPERTY(double loadProgress READ loadProgress NOTIFY loadProgressChanged)
    Q_PROPERTY(bool stopped READ stopped NOTIFY stoppedChanged)
    Q_PROPERTY(bool suspended READ suspended NOTIFY suspendedChanged)
    Q_PROPERTY(double duration READ durationOrZero NOTIFY durationChanged)
    Q_PROPERTY(double position READ positionOrZero NOTIFY progressChanged)

public:
    struct Options {
        bool preview = false;
        bool probe = false;
        /// Installed into the page as well; the player does not own it.
        WebVideoPlaybackProbe *watchProbe = nullptr;
        bool countsHiddenVideos = false;
        /// Seconds at which playback should begin; 0 from the beginning.
        double start = 0;
        /// Whether the learning lock was on when the player was made: element fullscreen
        /// stays off then.
        bool learningLockActive = false;
    };

    VideoWebPlayer(LibraryWebPage page, const Options &options, QObject *parent = nullptr);
    ~VideoWebPlayer() override;

    const LibraryWebPage &page() const { return m_page; }
    QUrl pageAddress() const { return m_page.url; }
    bool preview() const { return m_preview; }
    bool probe() const { return m_probe; }
    bool childPlayback() const { return m_childPlayback; }
    bool fullScreenAllowed() const { return m_fullScreenAllowed; }
    QVariantList userScripts() const { return m_userScripts; }
    bool ready() const { return m_ready; }
    QString title() const { return m_title; }
    QString notice() const { return m_notice; }
    bool presentationReady() const { return m_presentationReady; }
    double loadProgress() const { return m_loadProgress; }
    bool stopped() const { return m_stopped; }
    bool suspended() const { return m_suspended; }
    const QSet<QUrl> &frames() const { return m_frames; }
    std::optional<double> duration() const { return m_duration; }
    std::optional<VideoBookmark> progress() const { return m_progress; }
    bool hasFinishedFrame() const { return !m_finishedFrame.isEmpty(); }
    double durationOrZero() const { return m_duration.value_or(0); }
    double positionOrZero() const { return m_progress ? m_progress->seconds : 0; }

    /// Called once with the message when the player fails.
    std::function<void(const QString &)> onFailure;
    /// Called at playback checkpoints (pause, end, seek end).
    std::function<void()> onProgressEvent;
    /// Called with the direct media address the page plays and its duration.
    std::function<void(const QUrl &, double)> onPlaybackSource;

    /// Ends the player for good: media suspended, the page emptied, every later event ignored.
    Q_INVOKABLE void stop();
    /// Suspends or resumes the page's media.
    Q_INVOKABLE void setSuspended(bool suspended);
    /// Restarts the video that has ended.
    Q_INVOKABLE void replay();
    /// The owner declares the page presentable once it is ready.
    Q_INVOKABLE void markPresentationReady();
    /// Stops the player with `message` as its notice.
    void fail(const QString &message);
    /// Whether `address` is one of the allowed sub-frame addresses.
    bool allowsFrame(const QUrl &address) const;

    // What the web view reports.
    /// A navigation of the main frame or a sub-frame; false cancels it. `type` is the web
    /// engine's navigation type.
    Q_INVOKABLE bool decideNavigation(const QUrl &address, int type, bool mainFrame);
    /// A load of the main frame started, finished or failed (the web engine's load status,
    /// error domain and code); `title` is the document title then.
    Q_INVOKABLE void loadingChanged(int status, const QUrl &address, int errorDomain, int errorCode,
                                    const QString &errorString, const QString &title);
    /// The web view's address changed.
    Q_INVOKABLE void addressChanged(const QUrl &address);
    /// A download was asked for (and refused by the view).
    Q_INVOKABLE void downloadRefused(const QUrl &address);
    Q_INVOKABLE void contentProcessEnded();
    Q_INVOKABLE void setLoadProgress(double progress);
    /// A console line of any frame: the program scripts' messages arrive this way.
    Q_INVOKABLE void consoleMessage(const QString &line);
    /// The program scripts' messages as the relay delivers them; `web` is the view that
    /// posted, which must be this player's own.
    void receive(const RelayedMessage &message, const QObject *web);
    /// The web view this player drives, set by the view when it is made.
    Q_INVOKABLE void attachView(QObject *web);
    QObject *view() const { return m_web; }
    /// The address the view shows now (empty before the view reports one).
    QUrl viewAddress() const { return m_viewAddress; }

    /// Runs `source` in the main frame in script world `world` and gives its result; an
    /// invalid value when it throws or the player stops first.
    QCoro::Task<QVariant> evaluate(QString source, int world);
    /// The view hands back the result of the evaluation `token`.
    Q_INVOKABLE void evaluationFinished(int token, const QVariant &result);

signals:
    void readyChanged();
    void titleChanged();
    void noticeChanged();
    void presentationReadyChanged();
    void loadProgressChanged();
    void stoppedChanged();
    void suspendedChanged();
    void durationChanged();
    void progressChanged();
    void finishedFrameChanged();
    void framesChanged();
    /// The view is to load `address`.
    void loadRequested(const QUrl &address);
    /// The view is to run `source` in the main frame in script world `world`.
    void scriptRequested(const QString &source, int world);
    /// The view is to stop loading and show an empty document.
    void clearRequested();
    /// The view is to mute (true) or unmute its media.
    void mediaSuspensionRequested(bool suspended);
    /// The view is to leave element fullscreen.
    void fullScreenExitRequested();
    /// The view is to run `source` in the main frame in `world` and hand the result back
    /// with `token`.
    void evaluationRequested(const QString &source, int world, int token);
    /// The result of the evaluation `token` is there.
    void evaluated(int token);

private:
    void armLoadDeadline();
    void setNotice(const QString &notice);
    void setReady(bool ready);
    void setPresentationReady();
    void handleLibraryVideo(const RelayedMessage &message);
    bool handleProgress(const QJsonObject &body, const RelayedMessage &message);
    void answer(const RelayedMessage &message, const std::optional<QJsonValue> &reply);
    bool mainFrameAddressIsPage(const QUrl &address) const;
    QVariantList buildUserScripts(const Options &options) const;

    const LibraryWebPage m_page;
    const bool m_preview;
    const bool m_probe;
    const bool m_childPlayback;
    const bool m_fullScreenAllowed;
    ScriptRelay m_relay;
    WebVideoPlaybackProbe *m_watchProbe;
    QVariantList m_userScripts;
    QObject *m_web = nullptr;
    bool m_ready = false;
    QString m_title;
    QString m_notice;
    QSet<QUrl> m_frames;
    std::optional<double> m_duration;
    std::optional<VideoBookmark> m_progress;
    bool m_presentationReady = false;
    double m_loadProgress = 0;
    QTimer m_loadDeadline;
    bool m_stopped = false;
    bool m_suspended = false;
    QUrl m_viewAddress;
    int m_nextEvaluation = 0;
    QHash<int, QVariant> m_evaluations;
    /// The frame whose video has ended, by the id its scripts drew.
    QString m_finishedFrame;
    /// The frame that is to restart its ended video at its next report.
    QString m_replayFrame;
};

} // namespace kivora
