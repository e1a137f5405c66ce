#pragma once

#include "KivoraCore/ParentAccess/PINVerifier.h"

#include <QCoroTask>
#include <QObject>
#include <QString>
#include <QtQmlIntegration/qqmlintegration.h>

namespace kivora {

/// Where a parent PIN form saves: the host of a `PINEditorForm` gives one. Hosts decide
/// what they check (the current PIN, an administrator or another identity proof on the reset
/// path) and where the verifier is stored. GUI thread.
class PINCommitter : public QObject {
    Q_OBJECT
    QML_ANONYMOUS

public:
    using QObject::QObject;

    /// Saves the PIN whose verifier is `verifier`. `current` is the current PIN as typed
    /// (empty on the reset path), `reset` is set when the parent chose "忘记 PIN". Returns
    /// once the new PIN is in force; throws one sentence, shown unchanged, when it is not.
    virtual QCoro::Task<> commitPIN(QString current, PINVerifier verifier, bool reset) = 0;
};

} // namespace kivora
