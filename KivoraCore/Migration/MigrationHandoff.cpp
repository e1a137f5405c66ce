/*
 * Decides whether the old computer may serve a request and what handoff state follows, and stores
 * that state as a property list. checkTransition first settles replay, snapshot and bound peer,
 * then afterAction applies the rules of the single action; inspect ends earlier, once the peer is
 * bound. Both are const and return a changed copy, so a refusal, which is thrown, leaves the
 * current state as it was, and an accepted request takes effect only once the caller keeps the
 * result.
 */
#include "KivoraCore/Migration/MigrationHandoff.h"

#include "KivoraCore/Foundation/JsonError.h"
#include "KivoraCore/Foundation/KivoraError.h"
#include "KivoraCore/Foundation/UuidText.h"
#include "KivoraCore/Migration/PropertyList.h"

#include <array>
#include <utility>

namespace kivora {

namespace {

constexpr std::array<std::pair<MigrationHandoff::Phase, const char *>, 4> handoffPhaseNames{{
    {MigrationHandoff::Phase::sending, "sending"},
    {MigrationHandoff::Phase::reserved, "reserved"},
    {MigrationHandoff::Phase::retired, "retired"},
    {MigrationHandoff::Phase::archived, "archived"},
}};

bool phaseBetween(MigrationHandoff::Phase phase, MigrationHandoff::Phase first, MigrationHandoff::Phase last)
{
    // Relies on the enumerators being declared in handoff order; reordering Phase would change
    // which actions are accepted.
    return phase >= first && phase <= last;
}

void requireHandoff(bool condition, const QString &sentence)
{
    if (!condition)
        throw PairingFailure(sentence);
}

} // namespace

QString MigrationHandoff::phaseText(Phase phase)
{
    for (const auto &[value, name] : handoffPhaseNames) {
        if (value == phase)
            return QLatin1String(name);
    }
    return {};
}

MigrationHandoff MigrationHandoff::checkTransition(const MigrationRequest &request, const QUuid &snapshot) const
{
    const auto last = sequences.constFind(request.client());
    // With 5 as the last accepted number, 5 is refused and 6 passes, as does 8: gaps are allowed.
    // A client with no entry yet may start at any number.
    requireHandoff(last == sequences.cend() || request.sequence() > last.value(), replayedText);
    MigrationHandoff next = *this;
    next.sequences.insert(request.client(), request.sequence());
    if (request.action() == MigrationRequest::Action::inspect) {
        requireHandoff(!peer || *peer == request.client(), boundElsewhereText);
        next.peer = request.client();
        return next;
    }
    requireHandoff(request.snapshot() && *request.snapshot() == snapshot, snapshotChangedText);
    // A withdraw in the sending phase with no peer bound succeeds without a phase change, so
    // asking again under a new number after a withdraw is not an error.
    if (request.action() == MigrationRequest::Action::withdraw && phase == Phase::sending && !peer)
        return next;
    requireHandoff(peer && *peer == request.client(), boundElsewhereText);
    // Called on next, not on this object, since afterAction copies its own object and would
    // otherwise lose the sequence just recorded.
    return next.afterAction(request);
}

MigrationHandoff MigrationHandoff::afterAction(const MigrationRequest &request) const
{
    MigrationHandoff next = *this;
    switch (request.action()) {
    case MigrationRequest::Action::block:
    case MigrationRequest::Action::reserve:
    case MigrationRequest::Action::withdraw:
        requireHandoff(phaseBetween(phase, Phase::sending, Phase::reserved), handedOverText);
        if (request.action() == MigrationRequest::Action::reserve)
            next.phase = Phase::reserved;
        if (request.action() == MigrationRequest::Action::withdraw) {
            // The peer is freed so that another computer can bind with inspect, while sequences
            // stays, so earlier requests remain refused.
            next.phase = Phase::sending;
            next.peer.reset();
        }
        break;
    case MigrationRequest::Action::pause:
        requireHandoff(phaseBetween(phase, Phase::sending, Phase::reserved), transferEndedText);
        break;
    case MigrationRequest::Action::release:
        // The target phase is accepted as well as the one before it, so a repeated release under a
        // new number stays retired instead of failing; finished works the same way with archived.
        requireHandoff(phaseBetween(phase, Phase::reserved, Phase::retired), wrongPhaseText);
        next.phase = Phase::retired;
        break;
    case MigrationRequest::Action::finished:
        requireHandoff(phaseBetween(phase, Phase::retired, Phase::archived), notCompleteText);
        next.phase = Phase::archived;
        break;
    case MigrationRequest::Action::inspect:
        break;
    }
    return next;
}

QVariantMap MigrationHandoff::toPlistValue() const
{
    QVariantMap map;
    map.insert(QStringLiteral("phase"), phaseText(phase));
    if (peer)
        map.insert(QStringLiteral("peer"), uuidText(*peer));
    QVariantMap seen;
    for (auto it = sequences.cbegin(); it != sequences.cend(); ++it)
        seen.insert(uuidText(it.key()), it.value());
    map.insert(QStringLiteral("sequences"), seen);
    return map;
}

MigrationHandoff MigrationHandoff::fromPlistValue(const QVariantMap &dictionary)
{
    MigrationHandoff handoff;
    const QString phase = PropertyList::requiredText(dictionary, QStringLiteral("phase"));
    bool known = false;
    for (const auto &[value, name] : handoffPhaseNames) {
        if (phase == QLatin1String(name)) {
            handoff.phase = value;
            known = true;
        }
    }
    if (!known)
        throw DecodingError(QStringLiteral("phase"), QStringLiteral("Cannot initialize Phase from invalid String value ") + phase);
    handoff.peer = PropertyList::optionalUuid(dictionary, QStringLiteral("peer"));
    if (dictionary.contains(QStringLiteral("sequences"))) {
        const QVariantMap seen = PropertyList::requiredDictionary(dictionary, QStringLiteral("sequences"));
        for (auto it = seen.cbegin(); it != seen.cend(); ++it) {
            // Key and value are wrapped as a two-entry dictionary so that the PropertyList readers
            // can check both.
            const QVariantMap entry{{QStringLiteral("client"), it.key()}, {QStringLiteral("sequence"), it.value()}};
            handoff.sequences.insert(PropertyList::requiredUuid(entry, QStringLiteral("client")),
                                     PropertyList::requiredInteger(entry, QStringLiteral("sequence")));
        }
    }
    return handoff;
}

} // namespace kivora
