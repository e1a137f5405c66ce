#include "Kivora/Pairing/MacPairing.h"

#include "KivoraCore/FamilyCloud/FamilyPairing.h"
#include "KivoraCore/FamilyCloud/FamilyZone.h"
#include "KivoraPlatform/Cloud/CloudContainer.h"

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
    try {
        metadata = co_await service().container().fetchShareMetadata(*link);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        setError(failureText(failure));
        co_await refresh();
    } else {
        co_await accept(*metadata);
    }
    setAccepting(false);
}

QCoro::Task<> MacPairing::accept(CloudShareMetadata metadata)
{
    setShowing(true);
    const QString zone = metadata.zoneID.zoneName;
    std::exception_ptr failure;
    try {
        // Shares of the older single-child family; every other zone is a household's.
        if (FamilyZones::fromRawValue(zone)) {
            co_await service().accept(metadata);
        } else {
            const QUuid installation = QUuid::fromString(m_installation);
            co_await service().acceptHouseholdShare(metadata, false,
                                                    installation.isNull() ? std::nullopt
                                                                          : std::optional<QUuid>(installation));
        }
    } catch (...) {
        failure = std::current_exception();
    }
    setError(failure ? std::optional<QString>(failureText(failure)) : std::nullopt);
    co_await refresh();
}

} // namespace kivora
