#pragma once

#include "Kivora/ParentAccess/PINCommitter.h"

#include <QtQmlIntegration/qqmlintegration.h>

namespace kivora {

class MacAdmin;

/// The parent PIN form's save on the parent settings page: the parent-access model's PIN
/// update (`MacAdmin::changePIN`), with the current PIN on the change path and the
/// administrator right on the reset path. GUI thread.
class MacAdminPINUpdate : public PINCommitter {
    Q_OBJECT
    QML_ELEMENT

public:
    /// Over the shared model.
    explicit MacAdminPINUpdate(QObject *parent = nullptr);
    MacAdminPINUpdate(MacAdmin &admin, QObject *parent = nullptr);

    QCoro::Task<> commitPIN(QString current, PINVerifier verifier, bool reset) override;

private:
    MacAdmin &m_admin;
};

} // namespace kivora
