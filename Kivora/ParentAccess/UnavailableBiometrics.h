#pragma once

#include "KivoraPlatform/Biometrics/Biometrics.h"

namespace kivora {

/// A desktop without a fingerprint reader: nothing can be evaluated, so the parent's
/// fingerprint is never offered and binding it reports that it is not available.
class UnavailableBiometrics final : public Biometrics {
public:
    QCoro::Task<bool> canEvaluate() override { co_return false; }
    QCoro::Task<QByteArray> domainState() override { co_return QByteArray(); }
    QCoro::Task<Outcome> evaluate(QString) override { co_return Outcome::unavailable; }
    void cancel() override {}
};

} // namespace kivora
