/*
 * Builds the account's pairing code and makes sure cloud subscriptions exist. The small ensure
 * methods each pick a record type and a subscription id and hand them to ensureSubscription, which
 * looks the id up and saves a subscription when there is none.
 */
#include "KivoraCore/FamilyCloud/FamilyPairing.h"

#include "KivoraPlatform/Cloud/CloudError.h"

namespace kivora {

QCoro::Task<QString> FamilyPairing::receiveCode()
{
    const QString account = co_await accountRecordName();
    co_return QStringLiteral("KV1.") + account;
}

QCoro::Task<void> FamilyPairing::ensureSubscription(QString recordType, QString subscriptionID, bool shared)
{
    CloudDatabase database = shared ? m_container.sharedDatabase() : m_container.privateDatabase();
    try {
        co_await database.fetchSubscription(subscriptionID);
        // Found by id alone: the record type of the stored subscription is not compared, so
        // another type needs another id.
        co_return;
    } catch (const CloudError &error) {
        // UnknownItem is the one answer that means "not there yet"; other failures go to the
        // caller and nothing is saved.
        if (error.code() != CloudErrorCode::UnknownItem)
            throw;
    }
    // Stands after the handler because C++ allows no co_await inside a catch block.
    const CloudSubscription wanted(subscriptionID, recordType, true);
    co_await database.saveSubscription(wanted);
}

QCoro::Task<void> FamilyPairing::ensureChildRecordSubscription(ChildRecordSubscription which, bool shared)
{
    if (which == ChildRecordSubscription::trainingBackup)
        co_await ensureSubscription(QStringLiteral("KVTrainingBackup"), QStringLiteral("kivora-parent-activity-v1"), shared);
    else
        co_await ensureSubscription(QStringLiteral("KVAssignedChild"), QStringLiteral("kivora-mac-policy-v1"), shared);
}

QCoro::Task<void> FamilyPairing::ensureVideoReviewSubscription(bool shared)
{
    co_await ensureSubscription(QStringLiteral("KVVideoLibraryReport"), QStringLiteral("kivora-parent-video-reviews-v1"),
                                shared);
}

QCoro::Task<void> FamilyPairing::ensureAuditEventSubscription(bool shared)
{
    co_await ensureSubscription(QStringLiteral("KVActivityEvent"), auditEventSubscriptionID, shared);
}

} // namespace kivora
