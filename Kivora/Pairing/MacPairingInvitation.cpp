#include "Kivora/Pairing/MacPairing.h"

#include "KivoraCore/FamilyCloud/FamilyPairing.h"
#include "KivoraCore/FamilyCloud/FamilyZone.h"
#include "KivoraPlatform/Cloud/CloudContainer.h"
#include "KivoraPlatform/Cloud/CloudError.h"

#include <QUrl>

namespace kivora {

namespace {

/// A pasted text is an invitation link when, trimmed, it is an "https" address (exactly in
/// small letters) with a host.
std::optional<QUrl> invitationLink(const QString &text)
{
    const QString trimmed = text.trimmed();
    const QUrl url(trimmed, QUrl::StrictMode);
    // QUrl writes the scheme in small letters, so the text's own spelling is checked.
    if (!url.isValid() || !trimmed.startsWith(QLatin1String("https:")) || url.host().isEmpty())
        return std::nullopt;
    return url;
}

} // namespace

QString MacPairing::invitationFailureText(const std::exception_ptr &failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const CloudError &error) {
        // The cloud's own texts are English and name its internals: each kind of failure
        // gets a sentence the parent can act on.
        if (error.isTransient())
            return invitationUnreachableText;
        switch (error.code()) {
        case CloudErrorCode::UnknownItem:
        case CloudErrorCode::ZoneNotFound:
        case CloudErrorCode::UserDeletedZone:
            return invitationNotFoundText;
        default:
            return QStringLiteral("无法接受这份 iCloud 邀请（iCloud 错误 %1），请让家长重新发送邀请链接。").arg(int(error.code()));
        }
    } catch (...) {
        return failureText(failure);
    }
}

QCoro::Task<> MacPairing::acceptInvitation(QString text)
{
    const std::optional<QUrl> link = invitationLink(text);
    if (!link) {
        setError(invalidInvitationText);
        co_return;
    }
    setAccepting(true);
    std::optional<CloudShareMetadata> metadata;
    std::exception_ptr failure;
    const Hold held = hold();
    try {
        metadata = co_await held.service->container().fetchShareMetadata(*link);
    } catch (...) {
        failure = std::current_exception();
    }
    if (held.gone())
        co_return;
    if (failure) {
        setError(invitationFailureText(failure));
        co_await refresh();
    } else {
        co_await accept(*metadata);
    }
    if (held.gone())
        co_return;
    setAccepting(false);
}

QCoro::Task<> MacPairing::accept(CloudShareMetadata metadata)
{
    setShowing(true);
    const QString zone = metadata.zoneID.zoneName;
    std::exception_ptr failure;
    const Hold held = hold();
    try {
        // Shares of the older single-child family; every other zone is a household's.
        if (FamilyZones::fromRawValue(zone)) {
            co_await held.service->accept(metadata);
        } else {
            const QUuid installation = QUuid::fromString(m_installation);
            co_await held.service->acceptHouseholdShare(metadata, false,
                                                        installation.isNull() ? std::nullopt
                                                                              : std::optional<QUuid>(installation));
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (held.gone())
        co_return;
    setError(failure ? std::optional<QString>(invitationFailureText(failure)) : std::nullopt);
    co_await refresh();
}

} // namespace kivora
