#include "Kivora/ParentAccess/MacGeneralState.h"

#include "Kivora/ParentAccess/AdminError.h"
#include "Kivora/ParentAccess/LearningLock.h"
#include "Kivora/ParentAccess/LoginItemSettings.h"
#include "Kivora/ParentAccess/MacAdmin.h"
#include "Kivora/ParentAccess/MacAdminPINUpdate.h"
#include "KivoraCore/Activity/MacActivityLog.h"
#include "KivoraCore/Diagnostics/DeviceHealth.h"
#include "KivoraCore/FamilyCloud/PairedMacEndpoint.h"
#include "KivoraCore/ParentAccess/LocalPIN.h"

#include <QCoroFuture>
#include <QFuture>
#include <QPointer>

#include <exception>
#include <functional>
#include <memory>

namespace kivora {

namespace {

const QString securityParentActor = QStringLiteral("家长");

QString securityFailureText(const std::exception &failure)
{
    return QString::fromUtf8(failure.what());
}

void recordSecurityAction(MacActivityLog &journal, const QString &action, const QString &detail)
{
    // A line that cannot be written is reported by the journal and stops nothing here.
    journal.record(securityParentActor, action, detail, nullptr, ActivityModule::security);
}

/// The page's PIN save: the parent-access model's update, then, on the first-run page,
/// the page's `didInitialize` once a parent PIN exists.
class MacGeneralPINCommit final : public MacAdminPINUpdate {
public:
    MacGeneralPINCommit(MacAdmin &admin, MacGeneralState &page)
        : MacAdminPINUpdate(admin, &page)
        , m_admin(admin)
        , m_page(&page)
    {
    }

    QCoro::Task<> commitPIN(QString current, PINVerifier verifier, bool reset) override
    {
        const QPointer<MacGeneralState> page = m_page;
        // Told the moment the model reports the PIN: a host may take the page away then,
        // before the save returns here.
        const std::function<void()> tell = toldOnce(page, m_admin);
        const QMetaObject::Connection watching =
            page ? QObject::connect(&m_admin, &MacAdmin::configuredChanged, page.data(), tell) : QMetaObject::Connection();
        std::exception_ptr failure;
        try {
            QCoro::Task<> saving = MacAdminPINUpdate::commitPIN(std::move(current), std::move(verifier), reset);
            co_await saving;
        } catch (...) {
            failure = std::current_exception();
        }
        QObject::disconnect(watching);
        if (failure)
            std::rethrow_exception(failure);
        tell();
    }

private:
    /// Emits the page's `didInitialize` the first time it is called on a first-run page
    /// whose model reports a parent PIN.
    static std::function<void()> toldOnce(QPointer<MacGeneralState> page, MacAdmin &admin)
    {
        auto told = std::make_shared<bool>(false);
        return [page, model = &admin, told] {
            if (*told || !page || !page->setup() || !model->configured())
                return;
            *told = true;
            emit page->didInitialize();
        };
    }

