#include "Kivora/App/AppDelegate.h"

#include "Kivora/App/AppLogging.h"
#include "Kivora/App/SessionGuards.h"
#include "Kivora/App/StatusItem.h"
#include "Kivora/AppShell/AppUpdates.h"
#include "KivoraCore/BoardTables/JunqiHosts.h"
#include "Kivora/Chat/MacChat.h"
#include "Kivora/Migration/MacMigration.h"
#include "Kivora/Pairing/MacPairing.h"
#include "Kivora/ParentAccess/LearningLock.h"
#include "Kivora/ParentAccess/MacAdmin.h"
#include "Kivora/ParentAccess/PINChallengeHost.h"
#include "Kivora/ParentAccess/PINRequestEndings.h"
#include "Kivora/RewardPlayer/RewardPlayer.h"
#include "KivoraCore/Diagnostics/DeviceHealth.h"
#include "KivoraCore/Foundation/KivoraError.h"
#include "KivoraCore/ParentAccess/LocalPIN.h"
#include "KivoraCore/ParentAccess/PINChallenge.h"
#include "KivoraCore/Session/ChildSession.h"
#include "KivoraCore/Session/FamilyLink.h"
#include "KivoraCore/Training/TrainingStore.h"
#include "KivoraPlatform/SystemEvents/SystemEvents.h"

#include <QCoreApplication>
#include <QCoroFuture>
#include <QCoroTimer>
#include <QEvent>
#include <QFile>
#include <QGuiApplication>
#include <QIcon>
#include <QPointer>

#include <exception>
#include <utility>

// g++ 12 gives a coroutine's frame the linkage of its function (GCC bug 101118), and in a
// unity batch this file is not the main file: it warns of the frame's lambdas, awaiters and
// Qt's logging holders as if they were members of a class in a header. Only for this file.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wsubobject-linkage"

