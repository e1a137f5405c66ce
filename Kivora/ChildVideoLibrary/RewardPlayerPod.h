#pragma once

#include "Kivora/LibraryMedia/LibraryMovie.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace kivora {

class RewardPlayer;

/// The reward player as the child's video side reads it: the header's time and message, which
/// picture the content shows, the movie and web page of the current library tab, and the
/// controller's operations behind the buttons. Every state change of the controller is told
/// as `changed`. Made over a given player (the videos page's tabs make theirs). GUI thread.
class RewardPlayerPod : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made over a reward player by the videos page's tabs")
    Q_PROPERTY(bool resting READ resting NOTIFY changed)
    Q_PROPERTY(bool checking READ checking NOTIFY changed)
    /// A child is watching and no permission check runs: resuming is possible.
    Q_PROPERTY(bool ready READ ready NOTIFY changed)
    Q_PROPERTY(QString message READ message NOTIFY changed)
    Q_PROPERTY(bool reachedEnd READ reachedEnd NOTIFY changed)
    Q_PROPERTY(bool movieFullscreen READ movieFullscreen NOTIFY changed)
    /// The selection runs on the family's free-video budget.
    Q_PROPERTY(bool freeVideo READ freeVideo NOTIFY changed)
    /// The free-video labels have their figures (today's watched and remaining time).
    Q_PROPERTY(bool freeTimeKnown READ freeTimeKnown NOTIFY changed)
    /// Seconds of free video watched today, while known.
    Q_PROPERTY(int freeWatchedSeconds READ freeWatchedSeconds NOTIFY changed)
    /// Whole seconds left: reward time, or free-video time during a free video.
    Q_PROPERTY(int remainingSeconds READ remainingSeconds NOTIFY changed)
    /// The reward time left in minutes, any started minute counted: "12 分钟".
    Q_PROPERTY(QString minutesText READ minutesText NOTIFY changed)
    Q_PROPERTY(bool librarySelected READ librarySelected NOTIFY changed)
    /// The current library tab holds a file movie (a vault file or a cached copy).
    Q_PROPERTY(bool movieShown READ movieShown NOTIFY changed)
    /// What the content area shows.
    Q_PROPERTY(kivora::RewardPlayerPod::Content content READ shownContent NOTIFY changed)
    /// The header's button beside the message: none over a file movie (its control bar has
    /// them) or while resting with nothing to resume.
    Q_PROPERTY(kivora::RewardPlayerPod::HeaderAction headerAction READ headerAction NOTIFY changed)
    Q_PROPERTY(kivora::LibraryMovie *movie READ movie NOTIFY changed)
    /// Seconds of the movie, which bound its position slider.
    Q_PROPERTY(double movieDuration READ movieDuration NOTIFY changed)
    /// The web page the content embeds: the library tab's web player or the shown web site.
    Q_PROPERTY(QObject *webView READ webView NOTIFY changed)
    /// The cover of the selected library video as an image address, empty without one.
    Q_PROPERTY(QString coverSource READ coverSource NOTIFY changed)

public:
    /// The pictures of the content area: the current library tab's file movie or web page, an
    /// allowed web site, the placeholder without a selection, the message panel or loading.
    enum class Content { Movie, LibraryPage, Website, Placeholder, MessagePanel, Loading };
    Q_ENUM(Content)
    /// Continue (or replay, or retry) while resting; rest while watching.
    enum class HeaderAction { None, Continue, Rest };
    Q_ENUM(HeaderAction)

    explicit RewardPlayerPod(RewardPlayer &player, QObject *parent = nullptr);

    bool resting() const;
    bool checking() const;
    bool ready() const;
    QString message() const;
    bool reachedEnd() const;
    bool movieFullscreen() const;
    bool freeVideo() const;
    bool freeTimeKnown() const;
    int freeWatchedSeconds() const;
    int remainingSeconds() const;
    QString minutesText() const;
    bool librarySelected() const;
    bool movieShown() const;
    Content shownContent() const;
    /// The shown content's name with a lower-case first letter ("libraryPage"), for logs and tests.
    QString content() const;
    HeaderAction headerAction() const;
    LibraryMovie *movie() const;
    double movieDuration() const;
    QObject *webView() const;
    QString coverSource() const;

    /// Continue, replay or retry: opens the selection again.
    Q_INVOKABLE void resume();
    /// The rest and pause buttons: rests with the tab kept.
    Q_INVOKABLE void rest();
    Q_INVOKABLE void stopViewing();
    Q_INVOKABLE void toggleMovieFullscreen();
    Q_INVOKABLE void exitMovieFullscreen();

signals:
    void changed();

private:
    void follow();
    QObject *currentTabView() const;

    QPointer<RewardPlayer> m_player;
};

} // namespace kivora