    MacAdmin &m_admin;
    QPointer<MacGeneralState> m_page;
};

} // namespace

MacGeneralState::Services MacGeneralState::Services::standard()
{
    return {&MacAdmin::shared(), &LearningLock::shared(), nullptr, &MacActivityLog::shared(),
            [] { return DeviceHealth::shared().administrator(); }, &LoginItemSettings::open};
}

MacGeneralState::MacGeneralState(QObject *parent)
    : MacGeneralState(Services::standard(), parent)
{
}

MacGeneralState::MacGeneralState(Services services, QObject *parent)
    : QObject(parent)
    , m_services(std::move(services))
    , m_pinCommitter(new MacGeneralPINCommit(*m_services.admin, *this))
    , m_administratorAccount(m_services.administrator().value_or(false))
{
    MacAdmin *admin = m_services.admin;
    LearningLock *lock = m_services.lock;
    connect(admin, &MacAdmin::loginStatusChanged, this, &MacGeneralState::loginStatusChanged);
    connect(admin, &MacAdmin::configuredChanged, this, &MacGeneralState::learningLockChanged);
    connect(lock, &LearningLock::enabledChanged, this, &MacGeneralState::learningLockChanged);
    connect(lock, &LearningLock::activeChanged, this, &MacGeneralState::learningLockChanged);
    followPairing();
}

MacGeneralState::~MacGeneralState()
{
    cancelEntryChange();
}

// MARK: Fields

void MacGeneralState::setSetup(bool setup)
{
    if (setup == m_setup)
        return;
    m_setup = setup;
    emit setupChanged();
}

void MacGeneralState::setQuestion(const QString &question)
{
    if (question == m_question)
        return;
    m_question = question;
    emit questionChanged();
    emit canSaveRecoveryChanged();
}

void MacGeneralState::setAnswer(const QString &answer)
{
    if (answer == m_answer)
        return;
    m_answer = answer;
    emit answerChanged();
    emit canSaveRecoveryChanged();
}

bool MacGeneralState::canSaveRecovery() const
{
    return !m_question.isEmpty() && !m_answer.isEmpty() && !m_savingRecovery;
}

void MacGeneralState::setSavingRecovery(bool saving)
{
    if (saving == m_savingRecovery)
        return;
    m_savingRecovery = saving;
    emit canSaveRecoveryChanged();
}

QString MacGeneralState::loginStatusText() const
{
    switch (m_services.admin->loginStatus()) {
    case SystemInfo::LoginItemStatus::enabled:
        return QStringLiteral("已启用");
    case SystemInfo::LoginItemStatus::requiresApproval:
        return QStringLiteral("已在桌面设置中停用");
    default:
        return QStringLiteral("尚未启用");
    }
}

MacGeneralState::LoginAction MacGeneralState::loginAction() const
{
    switch (m_services.admin->loginStatus()) {
    case SystemInfo::LoginItemStatus::enabled:
        return LoginAction::None;
    case SystemInfo::LoginItemStatus::requiresApproval:
        return LoginAction::Approve;
    default:
        return LoginAction::Register;
    }
}

bool MacGeneralState::learningLockSwitchable() const
{
    return m_services.admin->configured();
}

bool MacGeneralState::offersLockRestore() const
{
    return m_services.lock->enabled() && !m_services.lock->active();
}

QString MacGeneralState::pinSyncProblem() const
{
    return m_services.pairing ? m_services.pairing->pinProblemText() : QString();
}

void MacGeneralState::setPairing(MacPairing *pairing)
{
    if (pairing == m_services.pairing)
        return;
    if (m_services.pairing)
        disconnect(m_services.pairing, nullptr, this, nullptr);
    m_services.pairing = pairing;
    followPairing();
    emit pairingChanged();
    emit pinSyncProblemChanged();
}

void MacGeneralState::followPairing()
{
    if (m_services.pairing)
        connect(m_services.pairing, &MacPairing::pinProblemChanged, this, &MacGeneralState::pinSyncProblemChanged);
}

// MARK: Appearing

void MacGeneralState::appear()
{
    m_services.admin->refresh();
    readLoginStatus();
    std::optional<QString> stored;
    try {
        stored = LocalPIN::load().recoveryQuestion;
    } catch (const std::exception &) {
        // An unreadable record shows as the page's problem line; the field starts empty.
    }
    setQuestion(stored.value_or(QString()));
    loadEntryMethod();
}

void MacGeneralState::readLoginStatus()
{
    m_services.admin->readLoginStatus();
}

void MacGeneralState::registerLoginItem()
{
    m_services.admin->registerLoginItem();
}

// MARK: Entry method

void MacGeneralState::loadEntryMethod()
{
    try {
        setEntryMethod(ParentEntryMethod::loadStored());
    } catch (const std::exception &failure) {
        setEntryProblem(securityFailureText(failure));
    }
}

void MacGeneralState::setEntryMethod(const ParentEntryMethod &method)
{
    if (m_entryMethod == method)
        return;
    m_entryMethod = method;
    emit entryMethodChanged();
}

void MacGeneralState::setEntryProblem(const std::optional<QString> &problem)
{
    if (problem == m_entryProblem)
        return;
    m_entryProblem = problem;
    emit entryProblemChanged();
}

void MacGeneralState::startEntryChange(bool phone)
{
    if (m_entryChange)
        return;
    setEntryProblem(std::nullopt);
    m_entryChange = std::make_shared<bool>(false);
    emit entryChangingChanged();
    // Runs on by itself; it reports through the page's fields and clears its handle.
    changeEntryMethod(phone, m_entryChange);
}

void MacGeneralState::cancelEntryChange()
{
    if (!m_entryChange)
        return;
    *m_entryChange = true;
    m_entryChange.reset();
    emit entryChangingChanged();
}

void MacGeneralState::finishEntryChange(const std::shared_ptr<bool> &change)
{
    if (m_entryChange != change)
        return;
    m_entryChange.reset();
    emit entryChangingChanged();
}

QCoro::Task<> MacGeneralState::changeEntryMethod(bool phone, std::shared_ptr<bool> cancelled)
{
    const QPointer<MacGeneralState> self(this);
    const QPointer<MacPairing> pairing = m_services.pairing;
    ParentEntryMethod method = ParentEntryMethod::pin();
    std::optional<QString> failure;
    try {
        if (phone) {
            if (!pairing)
                throw AdminError(MacPairing::notPairedText);
            // A PIN change or a re-binding that starts during the check advances the epoch:
            // the method must not bind to a pairing that may no longer hold. Nor to one the
            // page no longer uses.
            const qint64 epoch = pairing->pinEpoch();
            QCoro::Task<PairedMacEndpoint> checking = pairing->pairedEndpoint();
            const PairedMacEndpoint endpoint = co_await checking;
            // A cancelled change may have lost its page meanwhile: it stops here unseen.
            if (*cancelled)
                co_return;
            if (!pairing || pairing != m_services.pairing || pairing->pinEpoch() != epoch)
                throw AdminError(pairingChangedText);
            method = ParentEntryMethod::phone(endpoint.family);
        }
        // The one point where a cancelled change stops; past it, the change completes.
        if (*cancelled)
            co_return;
        method.store();
    } catch (const std::exception &error) {
        failure = securityFailureText(error);
    }
    // A cancelled change (the page left or went away) drops its failure silently.
    if (*cancelled || !self)
        co_return;
    if (failure) {
        setEntryProblem(failure);
    } else {
        setEntryMethod(method);
        m_services.admin->refresh();
        recordSecurityAction(*m_services.journal, QStringLiteral("修改管理中心验证方式"),
                             phone ? phoneApprovalTitle : pinOnlyTitle);
    }
    finishEntryChange(cancelled);
}

// MARK: Recovery question

void MacGeneralState::startSaveRecovery()
{
    // Runs on by itself; the outcome shows in the message line.
    saveRecovery();
}

QCoro::Task<> MacGeneralState::saveRecovery()
{
    if (!canSaveRecovery())
        co_return;
    const QPointer<MacGeneralState> self(this);
    MacAdmin &admin = *m_services.admin;
    MacActivityLog &journal = *m_services.journal;
    setSavingRecovery(true);
    std::optional<QString> failure;
    try {
        const LocalPIN record = LocalPIN::load();
        // Hashing the answer takes a while: it runs off the GUI thread.
        QFuture<LocalPIN> saving = record.setRecoveryAsync(m_question, m_answer);
        co_await saving;
    } catch (const std::exception &error) {
        failure = securityFailureText(error);
    }
    if (failure) {
        admin.setLoginMessage(failure);
    } else {
        recordSecurityAction(journal, QStringLiteral("保存安全问题"), QString());
        if (self)
            self->setAnswer(QString());
        admin.setLoginMessage(recoverySavedText);
    }
    if (self)
        self->setSavingRecovery(false);
}

// MARK: Login item approval

void MacGeneralState::startApproveLoginItem()
{
    // Runs on by itself, also when the page goes away meanwhile.
    approveLoginItem();
}

QCoro::Task<> MacGeneralState::approveLoginItem()
{
    LearningLock &lock = *m_services.lock;
    const std::function<bool()> openSettings = m_services.openLoginItemSettings;
    if (lock.active()) {
        QCoro::Task<> lifting = lock.pause();
        co_await lifting;
        if (lock.active())
            co_return;
    }
    openSettings();
}

} // namespace kivora