namespace kivora {

namespace {

const QString applicationIconPath = QStringLiteral(":/qt/qml/Kivora/AppShell/images/AppIcon.svg");

/// True when quitting needs a parent: a PIN is stored, or the record cannot be read.
bool parentPINGuardsQuit()
{
    try {
        return LocalPIN::load().verifier.has_value();
    } catch (const std::exception &) {
        return true;
    }
}

/// The reward player's assignment check: the pairing's check of the watching child's assignment.
QCoro::Task<RewardPlayer::AssignmentAnswer> pairingAssignmentCheck(QPointer<MacPairing> pairing, QUuid profile,
                                                              TrainingStore &store)
{
    if (!pairing)
        throw PairingFailure(QStringLiteral("需要重新连接家长设置"));
    const MacPairing::Assignment assignment = co_await pairing->assignment(profile, store);
    co_return RewardPlayer::AssignmentAnswer{assignment.rules, assignment.generation, assignment.family};
}

} // namespace

AppDelegate::Services AppDelegate::Services::standard()
{
    return {&ChildSession::shared(), &MacMigration::shared(), &MacPairing::shared(), &MacChat::shared(),
            &JunqiHosts::shared(),   &RewardPlayer::shared(), &LearningLock::shared(), &MacAdmin::shared(),
            &PINChallengeHost::shared(), &AppUpdates::shared(), &DeviceHealth::shared(), &FamilyLink::shared()};
}

AppDelegate::AppDelegate(Services services, QObject *parent)
    : QObject(parent)
    , m_services(services)
{
    // A change of child stops the previous child's board tables and closes the video tabs.
    connect(m_services.session, &ChildSession::boardTablesShouldStop, m_services.junqi, &JunqiHosts::stop);
    connect(m_services.session, &ChildSession::libraryTabsShouldClose, m_services.player,
            &RewardPlayer::closeLibraryTabs);
    // A new household link starts without any child's board-game host.
    connect(m_services.session, &ChildSession::householdLinkWillReset, m_services.junqi, &JunqiHosts::stopAll);
    // Every chat session is locked and dropped before sessions open for the new links.
    connect(m_services.session, &ChildSession::householdLinkWillReset, m_services.chat, &MacChat::reset);
    // The household sync tells the board-game hosts which assignments hold now and which
    // child each one belongs to: the family tables are bound to them.
    connect(m_services.session, &ChildSession::householdAssignmentsRead, m_services.junqi, &JunqiHosts::apply);
    connect(m_services.session, &ChildSession::householdChildApplied, m_services.junqi, &JunqiHosts::setAssignment);
    // The family tables are played through this computer's family cloud.
    m_services.junqi->setFamilyCloud([pairing = QPointer<MacPairing>(m_services.pairing)]() -> FamilyPairing * {
        return pairing ? &pairing->service() : nullptr;
    });
    // A parent command of the household reset this computer's parent PIN.
    connect(m_services.session, &ChildSession::parentPINReset, m_services.admin, &MacAdmin::refresh);
    // The learning lock leaves the window alone while the migration holds it.
    m_services.lock->setMigration(m_services.migration);
    connectPairing();
}

void AppDelegate::connectPairing()
{
    MacPairing *pairing = m_services.pairing;
    // A watching child's family rules are confirmed through the pairing.
    m_services.player->setAssignmentCheck([pairing = QPointer<MacPairing>(pairing)](QUuid profile, TrainingStore &store) {
        return pairingAssignmentCheck(pairing, profile, store);
    });
    // Household passes hand their rules and catalogue to the reward player, and a new family
    // binding ends a phone approval that is still open.
    pairing->setRewardPlayer(m_services.player);
    pairing->setPINChallenge(&m_services.challenge->challenge());
    // The parent access changes the family's PIN and asks the phone through the pairing; the
    // family changed this computer's admin PIN record: the parent access reads it again.
    m_services.admin->setPairing(pairing);
    // A computer whose pairing holds a receipt hands a family hint to its migration.
    m_services.migration->setPairing(pairing);
    // The family chat opens the children's sessions on the pairing's installation and cloud.
    m_services.chat->setServices(MacChat::Services::family(*m_services.session, *pairing));
    connect(pairing, &MacPairing::adminPINChanged, m_services.admin, &MacAdmin::followAdminPIN);
    feedFamilyLink();
}

void AppDelegate::feedFamilyLink()
{
    FamilyLink *link = m_services.familyLink;
    MacPairing *pairing = m_services.pairing;
    // The state is whole when a pass is seen to end: the pages read their offers then.
    const auto sync = [link, pairing] {
        link->setOffline(pairing->offline());
        link->setHasLastSync(pairing->hasLastSync());
        link->setRefreshing(pairing->refreshing());
    };
    sync();
    for (const auto changed : {&MacPairing::refreshingChanged, &MacPairing::offlineChanged, &MacPairing::lastSyncChanged})
        connect(pairing, changed, link, sync);
    connect(link, &FamilyLink::pairingRequested, pairing, [pairing] { pairing->setShowing(true); });
    link->setUnreadCounter([chat = QPointer<MacChat>(m_services.chat)](const QUuid &profile) {
        return chat ? chat->unreadTotalFor(profile) : 0;
    });
    connect(m_services.chat, &MacChat::unreadChanged, link, &FamilyLink::unreadChanged);
}

AppDelegate::~AppDelegate()
{
    if (m_trainingWindow)
        m_trainingWindow->removeEventFilter(this);
}

bool AppDelegate::maintenance() const
{
    return m_services.migration->maintenance();
}

// MARK: Launch

void AppDelegate::applicationDidFinishLaunching()
{
    // Every window carries the program's icon, the migration window's too.
    setApplicationIcon();
    installStatusItem();
    if (maintenance()) {
        MacMigration *migration = m_services.migration;
        migration->startTask([migration] { return migration->prepare(); });
        return;
    }
    if (!m_services.session->testing()) {
        m_services.admin->registerLoginItem();
        defer([this] { showTrainingWindow(); });
    }
    m_services.updates->controller().startUpdater();
    m_services.health->startUpCheck();
    // Silent pushes from the family cloud reach routePush().
    observeSystemEvents();
    refreshLoop();
}

void AppDelegate::installStatusItem()
{
    m_statusItem = new StatusItem(this);
    connect(m_statusItem, &StatusItem::clicked, this, &AppDelegate::statusItemClicked);
    connect(m_statusItem, &StatusItem::contextClicked, this, &AppDelegate::statusItemContextClicked);
    connect(m_statusItem, &StatusItem::showRequested, this, &AppDelegate::showFromMenu);
    connect(m_statusItem, &StatusItem::settingsRequested, this, &AppDelegate::settingsFromMenu);
    connect(m_statusItem, &StatusItem::quitRequested, this, &AppDelegate::quitFromMenu);
    connect(m_statusItem, &StatusItem::checkForUpdatesRequested, m_services.updates, &AppUpdates::checkForUpdates);
    // While the learning lock holds the window the menu cannot be opened.
    LearningLock *lock = m_services.lock;
    m_statusItem->setMenuAttached(!lock->active());
    connect(lock, &LearningLock::activeChanged, m_statusItem,
            [this, lock] { m_statusItem->setMenuAttached(!lock->active()); });
}

void AppDelegate::observeSystemEvents()
{
    m_systemEvents = &SystemEvents::shared();
    new SessionGuards(*m_services.session, *m_systemEvents, this);
    connect(m_systemEvents, &SystemEvents::clockChanged, this, &AppDelegate::localClockChanged);
    connect(m_systemEvents, &SystemEvents::didWake, this, &AppDelegate::refreshOnReturn);
    connect(m_systemEvents, &SystemEvents::systemWillShutDown, this, &AppDelegate::endWithTheSystem);
    connect(m_systemEvents, &SystemEvents::sessionClosing, this, &AppDelegate::endWithTheSystem);
    new PINRequestEndings(m_services.challenge->challenge(), *m_systemEvents, this);
    connect(qGuiApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
        if (state == Qt::ApplicationActive)
            refreshOnReturn();
    });
}

