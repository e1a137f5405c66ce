#include "Kivora/ParentAccess/MacAdmin.h"

#include "Kivora/Pairing/MacPairing.h"
#include "Kivora/ParentAccess/AdminAlerts.h"
#include "Kivora/ParentAccess/AdminError.h"
#include "Kivora/ParentAccess/DesktopParentServices.h"
#include "Kivora/ParentAccess/PINChallengeHost.h"
#include "KivoraCore/Activity/MacActivityLog.h"
#include "KivoraCore/Diagnostics/DeviceHealth.h"
#include "KivoraCore/FamilyCloud/AdminAccess.h"
#include "KivoraCore/FamilyCloud/FamilyPINStore.h"
#include "KivoraCore/FamilyCloud/ParentEntryMethod.h"
#include "KivoraCore/Foundation/JsonSerialization.h"
#include "KivoraCore/Foundation/KivoraError.h"
#include "KivoraCore/ParentAccess/PINChallenge.h"
#include "KivoraCore/Profiles/DeviceSecret.h"
#include "KivoraPlatform/Authorization/AdministratorRight.h"
#include "KivoraPlatform/Biometrics/Biometrics.h"
#include "KivoraPlatform/Files/AtomicFile.h"

#include <QCoreApplication>
#include <QCoroFuture>
#include <QFuture>
#include <QPromise>
#include <QQmlEngine>

#include <exception>

