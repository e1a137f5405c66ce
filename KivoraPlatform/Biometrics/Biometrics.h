#pragma once

#include <QByteArray>
#include <QString>
#include <QCoro/QCoroTask>

namespace kivora {

/// The desktop's fingerprint reader, used to recognise the parent's own finger.
/// GUI thread; every call is asynchronous so the window never blocks.
class Biometrics {
public:
    enum class Outcome {
        verified,    ///< an enrolled finger matched
        rejected,    ///< a finger was read and did not match, or the reader gave up
        cancelled,   ///< the person or the program cancelled the scan
        unavailable, ///< no reader, no fingerprint service, or no enrolled finger
    };

    virtual ~Biometrics() = default;

    /// True when a reader is present and this user has enrolled at least one finger.
    virtual QCoro::Task<bool> canEvaluate() = 0;
    /// A digest of the reader and of the list of enrolled fingers: enrolling or deleting a
    /// finger changes it. Empty when `canEvaluate()` would be false.
    virtual QCoro::Task<QByteArray> domainState() = 0;
    /// Asks for any enrolled finger; `reason` is the prompt the program shows meanwhile.
    virtual QCoro::Task<Outcome> evaluate(QString reason) = 0;
    /// Ends a running `evaluate` with `cancelled`; does nothing when none runs.
    virtual void cancel() = 0;
};

} // namespace kivora