void AppDelegate::setApplicationIcon()
{
    if (!QFile::exists(applicationIconPath))
        return;
    const QIcon icon(applicationIconPath);
    if (!icon.isNull())
        QGuiApplication::setWindowIcon(icon);
}

QCoro::Task<> AppDelegate::refreshLoop()
{
    QPointer<AppDelegate> self(this);
    m_services.session->checkDeviceClocks();
    while (self) {
        co_await m_services.pairing->refresh();
        if (!self)
            co_return;
        co_await m_services.chat->refresh();
        if (!self)
            co_return;
        qCDebug(lcApp) << "Refresh pass finished";
        co_await QCoro::sleepFor(m_refreshPeriod);
    }
}

// MARK: The end

AppDelegate::TerminateReply AppDelegate::applicationShouldTerminate()
{
    if (m_services.migration->restarting())
        return TerminateReply::terminateNow;
    if (maintenance() && m_services.migration->unlocked())
        return TerminateReply::terminateNow;
    if (m_quitApproved || !parentPINGuardsQuit()) {
        closeLibraryTabsUnlessMaintenance();
        return TerminateReply::terminateNow;
    }
    const bool verifying = m_confirmingQuit || m_quitAwaitingWindow || m_services.challenge->pending();
    if (!verifying)
        startQuitVerification();
    return TerminateReply::terminateCancel;
}

void AppDelegate::closeLibraryTabsUnlessMaintenance()
{
    if (!maintenance())
        m_services.player->closeLibraryTabs();
}

void AppDelegate::startQuitVerification()
{
    QWindow *window = m_services.challenge->visibleHostWindow();
    if (!window)
        window = m_trainingWindow;
    if (window) {
        confirmQuit(window);
    } else if (m_openTrainingWindow) {
        m_quitAwaitingWindow = true;
        m_openTrainingWindow();
    }
}