namespace kivora {

/// The fingerprint side of one verification: whether its request ended, and whether the
/// reader is asked right now (so that ending the request withdraws the prompt).
struct MacAdmin::TouchAttempt {
    std::shared_ptr<bool> ended = std::make_shared<bool>(false);
    bool evaluating = false;
};

namespace {

const QString parentActor = QStringLiteral("家长");
const QString separator = QStringLiteral(" · ");
const QString lockoutEvent = QStringLiteral("管理员 PIN 连续输错，已锁定");
const QString administratorDetail = QStringLiteral("macOS 管理员验证");
const QString okButton = QStringLiteral("好");

QString textOf(const std::exception &failure)
{
    return QString::fromUtf8(failure.what());
}

/// The Exec value of a desktop entry: the program path quoted, with the characters the
/// entry format reserves inside quotes escaped and "%" doubled, so no path can add
/// arguments or field codes. A path with a line break cannot be written at all.
QByteArray desktopExec(const QString &program)
{
    if (program.contains(u'\n') || program.contains(u'\r'))
        throw KivoraError(QStringLiteral("程序路径含有换行。"));
    QString quoted;
    for (const QChar character : program) {
        if (character == u'"' || character == u'`' || character == u'$' || character == u'\\')
            quoted += u'\\';
        quoted += character;
        if (character == u'%')
            quoted += u'%';
    }
    // The entry format escapes a backslash once more in every string value.
    quoted.replace(QStringLiteral("\\"), QStringLiteral("\\\\"));
    return ('"' + quoted + '"').toUtf8();
}

/// The stored entry method; none stored is the local PIN. Throws when unreadable.
ParentEntryMethod readEntryMethod()
{
    return ParentEntryMethod::loadStored();
}

void writeEntryMethod(const ParentEntryMethod &method)
{
    method.store();
}

/// The sentence for a fingerprint reading that did not prove the parent.
QString touchRefusal(Biometrics::Outcome outcome)
{
    switch (outcome) {
    case Biometrics::Outcome::cancelled:
        return MacAdmin::touchCancelled;
    case Biometrics::Outcome::rejected:
        return MacAdmin::touchRejected;
    default:
        return MacAdmin::unboundTouch;
    }
}

} // namespace

MacAdmin::Services MacAdmin::Services::standard()
{
    static const std::unique_ptr<Biometrics> biometrics = makeDesktopBiometrics();
    static const std::unique_ptr<AdministratorRight> administrator = makeDesktopAdministratorRight();
    // The shield's host table is the window side of the shared request: made first.
    return {&PINChallengeHost::shared().challenge(), &MacActivityLog::shared(), biometrics.get(), administrator.get(),
            nullptr, &AdminAlerts::shared()};
}

MacAdmin &MacAdmin::shared()
{
    static MacAdmin *admin = new MacAdmin(Services::standard());
    return *admin;
}

MacAdmin *MacAdmin::create(QQmlEngine *, QJSEngine *)
{
    QQmlEngine::setObjectOwnership(&shared(), QQmlEngine::CppOwnership);
    return &shared();
}

MacAdmin::MacAdmin(Services services, QObject *parent)
    : QObject(parent)
    , m_services(services)
    , m_loginStatus(SystemInfo::loginItemStatus())
{
    refresh();
}

MacAdmin::~MacAdmin() = default;

// MARK: State

void MacAdmin::followAdminPIN(bool firstPIN)
{
    refresh();
    if (firstPIN && configured())
        registerLoginItem();
}

void MacAdmin::refresh()
{
    setUsesPhoneApproval(usesPhoneApprovalNow());
    try {
        const std::optional<LocalPIN> record = LocalPIN::loadUnlessDamaged();
        if (!record) {
            setProblem(LocalPIN::damagedText);
            return;
        }
        setConfigured(record->verifier.has_value());
        setTouchFlag(record->biometricState.has_value());
        setProblem(std::nullopt);
    } catch (const std::exception &failure) {
        setProblem(textOf(failure));
    }
}

bool MacAdmin::usesPhoneApprovalNow() const
{
    try {
        return !readEntryMethod().isPIN();
    } catch (const std::exception &) {
        return false;
    }
}

void MacAdmin::registerLoginItem()
{
    readLoginStatus();
    if (m_loginStatus == SystemInfo::LoginItemStatus::enabled
        || m_loginStatus == SystemInfo::LoginItemStatus::requiresApproval)
        return;
    writeLoginItem();
    readLoginStatus();
}

void MacAdmin::writeLoginItem()
{
    try {
        const QByteArray entry = QByteArrayLiteral("[Desktop Entry]\nType=Application\nName=Kivora\nExec=")
            + desktopExec(QCoreApplication::applicationFilePath())
            + QByteArrayLiteral("\nX-GNOME-Autostart-enabled=true\n");
        AtomicFile::write(SystemInfo::loginItemPath(), entry, {.mode = AtomicFile::sharedMode, .createParentFolder = true});
    } catch (const std::exception &failure) {
        setLoginMessage(QStringLiteral("无法添加自动启动项：") + textOf(failure));
        return;
    }
    m_services.journal->record(QStringLiteral("系统"), QStringLiteral("注册登录时自动启动"), QString(), nullptr,
                               ActivityModule::management);
    setLoginMessage(std::nullopt);
}

// MARK: Parent verification

QCoro::Task<bool> MacAdmin::authorize(QString title, bool allowTouch, QWindow *window)
{
    std::optional<LocalPIN> record;
    try {
        record = LocalPIN::loadUnlessDamaged();
    } catch (const std::exception &failure) {
        setProblem(textOf(failure));
        journal(QStringLiteral("家长验证失败"), title + separator + textOf(failure));
        co_return false;
    }
    if (!record) {
        QCoro::Task<bool> repairing = authorizeDamaged(title);
        const bool repairedAccess = co_await repairing;
        co_return repairedAccess;
    }
    if (!record->verifier)
        co_return true;
    QCoro::Task<bool> asking = askForPIN(title, allowTouch, window, *record);
    const bool verified = co_await asking;
    co_return verified;
}

// MARK: Entering the parent centre

QCoro::Task<std::optional<ParentCenterAccess>> MacAdmin::unlockParentCenter()
{
    std::optional<ParentCenterAccess> access;
    std::optional<QString> failure;
    try {
        QCoro::Task<std::optional<ParentCenterAccess>> entering = enterParentCenter();
        access = co_await entering;
    } catch (const std::exception &error) {
        failure = textOf(error);
    }
    if (!failure)
        co_return access;
    QCoro::Task<int> telling = m_services.alerts->ask(unreadableEntrySettings, *failure, {okButton});
    co_await telling;
    co_return std::nullopt;
}

QCoro::Task<std::optional<ParentCenterAccess>> MacAdmin::enterParentCenter()
{
    refresh();
    if (m_problem)
        throw AdminError(*m_problem);
    const ParentEntryMethod method = readEntryMethod();
    bool verified = false;
    if (method.phoneFamily) {
        QCoro::Task<bool> asking = askForPhoneApproval(*method.phoneFamily);
        verified = co_await asking;
    } else {
        if (!m_configured)
            co_return ParentCenterAccess::Setup;
        QCoro::Task<bool> asking = authorize(parentCenterTitle, false, nullptr);
        verified = co_await asking;
    }
    // Read again: access counts only under the method that was verified.
    if (!verified || readEntryMethod() != method)
        co_return std::nullopt;
    co_return ParentCenterAccess::Authorized;
}

QCoro::Task<bool> MacAdmin::askForPhoneApproval(QUuid family)
{
    auto outcome = std::make_shared<QPromise<bool>>();
    QFuture<bool> approved = outcome->future();
    outcome->start();
    m_services.challenge->requestPhoneApproval(
        PINChallenge::PhoneProof([this, family](CancellationToken cancel) { return authorizeByPhone(family, cancel); }),
                                               [outcome](bool success) {
                                                   outcome->addResult(success);
                                                   outcome->finish();
                                               });
    const bool result = co_await approved;
    co_return result;
}

QCoro::Task<bool> MacAdmin::askForPIN(QString title, bool allowTouch, QWindow *window, LocalPIN record)
{
    auto attempt = std::make_shared<TouchAttempt>();
    auto outcome = std::make_shared<QPromise<bool>>();
    QFuture<bool> verified = outcome->future();
    outcome->start();
    PINChallenge::Verify verify = [this, title, ended = attempt->ended](QString pin) {
        return verifyPIN(title, pin, ended);
    };
    PINChallenge::Proof touch;
    if (allowTouch && record.biometricState)
        touch = [this, attempt, title, record] { return authorizeTouch(attempt, title, record); };
    const QString padTitle = title == touchSettingTitle ? touchSettingPadTitle : title;
    m_services.challenge->present(
        padTitle, pinPrompt, window, PINChallenge::Method::pinPad(std::move(verify), std::move(touch)),
        [this, title, attempt, outcome](bool success) {
            // Withdraw a fingerprint prompt still up for this request.
            *attempt->ended = true;
            if (attempt->evaluating)
                m_services.biometrics->cancel();
            if (!success)
                journal(QStringLiteral("家长验证取消"), title);
            outcome->addResult(success);
            outcome->finish();
        });
    const bool result = co_await verified;
    co_return result;
}

QCoro::Task<bool> MacAdmin::authorizeDamaged(QString title)
{
    setProblem(LocalPIN::damagedText);
    QCoro::Task<bool> asking = authorizeAdministrator();
    const bool granted = co_await asking;
    if (!granted) {
        journal(QStringLiteral("家长验证失败"), title + separator + LocalPIN::damagedText);
        co_return false;
    }
    co_return journalSuccess(title + separator + administratorDetail);
}

QCoro::Task<> MacAdmin::verifyPIN(QString title, QString pin, std::shared_ptr<const bool> ended)
{
    std::optional<QString> refusal;
    std::exception_ptr failure;
    try {
        // Loaded afresh: a PIN change or lock-out since the request was raised counts.
        QFuture<LocalPIN> checked = LocalPIN::load().checkAsync(pin);
        co_await checked;
    } catch (const std::exception &error) {
        refusal = textOf(error);
        failure = std::current_exception();
    }
    // The card ended while the PIN was checked: its outcome counts for nothing.
    if (*ended)
        co_return;
    if (refusal) {
        journal(QStringLiteral("家长验证失败"), title + separator + *refusal);
        if (refusal->contains(QStringLiteral("次数过多")))
            DeviceHealth::shared().record(lockoutEvent);
        std::rethrow_exception(failure);
    }
    if (!journalSuccess(title + separator + QStringLiteral("PIN")))
        throw PairingFailure(journalFailure);
}

QCoro::Task<> MacAdmin::authorizeTouch(std::shared_ptr<TouchAttempt> attempt, QString title, LocalPIN record)
{
    std::exception_ptr failure;
    attempt->evaluating = true;
    try {
        QCoro::Task<> checking = verifyBoundTouch(title, record, attempt->ended);
        co_await checking;
    } catch (...) {
        failure = std::current_exception();
    }
    attempt->evaluating = false;
    if (failure) {
        // A request ended while the reader was asked leaves no line.
        if (!*attempt->ended)
            journal(QStringLiteral("家长验证失败"), title + separator + QStringLiteral("Touch ID"));
        std::rethrow_exception(failure);
    }
    if (!journalSuccess(title + separator + QStringLiteral("Touch ID")))
        throw PairingFailure(journalFailure);
}

QCoro::Task<> MacAdmin::verifyBoundTouch(QString reason, LocalPIN pin, std::shared_ptr<const bool> cancelled)
{
    Biometrics &biometrics = *m_services.biometrics;
    pin.checkLockout(Date::now());
    if (!pin.biometricState)
        throw PairingFailure(unboundTouch);
    QCoro::Task<bool> probing = biometrics.canEvaluate();
    const bool available = co_await probing;
    if (!available)
        throw PairingFailure(unboundTouch);
    QCoro::Task<QByteArray> reading = biometrics.domainState();
    const QByteArray boundState = co_await reading;
    if (boundState.isEmpty() || boundState != *pin.biometricState)
        throw PairingFailure(unboundTouch);
    QCoro::Task<Biometrics::Outcome> evaluating = biometrics.evaluate(reason);
    const Biometrics::Outcome outcome = co_await evaluating;
    if (outcome != Biometrics::Outcome::verified)
        throw PairingFailure(touchRefusal(outcome));
    if (cancelled && *cancelled)
        throw PairingFailure(touchCancelled);
    LocalPIN stored = LocalPIN::load();
    if (stored.biometricState != boundState)
        throw PairingFailure(touchBindingChanged);
    stored.clearAttempts();
}

QCoro::Task<bool> MacAdmin::authorizeAdministrator()
{
    QCoro::Task<AdministratorRight::Answer> asking = m_services.administrator->request();
    const AdministratorRight::Answer answer = co_await asking;
    co_return answer == AdministratorRight::Answer::granted;
}

// MARK: Setting and changing the PIN

QCoro::Task<> MacAdmin::changePIN(QString current, PINVerifier verifier, bool byAdministrator)
{
    if (byAdministrator) {
        QCoro::Task<> resetting = resetByAdministrator(verifier);
        co_await resetting;
        co_return;
    }
    if (changingPIN())
        throw AdminError(QStringLiteral("另一项 PIN 修改正在进行。"));
    setChangingPIN(true);
    // The epoch only guards a change of the family's PIN, which needs the pairing.
    const qint64 epoch = m_services.pairing ? m_services.pairing->advancePINEpoch() : 0;
    std::exception_ptr failure;
    try {
        QCoro::Task<> changing = changeHeldPIN(current, verifier, epoch);
        co_await changing;
    } catch (...) {
        failure = std::current_exception();
    }
    setChangingPIN(false);
    refresh();
    if (failure)
        std::rethrow_exception(failure);
}

bool MacAdmin::changingPIN() const
{
    return m_changingPIN || (m_services.pairing && m_services.pairing->changingPIN());
}

void MacAdmin::setChangingPIN(bool changing)
{
    m_changingPIN = changing;
    if (m_services.pairing)
        m_services.pairing->setChangingPIN(changing);
}

QCoro::Task<> MacAdmin::resetByAdministrator(PINVerifier verifier)
{
    QCoro::Task<bool> asking = authorizeAdministrator();
    const bool granted = co_await asking;
    if (!granted)
        throw AdminError(QStringLiteral("需要系统管理员验证。"));
    // A damaged record is what this reset repairs: it starts over from an empty one.
    LocalPIN record = LocalPIN::loadUnlessDamaged().value_or(LocalPIN());
    record.applyLocalReset(verifier);
    journal(QStringLiteral("重置家长 PIN"), administratorDetail);
    refresh();
}

QCoro::Task<> MacAdmin::changeHeldPIN(QString current, PINVerifier verifier, qint64 epoch)
{
    LocalPIN record = LocalPIN::load();
    const bool hadPIN = record.verifier.has_value();
    if (m_services.pairing && m_services.pairing->pinBinding()) {
        QCoro::Task<LocalPIN> changing = changeFamilyPIN(current, verifier, epoch, record);
        record = co_await changing;
    } else {
        if (record.familyScope) {
            const bool household = record.familyScope->startsWith(QStringLiteral("admin-"));
            throw AdminError(household ? QStringLiteral("请在家长手机的「设置 → 通用」修改家庭管理员 PIN。")
                                       : QStringLiteral("请联网并确认家庭配对后修改 PIN。"));
        }
        if (record.verifier) {
            QFuture<LocalPIN> checked = record.checkAsync(current);
            record = co_await checked;
        }
        record.setVerifier(verifier, std::nullopt);
        record.save();
    }
    journal(hadPIN ? QStringLiteral("修改家长 PIN") : QStringLiteral("设置家长 PIN"), QString());
    if (!hadPIN)
        registerLoginItem();
}

QCoro::Task<LocalPIN> MacAdmin::changeFamilyPIN(QString current, PINVerifier verifier, qint64 epoch, LocalPIN record)
{
    MacPairing &pairing = *m_services.pairing;
    const PINBinding binding = *pairing.pinBinding();
    FamilyPINStore *store = pairing.familyPINs();
    QCoro::Task<FamilyPIN> reading = store->familyPIN(binding);
    const FamilyPIN family = co_await reading;
    if (pairing.pinEpoch() != epoch)
        throw AdminError(QStringLiteral("账户已变化，请重试。"));
    // Reloaded: the record may have changed while the cloud was read.
    record = LocalPIN::load();
    if (family.verifier) {
        record.setVerifier(family.verifier, binding.scope);
        record.save();
    }
    if (record.verifier) {
        QFuture<LocalPIN> checked = record.checkAsync(current);
        record = co_await checked;
    }
    QCoro::Task<> writing = store->updateFamilyPIN(verifier, family);
    co_await writing;
    if (pairing.pinEpoch() != epoch)
        throw AdminError(QStringLiteral("账户已变化，请刷新。"));
    record = LocalPIN::load();
    record.setVerifier(verifier, binding.scope);
    record.save();
    co_return record;
}

// MARK: Local reset, fingerprint binding, return to the local PIN

QCoro::Task<> MacAdmin::resetLocalPIN(QString answer, PINVerifier verifier)
{
    const LocalPIN record = LocalPIN::load();
    QFuture<LocalPIN> answered = record.checkRecoveryAnswerAsync(answer);
    const LocalPIN checked = co_await answered;
    QCoro::Task<> touching = verifyBoundTouch(QStringLiteral("重置本机家长 PIN"), checked);
    co_await touching;
    LocalPIN current = LocalPIN::load();
    current.applyLocalReset(verifier);
    journal(QStringLiteral("重置家长 PIN"), QStringLiteral("安全问题与 Touch ID"));
    refresh();
}

QCoro::Task<> MacAdmin::setTouchEnabled(bool wanted)
{
    QCoro::Task<bool> verifying = authorize(touchSettingTitle, false, nullptr);
    const bool verified = co_await verifying;
    if (!verified)
        co_return;
    if (!wanted) {
        unbindTouch();
        co_return;
    }
    QCoro::Task<> binding = bindTouch();
    co_await binding;
}

void MacAdmin::unbindTouch()
{
    try {
        LocalPIN record = LocalPIN::load();
        record.biometricState.reset();
        record.save();
    } catch (const std::exception &failure) {
        setLoginMessage(textOf(failure));
        return;
    }
    refresh();
    journal(QStringLiteral("关闭家长 Touch ID"), QString());
}

QCoro::Task<> MacAdmin::bindTouch()
{
    try {
        LocalPIN::load();
    } catch (const std::exception &failure) {
        setLoginMessage(textOf(failure));
        co_return;
    }
    QCoro::Task<int> confirming = m_services.alerts->ask(
        QStringLiteral("这个账户只登记了家长的指纹吗？"),
        QStringLiteral("指纹验证会认可这个账户中任何已登记的指纹。孩子也录入过指纹时，请继续使用家长 PIN。更改指纹后需要重新绑定。"),
        {QStringLiteral("仅有家长指纹，继续绑定"), QStringLiteral("取消")});
    const int answer = co_await confirming;
    if (answer != 0)
        co_return;
    Biometrics &biometrics = *m_services.biometrics;
    QCoro::Task<bool> probing = biometrics.canEvaluate();
    const bool available = co_await probing;
    if (!available) {
        setLoginMessage(touchUnavailable);
        co_return;
    }
    QCoro::Task<Biometrics::Outcome> evaluating = biometrics.evaluate(QStringLiteral("绑定此设备已登记的家长指纹"));
    const Biometrics::Outcome outcome = co_await evaluating;
    if (outcome == Biometrics::Outcome::cancelled || outcome == Biometrics::Outcome::rejected) {
        setLoginMessage(touchRefusal(outcome));
        co_return;
    }
    QByteArray state;
    if (outcome == Biometrics::Outcome::verified) {
        QCoro::Task<QByteArray> reading = biometrics.domainState();
        state = co_await reading;
    }
    if (state.isEmpty()) {
        setLoginMessage(touchUnavailable);
        co_return;
    }
    try {
        // Loaded again: the PIN may have changed while the alert and the reader waited.
        LocalPIN record = LocalPIN::load();
        record.biometricState = state;
        record.save();
    } catch (const std::exception &failure) {
        setLoginMessage(textOf(failure));
        co_return;
    }
    refresh();
    journal(QStringLiteral("绑定家长 Touch ID"), QString());
}

QCoro::Task<> MacAdmin::returnToLocalPIN()
{
    PINChallenge &challenge = *m_services.challenge;
    if (challenge.request() && challenge.request()->isPhone())
        challenge.finish(false);
    std::optional<QString> failure;
    try {
        QCoro::Task<> checking = AdminAccess::checkEntryMethod({
            .read = readEntryMethod,
            .askAdministrator = [this] { return authorizeAdministrator(); },
            .hasLocalPIN = [] { return LocalPIN::load().verifier.has_value(); },
            .write = writeEntryMethod,
        });
        co_await checking;
    } catch (const std::exception &error) {
        failure = textOf(error);
    }
    if (!failure)
        journal(QStringLiteral("切回本机 PIN"), administratorDetail);
    refresh();
    AdminAlerts &alerts = *m_services.alerts;
    QCoro::Task<int> telling = failure
        ? alerts.ask(QStringLiteral("未能切回本机 PIN"), *failure, {okButton})
        : alerts.ask(QStringLiteral("已切回本机 PIN"), QStringLiteral("请重新进入家长管理，输入原有的家长 PIN。"), {okButton});
    co_await telling;
}

// MARK: QML entry points

void MacAdmin::changePINFromForm(const QString &current, const QString &newPIN, bool byAdministrator)
{
    changePINForForm(current, newPIN, byAdministrator);
}

QCoro::Task<> MacAdmin::changePINForForm(QString current, QString newPIN, bool byAdministrator)
{
    QString failure;
    try {
        QFuture<PINVerifier> deriving = PINVerifier::validatingAsync(newPIN);
        const PINVerifier verifier = co_await deriving;
        QCoro::Task<> changing = changePIN(current, verifier, byAdministrator);
        co_await changing;
    } catch (const std::exception &error) {
        failure = textOf(error);
    }
    emit pinOperationFinished(failure);
}

void MacAdmin::resetLocalPINFromForm(const QString &answer, const QString &newPIN)
{
    resetLocalPINForForm(answer, newPIN);
}

QCoro::Task<> MacAdmin::resetLocalPINForForm(QString answer, QString newPIN)
{
    QString failure;
    try {
        QFuture<PINVerifier> deriving = PINVerifier::validatingAsync(newPIN);
        const PINVerifier verifier = co_await deriving;
        QCoro::Task<> resetting = resetLocalPIN(answer, verifier);
        co_await resetting;
    } catch (const std::exception &error) {
        failure = textOf(error);
    }
    emit pinOperationFinished(failure);
}

void MacAdmin::switchTouch(bool wanted)
{
    setTouchEnabled(wanted);
}

void MacAdmin::switchToLocalPIN()
{
    returnToLocalPIN();
}

// MARK: Journal and observable state

void MacAdmin::journal(const QString &action, const QString &detail) const
{
    m_services.journal->record(parentActor, action, detail, nullptr, ActivityModule::security);
}

bool MacAdmin::journalSuccess(const QString &detail) const
{
    return m_services.journal->record(parentActor, QStringLiteral("家长验证通过"), detail, nullptr,
                                      ActivityModule::security);
}

void MacAdmin::readLoginStatus()
{
    const SystemInfo::LoginItemStatus status = SystemInfo::loginItemStatus();
    if (status == m_loginStatus)
        return;
    m_loginStatus = status;
    emit loginStatusChanged();
}

void MacAdmin::setConfigured(bool configured)
{
    if (configured == m_configured)
        return;
    m_configured = configured;
    emit configuredChanged();
}

void MacAdmin::setProblem(const std::optional<QString> &problem)
{
    if (problem == m_problem)
        return;
    m_problem = problem;
    emit problemChanged();
}

void MacAdmin::setLoginMessage(const std::optional<QString> &message)
{
    if (message == m_loginMessage)
        return;
    m_loginMessage = message;
    emit loginMessageChanged();
}

void MacAdmin::setTouchFlag(bool enabled)
{
    if (enabled == m_touchEnabled)
        return;
    m_touchEnabled = enabled;
    emit touchEnabledChanged();
}

void MacAdmin::setUsesPhoneApproval(bool uses)
{
    if (uses == m_usesPhoneApproval)
        return;
    m_usesPhoneApproval = uses;
    emit usesPhoneApprovalChanged();
}

} // namespace kivora
