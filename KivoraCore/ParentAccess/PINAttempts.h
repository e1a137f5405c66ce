#pragma once

#include "KivoraCore/Foundation/Date.h"

#include <QJsonValue>
#include <QString>

namespace kivora {

/// Failed tries of a PIN (or recovery answer) and the lock-out they earned. Shared by the
/// parent PIN record and the child's sign-in PIN; JSON {"failures": n, "until": date}.
struct PINAttempts {
    /// The earliest representable instant (year 1): "never locked".
    static constexpr Date distantPast{-63114076800.0};
    /// Failures allowed before the first lock-out.
    static constexpr qint64 freeFailures = 2;
    static constexpr double firstLockoutSeconds = 300;
    /// From this failure on the wait stops doubling.
    static constexpr qint64 longestLockoutFailure = 23;

    qint64 failures = 0;
    Date until = distantPast;

    /// How long the `failures`-th failure in a row locks further tries out: nothing for the
    /// first two, 300 s for the third, doubling with each further failure up to 300 × 2^20 s.
    static double lockoutSeconds(qint64 failures);

    /// Counts one failed try at `now` and starts the lock-out it earns.
    void recordFailure(Date now);
    /// Forgets every failure.
    void reset() { *this = PINAttempts(); }

    bool isLockedOut(Date now) const { return until > now; }
    /// Throws `PairingFailure` "尝试次数过多，请在 <until> 后重试。" while locked out at `now`.
    void checkLockout(Date now) const;

    static PINAttempts fromJson(const QJsonValue &value);
    QJsonValue toJson() const;

    bool operator==(const PINAttempts &) const = default;
};

} // namespace kivora