void AppDelegate::confirmQuit(QWindow *window)
{
    if (maintenance()) {
        confirmQuitInMaintenance(window);
        return;
    }
    m_confirmingQuit = true;
    verifyQuit(window);
}

QCoro::Task<> AppDelegate::verifyQuit(QPointer<QWindow> window)
{
    QPointer<AppDelegate> self(this);
    const bool verified = co_await m_services.admin->authorize(quitTitle, true, window);
    if (!self)
        co_return;
    if (verified) {
        m_quitApproved = true;
        terminate();
        m_quitApproved = false;
    }
    m_confirmingQuit = false;
}

void AppDelegate::confirmQuitInMaintenance(QWindow *window)
{
    PINChallengeHost *challenge = m_services.challenge;
    if (challenge->pending() || !challenge->isHost(window))
        return;
    presentWindow(window);
    // The record is read afresh for every PIN, and its attempts are saved after each check
    // so that a locked migration cannot be used to guess the PIN without limit.
    auto verify = [](QString pin) -> QCoro::Task<> {
        QFuture<LocalPIN> checked = LocalPIN::load().checkAsync(pin);
        co_await checked;
    };
    QPointer<AppDelegate> self(this);
    challenge->challenge().present(quitTitle, maintenanceQuitPrompt, window, PINChallenge::Method::pinPad(verify),
                                   [self](bool verified) {
        if (!self || !verified)
            return;
        self->m_quitApproved = true;
        self->terminate();
        self->m_quitApproved = false;
    });
}

void AppDelegate::terminate()
{
    if (m_terminated || applicationShouldTerminate() != TerminateReply::terminateNow)
        return;
    m_terminated = true;
    applicationWillTerminate();
    exitProcess();
}

void AppDelegate::endWithTheSystem()
{
    endWithoutVerification(true);
}

void AppDelegate::terminationRequested()
{
    if (m_terminated || std::exchange(m_askingWhetherSystemEnds, true))
        return;
    const auto end = [self = QPointer<AppDelegate>(this)](bool systemEnds) {
        if (self)
            self->endWithoutVerification(systemEnds);
    };
    // Before the launch finished (and in maintenance) no system events are watched: the
    // end then cannot be told from a forced one.
    if (m_systemEvents)
        m_systemEvents->askWhetherSystemEnds(end);
    else
        end(false);
}

void AppDelegate::endWithoutVerification(bool normalExit)
{
    if (std::exchange(m_terminated, true))
        return;
    // The reward player's final settle: the viewing under way is counted, journaled and
    // its place kept before the child is signed out.
    closeLibraryTabsUnlessMaintenance();
    runExitSteps(normalExit);
    exitProcess();
}

void AppDelegate::exitProcess()
{
    if (m_exit)
        m_exit();
    else
        QCoreApplication::exit(0);
}

void AppDelegate::applicationWillTerminate()
{
    runExitSteps(true);
}

void AppDelegate::runExitSteps(bool normalExit)
{
    m_services.lock->unlock();
    if (maintenance())
        return;
    m_services.junqi->stopAll();
    m_services.session->signOut(exitReason);
    if (normalExit)
        m_services.health->recordNormalExit();
}

// MARK: The cloud

AppDelegate::PushRoute AppDelegate::routePush(const std::optional<QString> &subscriptionID)
{
    if (maintenance())
        return PushRoute::ignored;
    if (subscriptionID == chatSubscriptionID) {
        m_services.chat->refresh();
        return PushRoute::chat;
    }
    if (subscriptionID == boardInputsSubscriptionID) {
        m_services.junqi->processFamilyInputs();
        return PushRoute::boardInputs;
    }
    m_services.pairing->refresh();
    return PushRoute::pairing;
}

void AppDelegate::acceptShare(const QJsonObject &metadata)
{
    if (maintenance())
        return;
    showTrainingWindow();
    m_services.pairing->acceptShare(metadata);
}

// MARK: The training window

