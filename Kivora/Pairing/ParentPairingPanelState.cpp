/*
 * Gives the parent centre the pairing model's status as ready texts. The getters ask the model on
 * each call, and five of its signals are joined into changed(), which makes QML read them again.
 * The administrator answer is the exception: it is taken once in the constructor and has no
 * signal.
 */
#include "Kivora/Pairing/ParentPairingPanelState.h"

#include "Kivora/Pairing/MacPairing.h"
#include "Kivora/Pairing/MacPairingViewState.h"
#include "KivoraCore/Diagnostics/DeviceHealth.h"

namespace kivora {

ParentPairingPanelState::ParentPairingPanelState(QObject *parent)
    : ParentPairingPanelState(MacPairing::shared(), [] { return DeviceHealth::shared().administrator(); }, parent)
{
}

// An unknown answer from administrator counts as false, so the warning appears only on a definite
// yes.
ParentPairingPanelState::ParentPairingPanelState(MacPairing &pairing,
                                                 std::function<std::optional<bool>()> administrator, QObject *parent)
    : QObject(parent)
    , m_pairing(&pairing)
    , m_administrator(administrator().value_or(false))
{
    for (const auto signal : {&MacPairing::stateChanged, &MacPairing::assignmentMessageChanged,
                              &MacPairing::refreshingChanged, &MacPairing::offlineChanged, &MacPairing::lastSyncChanged})
        connect(&pairing, signal, this, &ParentPairingPanelState::changed);
}

QString ParentPairingPanelState::statusMessage() const
{
    return m_pairing->state().message;
}

QString ParentPairingPanelState::assignmentMessage() const
{
    return m_pairing->assignmentMessage().value_or(QString());
}

QString ParentPairingPanelState::activityLine() const
{
    if (m_pairing->refreshing())
        return syncingText;
    return m_pairing->offline() ? offlineText : QString();
}

QString ParentPairingPanelState::lastSyncText() const
{
    return pairingTimeText(m_pairing->lastSync());
}

} // namespace kivora
