#pragma once

#include <QCoroTask>
#include <QJsonObject>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QWindow>

#include <chrono>
#include <functional>
#include <optional>

namespace kivora {

class AppUpdates;
class ChildSession;
class DeviceHealth;
class FamilyLink;
class JunqiHosts;
class LearningLock;
class MacAdmin;
class MacChat;
class MacMigration;
class MacPairing;
class PINChallengeHost;
class RewardPlayer;
class StatusItem;
class SystemEvents;

/// The program's delegate: the status item and its menu, the launch sequence, the refresh
/// loop with the family's cloud state, silent pushes, the training window's bookkeeping,
/// and the quit guard: while a parent PIN exists the program quits only after a parent has
/// been verified. Every entry point runs on the GUI thread.
class AppDelegate : public QObject {
    Q_OBJECT

public:
    enum class TerminateReply { terminateNow, terminateCancel };
    /// Where a silent push went.
    enum class PushRoute { ignored, chat, boardInputs, pairing };

    static inline const QString chatSubscriptionID = QStringLiteral("kivora-chat-child-messages");
    static inline const QString boardInputsSubscriptionID = QStringLiteral("kivora-junqi-inputs");
    static inline const QString quitTitle = QStringLiteral("退出 Kivora");
    static inline const QString maintenanceQuitPrompt = QStringLiteral("输入家长 PIN，下次打开时可继续迁移。");
    static inline const QString windowClosedReason = QStringLiteral("学习窗口已关闭");
    static inline const QString exitReason = QStringLiteral("应用退出");
    static constexpr std::chrono::milliseconds refreshPeriod{15000};

    /// The services the delegate drives; `standard()` gives the program's shared ones.
    struct Services {
        ChildSession *session;
        MacMigration *migration;
        MacPairing *pairing;
        MacChat *chat;
        JunqiHosts *junqi;
        RewardPlayer *player;
        LearningLock *lock;
        MacAdmin *admin;
        PINChallengeHost *challenge;
        AppUpdates *updates;
        DeviceHealth *health;
        FamilyLink *familyLink;

        static Services standard();
    };

    explicit AppDelegate(Services services, QObject *parent = nullptr);
    ~AppDelegate() override;

    /// Opens the training window; set by the application object.
    void setOpenTrainingWindow(std::function<void()> open) { m_openTrainingWindow = std::move(open); }
    /// Opens the settings window; set by the application object.
    void setOpenSettingsWindow(std::function<void()> open) { m_openSettingsWindow = std::move(open); }
    /// Ends the process once the exit steps ran (QCoreApplication::exit(0) unless set).
    void setExit(std::function<void()> exit) { m_exit = std::move(exit); }
    void setRefreshPeriod(std::chrono::milliseconds period) { m_refreshPeriod = period; }

    // The launch and the end.
    void applicationDidFinishLaunching();
    TerminateReply applicationShouldTerminate();
    void applicationWillTerminate();
    /// Asks the program to quit: through the quit guard, then the exit steps and the end.
    void terminate();
    /// The system ends the program (the machine shuts down, the login session closes, the
    /// session manager ends the session): the reward player's final settle and the exit
    /// steps of a quit, a normal exit, without asking for the parent PIN.
    void endWithTheSystem();
    /// SIGTERM: the system's end when logind says the machine shuts down or the session
    /// closes; otherwise the same steps, but the exit is not recorded as normal, so the
    /// next start tells the parents of the forced end.
    void terminationRequested();

    // The cloud.
    /// Routes a silent push by its subscription id (none for a push without one).
    PushRoute routePush(const std::optional<QString> &subscriptionID);
    /// Brings the training window forward, then accepts the family share.
    void acceptShare(const QJsonObject &metadata);

    // The training window.
    void attachTrainingWindow(QWindow *window);
    void trainingWindowWillClose(QWindow *window);
    void showTrainingWindow();
    /// The training window when a click on the status item should hide it: the program is
    /// active and the window is visible, not minimised and active.
    QWindow *hideableTrainingWindow() const;
    void confirmQuit(QWindow *window);

    // The status item and its menu.
    void statusItemClicked();
    void statusItemContextClicked();
    void showFromMenu();
    void settingsFromMenu();
    void quitFromMenu();

    // System notifications.
    void localClockChanged();
    void refreshOnReturn();
    void accountChanged();

    /// Brings `window` forward on the current desktop: shown, restored, raised, activated.
    static void presentWindow(QWindow *window);

    StatusItem *statusItem() const { return m_statusItem; }
    QWindow *trainingWindow() const { return m_trainingWindow; }
    bool waitingForTrainingWindow() const { return m_waitingForTrainingWindow; }
    bool quitAwaitingWindow() const { return m_quitAwaitingWindow; }
    bool confirmingQuit() const { return m_confirmingQuit; }
    bool quitApproved() const { return m_quitApproved; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    /// Wires the pairing to the areas it serves and tells: the reward player, the PIN
    /// challenge, the parent access, the migration, the family chat and the family link.
    void connectPairing();
    /// The child's pages learn the sync state, unread messages and pass ends of the family
    /// link from the pairing and the chat, and ask the pairing for its sheet through it.
    void feedFamilyLink();
    void installStatusItem();
    void observeSystemEvents();
    void setApplicationIcon();
    bool maintenance() const;
    void closeLibraryTabsUnlessMaintenance();
    /// The exit steps; `normalExit` false leaves the run recorded as running.
    void runExitSteps(bool normalExit);
    /// Ends the program at once, past the quit guard.
    void endWithoutVerification(bool normalExit);
    void exitProcess();
    void startQuitVerification();
    void confirmQuitInMaintenance(QWindow *window);
    QCoro::Task<> verifyQuit(QPointer<QWindow> window);
    QCoro::Task<> refreshLoop();
    void observeClose(QWindow *window);
    void stopObservingClose(QWindow *window);
    /// Runs `action` from the event loop, once the current event (a menu) is done.
    void defer(std::function<void()> action);

    Services m_services;
    std::function<void()> m_openTrainingWindow;
    std::function<void()> m_openSettingsWindow;
    std::function<void()> m_exit;
    StatusItem *m_statusItem = nullptr;
    SystemEvents *m_systemEvents = nullptr;
    QPointer<QWindow> m_trainingWindow;
    bool m_waitingForTrainingWindow = false;
    bool m_quitAwaitingWindow = false;
    bool m_confirmingQuit = false;
    bool m_quitApproved = false;
    bool m_terminated = false;
    bool m_askingWhetherSystemEnds = false;
    std::chrono::milliseconds m_refreshPeriod = refreshPeriod;
};

} // namespace kivora
