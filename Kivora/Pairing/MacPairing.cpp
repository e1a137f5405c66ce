#include "Kivora/Pairing/MacPairing.h"

#include "KivoraCore/FamilyCloud/FamilyPairing.h"
#include "KivoraCore/Foundation/KivoraError.h"
#include "KivoraPlatform/Cloud/CloudContainer.h"
#include "KivoraPlatform/Defaults/UserDefaults.h"

namespace kivora {

MacPairing &MacPairing::shared()
{
    static MacPairing *pairing = new MacPairing;
    return *pairing;
}

MacPairing::MacPairing(Services services, QObject *parent)
    : QObject(parent), m_services(services)
{
    const std::optional<QString> stored = defaults().optionalString(installationKey);
    m_installation = stored.value_or(QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper());
    defaults().set(installationKey, m_installation);
}

MacPairing::MacPairing(QObject *parent)
    : MacPairing(Services(), parent)
{
}

MacPairing::~MacPairing() = default;

UserDefaults &MacPairing::defaults() const
{
    return m_services.defaults ? *m_services.defaults : UserDefaults::standard();
}

FamilyPairing &MacPairing::service()
{
    if (!m_service) {
        CloudContainer *container = m_services.container;
        if (!container) {
            m_ownContainer = CloudContainer::fromSettings(defaults());
            container = m_ownContainer.get();
        }
        m_service = std::make_unique<FamilyPairing>(*container, defaults());
    }
    return *m_service;
}

void MacPairing::setChangingPIN(bool changing)
{
    if (changing == m_changingPIN)
        return;
    m_changingPIN = changing;
    emit changingPINChanged();
}

int MacPairing::advancePINEpoch()
{
    return ++m_pinEpoch;
}

QCoro::Task<PairedMacEndpoint> MacPairing::pairedEndpoint()
{
    const QUuid installation = QUuid::fromString(m_installation);
    if (installation.isNull())
        throw PairingFailure(notPairedText);
    QCoro::Task<std::optional<PairedMacEndpoint>> reading = service().pairedEndpoint(installation);
    const std::optional<PairedMacEndpoint> endpoint = co_await reading;
    if (!endpoint)
        throw PairingFailure(notPairedText);
    co_return *endpoint;
}

void MacPairing::setPINProblem(const std::optional<QString> &problem)
{
    if (problem == m_pinProblem)
        return;
    m_pinProblem = problem;
    emit pinProblemChanged();
}

QCoro::Task<> MacPairing::refresh()
{
    setRefreshing(true);
    // Without a family connection there is no household to read.
    setRefreshing(false);
    co_return;
}

void MacPairing::rebindProfiles()
{
    // No profile is bound to a cloud account in this build.
}

QCoro::Task<> MacPairing::acceptShare(QJsonObject)
{
    // No family cloud to join in this build.
    co_return;
}

void MacPairing::setRefreshing(bool refreshing)
{
    if (refreshing == m_refreshing)
        return;
    m_refreshing = refreshing;
    emit refreshingChanged();
}

} // namespace kivora
