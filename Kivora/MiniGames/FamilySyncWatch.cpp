/*
 * Turns the fall of the pairing's refreshing property into passFinished on one process-wide relay,
 * so receivers can register before a pairing is installed and stay connected when it is replaced.
 */
#include "Kivora/MiniGames/FamilySyncWatch.h"

#include <QVariant>

namespace kivora {

FamilySyncWatch &FamilySyncWatch::relay()
{
    static FamilySyncWatch watch;
    return watch;
}

void FamilySyncWatch::setPairing(QObject *pairing)
{
    FamilySyncWatch &watch = relay();
    if (watch.m_pairing)
        disconnect(watch.m_pairing, nullptr, &watch, nullptr);
    watch.m_pairing = pairing;
    // String-based because only a plain QObject is known here; the signal's name is matched at run
    // time.
    if (pairing)
        connect(pairing, SIGNAL(refreshingChanged()), &watch, SLOT(refreshingChanged()));
}

void FamilySyncWatch::onPassFinished(QObject *receiver, std::function<void()> finished)
{
    connect(&relay(), &FamilySyncWatch::passFinished, receiver, std::move(finished));
}

void FamilySyncWatch::refreshingChanged()
{
    if (m_pairing && !m_pairing->property("refreshing").toBool())
        emit passFinished();
}

} // namespace kivora
