#pragma once

#include "KivoraPlatform/Authorization/AdministratorRight.h"

#include <QDBusConnection>
#include <QString>

#include <memory>

namespace kivora {

class UserDefaults;

/// The administrator right through polkit on the system bus: CheckAuthorization of one
/// action for this process (its pid and start time), with user interaction allowed, so the
/// desktop's authentication agent shows its own password prompt. The window never blocks:
/// the answer may take as long as the person needs.
///
/// Answers: authorized = `granted`; the person dismissed the prompt (polkit's
/// "polkit.dismissed" detail, or its Cancelled error) = `cancelled`; not authorized =
/// `refused`; no polkit, an action polkit does not know, or no authentication agent to
/// ask with = `unavailable`. One request at a time; a second one meanwhile answers
/// `unavailable`. GUI thread.
class PolkitAdministratorRight : public AdministratorRight {
public:
    /// The setting that names the polkit action to check.
    static inline const QString actionSettingKey = QStringLiteral("administratorRight.polkitAction");
    /// Our own action, declared in resources/polkit (administrators, password kept a while).
    static inline const QString defaultActionId = QStringLiteral("com.veltrin.kivora.administrator");

    /// The action named by the setting, else our own.
    static QString configuredActionId(const UserDefaults &defaults);

    /// Asks polkit on `systemBus` (tests pass a private bus) about `actionId`.
    PolkitAdministratorRight(const QDBusConnection &systemBus, QString actionId);
    /// Withdraws a pending check, so its prompt closes.
    ~PolkitAdministratorRight() override;

    QCoro::Task<Answer> request() override;

    /// Withdraws the pending check (CancelCheckAuthorization): its prompt closes and the
    /// request answers `cancelled` when polkit confirms. Does nothing when none is pending.
    void cancel();

    QString actionId() const { return m_actionId; }

private:
    struct Check {
        QString cancellationId;
        bool withdrawn = false;
    };

    QDBusConnection m_bus;
    QString m_actionId;
    std::shared_ptr<Check> m_pending;
};

} // namespace kivora
