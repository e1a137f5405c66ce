#include "Kivora/Pairing/MacPairing.h"

#include "KivoraCore/Foundation/KivoraError.h"

namespace kivora {

MacPairing &MacPairing::shared()
{
    static MacPairing *pairing = new MacPairing;
    return *pairing;
}

MacPairing::MacPairing(QObject *parent)
    : QObject(parent)
{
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
    // Without a family connection this computer has no installation paired with a family.
    throw PairingFailure(notPairedText);
    co_return {};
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
