// Entering the parent centre by a parent's approval on the phone: the request filed in the
// family's cloud, the wait for its answer and the withdrawal that ends every request.
#include "Kivora/ParentAccess/MacAdmin.h"

#include "Kivora/Pairing/MacPairing.h"
#include "Kivora/ParentAccess/AdminError.h"
#include "KivoraCore/Activity/MacActivityLog.h"
#include "KivoraCore/FamilyCloud/AdminAccessRequest.h"
#include "KivoraCore/FamilyCloud/FamilyPairing.h"
#include "KivoraCore/FamilyCloud/ParentEntryMethod.h"
#include "KivoraCore/Foundation/KivoraError.h"
#include "KivoraCore/Foundation/OperationCancelled.h"
#include "KivoraPlatform/Clock/Clock.h"

#include <QCoroTimer>
#include <QPointer>

#include <algorithm>
#include <chrono>

// g++ 12 gives a coroutine's frame the linkage of its function (GCC bug 101118), and in a
// unity batch this file is not the main file: it warns of the frame's lambdas, awaiters and
// Qt's logging holders as if they were members of a class in a header. Only for this file.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wsubobject-linkage"

namespace kivora {

namespace {

/// How often a wait on the continuous clock looks at the clock and at its cancellation.
constexpr double clockTick = 0.25;

/// Waits until `seconds` have passed on the program's continuous clock (which keeps counting
/// while the computer sleeps, and which tests move); false when `cancel` fired first.
QCoro::Task<bool> waitOnContinuousClock(double seconds, CancellationToken cancel)
{
    const double until = Clock::current().continuousTime() + seconds;
    while (!cancel.isCancelled()) {
        const double left = until - Clock::current().continuousTime();
        if (left <= 0)
            co_return true;
        const auto step = std::chrono::milliseconds(qint64(std::min(left, clockTick) * 1000) + 1);
        co_await QCoro::sleepFor(step);
    }
    co_return false;
}

/// Marks `request` withdrawn in the cloud; started and not awaited, its failure dropped.
QCoro::Task<> withdrawQuietly(QPointer<MacPairing> pairing, AdminAccessRequest request, PairedMacEndpoint endpoint)
{
    if (!pairing)
        co_return;
    try {
        QCoro::Task<void> withdrawing = pairing->service().withdrawAdminAccessRequest(request, endpoint);
        co_await withdrawing;
    } catch (const std::exception &) {
        // The request then keeps its expiry; nobody waits for its answer any more.
    }
}

} // namespace

QCoro::Task<> MacAdmin::authorizeByPhone(QUuid family, CancellationToken cancel)
{
    if (!m_services.pairing)
        throw AdminError(notPaired);
    QPointer<MacPairing> pairing(m_services.pairing);
    const auto startEpoch = pairing->pinEpoch();
    QCoro::Task<PairedMacEndpoint> reading = pairing->pairedEndpoint();
    const PairedMacEndpoint endpoint = co_await reading;
    if (cancel.isCancelled())
        throw OperationCancelled();
    if (!pairing)
        throw OperationCancelled();
    if (endpoint.family != family)
        throw AdminError(otherFamily);

    const AdminAccessRequest request = AdminAccessRequest::make(endpoint, Date::now());
    // The request dies at its expiry date or, should the wall clock be set back, once its
    // lifetime has passed on the continuous clock, whichever comes first.
    const double deadline = Clock::current().continuousTime() + AdminAccessRequest::lifetime;
    const auto expired = [&request, deadline] {
        return !request.isLive(Date::now()) || Clock::current().continuousTime() >= deadline;
    };
    const auto withdraw = [pairing, request, endpoint] { withdrawQuietly(pairing, request, endpoint); };

    try {
        QCoro::Task<void> submitting = pairing->service().submitAdminAccessRequest(request, endpoint, cancel);
        co_await submitting;
    } catch (const std::exception &) {
        withdraw();
        throw;
    }

    std::optional<bool> answer;
    while (!answer) {
        if (expired()) {
            withdraw();
            throw AdminError(phoneExpired);
        }
        if (cancel.isCancelled() || !pairing) {
            withdraw();
            throw OperationCancelled();
        }
        try {
            QCoro::Task<std::optional<bool>> polling = pairing->service().adminAccessReply(request, endpoint);
            answer = co_await polling;
        } catch (const std::exception &) {
            withdraw();
            throw;
        }
        if (answer)
            break;
        QCoro::Task<bool> sleeping = waitOnContinuousClock(phonePollSeconds, cancel);
        if (!co_await sleeping) {
            withdraw();
            throw OperationCancelled();
        }
    }
    if (cancel.isCancelled() || !pairing) {
        withdraw();
        throw OperationCancelled();
    }
    if (!*answer) {
        withdraw();
        throw AdminError(phoneRefused);
    }

    bool unchanged = false;
    try {
        unchanged = !expired() && pairing->pinEpoch() == startEpoch
                    && ParentEntryMethod::loadStored() == ParentEntryMethod::phone(family);
    } catch (const std::exception &) {
        withdraw();
        throw;
    }
    if (!unchanged) {
        withdraw();
        throw AdminError(phoneApprovalChanged);
    }
    if (!m_services.journal->record(QStringLiteral("家长"), QStringLiteral("家长验证通过"), phoneApprovalDetail, nullptr,
                                    ActivityModule::security)) {
        withdraw();
        throw PairingFailure(journalFailure);
    }
    withdraw();
}

} // namespace kivora

#pragma GCC diagnostic pop
