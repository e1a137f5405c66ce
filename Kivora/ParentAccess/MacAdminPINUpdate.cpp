/*
 * Saves the parent PIN by passing the current PIN, the new verifier and the reset flag to
 * `MacAdmin::changePIN` and awaiting it; an exception thrown there reaches whoever awaits
 * `commitPIN`.
 */
#include "Kivora/ParentAccess/MacAdminPINUpdate.h"

#include "Kivora/ParentAccess/MacAdmin.h"

namespace kivora {

MacAdminPINUpdate::MacAdminPINUpdate(QObject *parent)
    : MacAdminPINUpdate(MacAdmin::shared(), parent)
{
}

MacAdminPINUpdate::MacAdminPINUpdate(MacAdmin &admin, QObject *parent)
    : PINCommitter(parent)
    , m_admin(admin)
{
}

QCoro::Task<> MacAdminPINUpdate::commitPIN(QString current, PINVerifier verifier, bool reset)
{
    QCoro::Task<> changing = m_admin.changePIN(current, verifier, reset);
    co_await changing;
}

} // namespace kivora
