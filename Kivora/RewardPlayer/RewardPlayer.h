#pragma once

#include "KivoraCore/Video/LibraryVideo.h"

#include <QObject>
#include <QPointer>
#include <QWindow>

#include <optional>

namespace kivora {

/// The controller of the child's video viewing and its library tabs. This build plays no
/// videos yet: nothing is ever viewed, so closing the tabs only stops what could run.
/// GUI thread.
class RewardPlayer : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool resting READ resting NOTIFY restingChanged)
    Q_PROPERTY(int remaining READ remaining NOTIFY remainingChanged)

public:
    static RewardPlayer &shared();

    explicit RewardPlayer(QObject *parent = nullptr);

    /// The window that hosts the library tabs.
    QWindow *hostWindow() const { return m_hostWindow; }
    void setHostWindow(QWindow *window) { m_hostWindow = window; }

    /// True while no viewing runs.
    bool resting() const { return m_resting; }
    /// Whole seconds of viewing time left for the running viewing.
    int remaining() const { return m_remaining; }

    /// Stops viewing, closes the player of every library tab and empties the tab list.
    void closeLibraryTabs();

    /// The library video being watched, when the selection is one; never in this build.
    virtual std::optional<LibraryVideo> selectedLibraryVideo() const { return std::nullopt; }
    /// Closes an open selection showing `message`; with `settle`, the free-video clock is
    /// settled first (its failure's sentence then replaces `message`). Does nothing without a
    /// selection, which this build never opens.
    virtual void stopWithMessage(const QString &message, bool settle);

    /// While the learning lock holds the window, library tabs keep videos out of full
    /// screen (a tab opened meanwhile starts that way too).
    void lockLibraryFullscreen(bool locked) { m_libraryFullscreenLocked = locked; }
    bool libraryFullscreenLocked() const { return m_libraryFullscreenLocked; }

signals:
    void restingChanged();
    void remainingChanged();
    /// The library tabs were closed.
    void libraryTabsClosed();

private:
    QPointer<QWindow> m_hostWindow;
    bool m_resting = true;
    int m_remaining = 0;
    bool m_libraryFullscreenLocked = false;
};

} // namespace kivora