void AppDelegate::attachTrainingWindow(QWindow *window)
{
    // The title bar carries no history buttons of its own on this desktop: the history
    // controls sit in each screen's header row.
    if (!maintenance() && m_services.player->hostWindow() != window) {
        m_services.player->closeLibraryTabs();
        m_services.player->setHostWindow(window);
    }
    m_services.lock->refresh(window);
    if (m_trainingWindow != window) {
        if (m_trainingWindow)
            stopObservingClose(m_trainingWindow);
        m_trainingWindow = window;
        observeClose(window);
    }
    if (m_quitAwaitingWindow) {
        m_quitAwaitingWindow = false;
        confirmQuit(window);
    }
    if (m_waitingForTrainingWindow) {
        m_waitingForTrainingWindow = false;
        QPointer<QWindow> attached(window);
        defer([attached] { presentWindow(attached); });
    }
}

void AppDelegate::observeClose(QWindow *window)
{
    window->installEventFilter(this);
}

void AppDelegate::stopObservingClose(QWindow *window)
{
    window->removeEventFilter(this);
}

bool AppDelegate::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::Close && watched == m_trainingWindow) {
        // The window's own close handling may still refuse; it really closed when it is
        // hidden once the event is done.
        QPointer<QWindow> window(m_trainingWindow);
        QMetaObject::invokeMethod(
            this, [this, window] {
                if (window && !window->isVisible())
                    trainingWindowWillClose(window);
            },
            Qt::QueuedConnection);
    }
    return QObject::eventFilter(watched, event);
}

void AppDelegate::trainingWindowWillClose(QWindow *window)
{
    if (window)
        stopObservingClose(window);
    if (!maintenance())
        m_services.session->signOut(windowClosedReason);
    m_trainingWindow.clear();
}

void AppDelegate::showTrainingWindow()
{
    if (m_trainingWindow) {
        presentWindow(m_trainingWindow);
        return;
    }
    m_waitingForTrainingWindow = true;
    if (m_openTrainingWindow)
        m_openTrainingWindow();
}

QWindow *AppDelegate::hideableTrainingWindow() const
{
    QWindow *window = m_trainingWindow;
    if (!window || QGuiApplication::applicationState() != Qt::ApplicationActive)
        return nullptr;
    const bool minimised = window->windowStates().testFlag(Qt::WindowMinimized);
    if (!window->isVisible() || !window->isExposed() || minimised || !window->isActive())
        return nullptr;
    return window;
}

void AppDelegate::presentWindow(QWindow *window)
{
    if (!window)
        return;
    if (window->windowStates().testFlag(Qt::WindowMinimized))
        window->setWindowStates(window->windowStates() & ~Qt::WindowMinimized);
    window->show();
    window->raise();
    window->requestActivate();
}

// MARK: The status item and its menu

void AppDelegate::statusItemClicked()
{
    if (!m_services.lock->active()) {
        if (QWindow *window = hideableTrainingWindow()) {
            window->hide();
            return;
        }
    }
    showTrainingWindow();
}

void AppDelegate::statusItemContextClicked()
{
    // The menu is detached only while the learning lock holds the window.
    showTrainingWindow();
}

void AppDelegate::showFromMenu()
{
    defer([this] { showTrainingWindow(); });
}

void AppDelegate::settingsFromMenu()
{
    defer([this] {
        if (m_openSettingsWindow)
            m_openSettingsWindow();
    });
}

void AppDelegate::quitFromMenu()
{
    defer([this] { terminate(); });
}

void AppDelegate::defer(std::function<void()> action)
{
    QMetaObject::invokeMethod(this, std::move(action), Qt::QueuedConnection);
}

// MARK: System notifications

void AppDelegate::localClockChanged()
{
    m_services.session->checkDeviceClocks();
}

void AppDelegate::refreshOnReturn()
{
    m_services.session->checkDeviceClocks();
    if (!m_services.pairing->refreshing())
        m_services.pairing->refresh();
}

void AppDelegate::accountChanged()
{
    m_services.pairing->rebindProfiles();
    m_services.pairing->refresh();
}

} // namespace kivora

#pragma GCC diagnostic pop
