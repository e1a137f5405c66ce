// The family board tables between this computer and the parents' phones: the computer
// publishes its tables' states in its activity zone and reads each parent's input from its
// control zone; a parent reads the states and writes the inputs.
#include "KivoraCore/FamilyCloud/FamilyPairing.h"

#include "KivoraCore/BoardTables/FamilyJunqiInput.h"
#include "KivoraCore/BoardTables/FamilyJunqiTables.h"
#include "KivoraCore/BoardTables/JunqiRoom.h"
#include "KivoraCore/FamilyCloud/RecordPayload.h"
#include "KivoraCore/Foundation/KivoraError.h"
#include "KivoraCore/Foundation/UuidText.h"
#include "KivoraCore/Household/DeviceZones.h"
#include "KivoraCore/Household/InactiveDeviceBinding.h"
#include "KivoraPlatform/Logging/LoggingCategory.h"

#include <exception>

namespace kivora {

namespace {

KIVORA_LOGGING_CATEGORY(familyTablesLog, "FamilyTables")

QString junqiBindingChanged()
{
    return QStringLiteral("孩子或设备的配对已变更，请重新邀请。");
}

// One record per child holds all of the child's tables. The device is not in the name, as the
// record lies in that device's activity zone.
QString junqiStateRecordName(const JunqiBinding &binding)
{
    return QStringLiteral("junqi-") + uuidText(binding.child);
}

// All parents write to the same record of a room, so whoever writes first holds the seat and the
// others find it taken.
QString junqiInputRecordName(const QUuid &room)
{
    return QStringLiteral("junqi-input-") + uuidText(room);
}

/// The binding of the assignment's child, which a room of this computer must carry.
bool roomBelongsTo(const JunqiRoom &room, const MacAssignment &assignment)
{
    // A room without a binding belongs to no family table and is refused before the comparison.
    return room.binding && room.binding == JunqiBinding::of(assignment.family, assignment.child);
}

/// Both absent, or the same text.
bool sameJunqiRequest(const std::optional<QString> &first, const std::optional<QString> &second)
{
    return first == second;
}

} // namespace

// Confirms against the control zone that a binding still holds: the zone's marker names the
// family, the child's record is there and not withdrawn, and the binding worked out from that
// record equals the given one. Callers run it just before they publish, deliver or write, so that
// a pairing changed meanwhile is noticed.
QCoro::Task<CloudZoneID> FamilyPairing::junqiControlZone(JunqiBinding binding, QString owner)
{
    const CloudZoneID control = DeviceZones::control(binding.device, owner);
    QCoro::Task<std::optional<CloudRecord>> fetchingMarker = record(QStringLiteral("household"), control, database(control));
    const std::optional<CloudRecord> marker = co_await fetchingMarker;
    if (!marker || marker->valueAs<QString>(QStringLiteral("familyID")) != uuidText(binding.family))
        throw InactiveDeviceBinding(junqiBindingChanged());
    QCoro::Task<std::optional<CloudRecord>> fetchingChild =
        record(uuidText(binding.child), control, database(control));
    const std::optional<CloudRecord> child = co_await fetchingChild;
    // The mere presence of the field counts as withdrawn, whatever its value.
    if (!child || child->hasValue(QStringLiteral("withdrawn")))
        throw InactiveDeviceBinding(junqiBindingChanged());
    const HouseholdChild assigned = decodeRecordPayload<HouseholdChild>(*child);
    if (JunqiBinding::of(binding.family, assigned) != binding)
        throw InactiveDeviceBinding(junqiBindingChanged());
    co_return control;
}

// Merges the room's state into the child's stored tables, so the other tables in the record are
// kept, and saves only when the merge changed something.
QCoro::Task<void> FamilyPairing::publishJunqiState(JunqiRoom room, MacAssignment assignment)
{
    if (!roomBelongsTo(room, assignment))
        throw InactiveDeviceBinding(QStringLiteral("此邀请已失效。"));
    const JunqiBinding binding = *room.binding;
    const QString name = junqiStateRecordName(binding);
    QCoro::Task<std::optional<CloudRecord>> fetching = record(name, assignment.activity, database(assignment.activity));
    const std::optional<CloudRecord> stored = co_await fetching;
    const FamilyJunqiState state = FamilyJunqiState::of(room, binding);
    FamilyJunqiTables tables{state, {}};
    if (stored) {
        tables = decodeRecordPayload<FamilyJunqiTables>(*stored);
        if (!tables.merge(state))
            co_return;
    } else if (room.closed) {
        // A table that was closed before it was ever published has nothing to withdraw, so no
        // record is created for it.
        co_return;
    }
    // A closed table is still marked closed when the control zone no longer confirms it.
    if (!room.closed) {
        QCoro::Task<CloudZoneID> checking = junqiControlZone(binding, assignment.zoneOwner());
        co_await checking;
    }
    CloudRecord saving = stored ? *stored : CloudRecord(junqiStateType, CloudRecordID(name, assignment.activity));
    setRecordPayload(saving, tables.toJson());
    QCoro::Task<CloudRecord> saved = saveRecord(saving);
    co_await saved;
}

// Returns a parent's input only if it is meant for this room, not yet handled, written by the
// player it names, and still covered by the pairing. Input that fails one of the first three tests
// gives none; a lost pairing throws.
QCoro::Task<std::optional<FamilyJunqiInput>> FamilyPairing::pendingJunqiInput(JunqiRoom room, MacAssignment assignment)
{
    if (!roomBelongsTo(room, assignment))
        throw InactiveDeviceBinding(QStringLiteral("此棋局的设备绑定已变更。"));
    const JunqiBinding binding = *room.binding;
    const CloudZoneID control = DeviceZones::control(binding.device, assignment.zoneOwner());
    QCoro::Task<std::optional<CloudRecord>> fetching = record(junqiInputRecordName(room.id), control, database(control));
    const std::optional<CloudRecord> stored = co_await fetching;
    if (!stored)
        co_return std::nullopt;
    const FamilyJunqiInput input = decodeRecordPayload<FamilyJunqiInput>(*stored);
    if (input.room != room.id)
        co_return std::nullopt;
    // Once the seat is taken, an input whose command id equals that of the room's last receipt is
    // done: with receipt "a", input "a" gives none and input "b" is delivered. Two absent ids are
    // equal too, so a plain acceptance is not delivered again after the parent has joined.
    if (room.hasOpponent()
        && sameJunqiRequest(input.commandID(), room.receipt ? std::optional<QString>(room.receipt->id) : std::nullopt))
        co_return std::nullopt;
    // The seat goes to whoever wrote the record, never to a name another writer put in it.
    std::optional<QString> writer = stored->lastModifiedUserRecordName();
    // The service names the signed-in account by a placeholder, while `player` holds the real
    // record name. Without this step, a parent sharing the computer's account could never match.
    if (writer == QLatin1String(CloudZoneID::currentUserDefaultName)) {
        QCoro::Task<QString> naming = accountRecordName();
        writer = co_await naming;
    }
    if (writer != input.player)
        co_return std::nullopt;
    // Left until last, so the extra reads happen only when there is an input to hand over.
    QCoro::Task<CloudZoneID> checking = junqiControlZone(binding, assignment.zoneOwner());
    co_await checking;
    co_return input;
}

QCoro::Task<void> FamilyPairing::ensureJunqiSubscription(bool states, bool shared)
{
    QCoro::Task<void> ensuring = states ? ensureSubscription(junqiStateType, junqiStatesSubscriptionID, shared)
                                        : ensureSubscription(junqiInputType, junqiInputsSubscriptionID, shared);
    co_await ensuring;
}

// Lists the child's open tables under the given binding. Without a record the list is empty; a
// binding of another family throws.
QCoro::Task<QList<FamilyJunqiState>> FamilyPairing::junqiStates(JunqiBinding binding, Household household)
{
    if (binding.family != household.id)
        throw InactiveDeviceBinding(QStringLiteral("家庭已变更。"));
    const CloudZoneID activity = DeviceZones::activity(binding.device, household.zone.ownerName);
    QCoro::Task<std::optional<CloudRecord>> fetching = record(junqiStateRecordName(binding), activity, database(activity));
    const std::optional<CloudRecord> stored = co_await fetching;
    if (!stored)
        co_return QList<FamilyJunqiState>{};
    const FamilyJunqiTables tables = decodeRecordPayload<FamilyJunqiTables>(*stored);
    // A table that does not decode is left out and logged once.
    for (const FamilyJunqiTables::Unreadable &table : tables.unreadable)
        logSkippedEntryOnce(familyTablesLog(), QStringLiteral("家庭棋桌"), stored->recordID(), table.json, table.reason);
    QList<FamilyJunqiState> open{tables.first};
    open.append(tables.others);
    // Tables of an earlier pairing may still lie in the same record, so the binding is compared as
    // well as the closed mark.
    open.removeIf([&binding](const FamilyJunqiState &state) { return state.closed || state.binding != binding; });
    if (const std::optional<CloudDate> modified = stored->modificationDate()) {
        // The time comes from the record, so all its tables get the same one, even those that the
        // last save did not touch.
        for (FamilyJunqiState &state : open)
            state.observedAt = Date(modified->secondsSinceReferenceDate);
    }
    co_return open;
}

QCoro::Task<void> FamilyPairing::sendJunqiInput(FamilyJunqiState state, Household household,
                                                std::optional<Command> command)
{
    // Without a command this accepts the invitation; with one it sends a move. The tables are read
    // again first because `state` may be out of date: the later checks use the published table,
    // and `state` supplies only the room and the binding.
    QCoro::Task<QList<FamilyJunqiState>> reading = junqiStates(state.binding, household);
    const QList<FamilyJunqiState> published = co_await reading;
    const auto listed = std::find_if(published.begin(), published.end(),
                                     [&state](const FamilyJunqiState &table) { return table.room == state.room; });
    if (listed == published.end())
        throw PairingFailure(QStringLiteral("本次邀请已结束。"));
    const FamilyJunqiState table = *listed;
    QCoro::Task<CloudZoneID> checking = junqiControlZone(state.binding, household.zone.ownerName);
    const CloudZoneID control = co_await checking;
    QCoro::Task<QString> naming = accountRecordName();
    const QString me = co_await naming;
    const FamilyJunqiInput input{state.room, me, command};
    const QString name = junqiInputRecordName(state.room);

    QCoro::Task<std::optional<CloudRecord>> fetching = record(name, control, database(control));
    const std::optional<CloudRecord> stored = co_await fetching;
    if (stored) {
        const FamilyJunqiInput existing = decodeRecordPayload<FamilyJunqiInput>(*stored);
        if (existing.player != me)
            throw PairingFailure(QStringLiteral("另一位家长已接受邀请。"));
        // The seat is already this parent's. Writing again without a command would wipe out a move
        // that the computer may not have read yet.
        if (!command)
            co_return;
        if (sameJunqiRequest(existing.commandID(), input.commandID()))
            co_return;
        // The record has room for one command, so the next one must wait until the last is
        // confirmed. With "a" stored, "b" is refused until the table's receipt names "a".
        if (existing.commandID() && (!table.receipt || table.receipt->id != *existing.commandID()))
            throw PairingFailure(QStringLiteral("请等待孩子的电脑确认上一步。"));
    }
    // A move needs the seat confirmed by the computer, an id to match the receipt with, and the
    // version on the board now: a move made on version 7 is refused once the table is at 8.
    if (command && (table.opponent != me || !command->id || command->version != table.version))
        throw PairingFailure(QStringLiteral("棋局已更新，请重新选择。"));

    CloudRecord saving = stored ? *stored : CloudRecord(junqiInputType, CloudRecordID(name, control));
    setRecordPayload(saving, input.toJson());
    // C++ does not allow co_await inside a catch handler, so the exception is kept and the record
    // is read again after the block.
    std::exception_ptr failure;
    try {
        QCoro::Task<CloudRecord> saved = saveRecord(saving);
        co_await saved;
        co_return;
    } catch (...) {
        failure = std::current_exception();
    }
    // A concurrent write may already hold this very input.
    QCoro::Task<std::optional<CloudRecord>> refetching = record(name, control, database(control));
    const std::optional<CloudRecord> current = co_await refetching;
    std::optional<FamilyJunqiInput> written;
    if (current) {
        // A record that cannot be decoded leaves `written` empty, and the original failure is then
        // reported.
        try {
            written = decodeRecordPayload<FamilyJunqiInput>(*current);
        } catch (const std::exception &) {
        }
    }
    if (written && written->player != me)
        throw PairingFailure(QStringLiteral("另一位家长已接受邀请。"));
    // For an acceptance, any record of this parent will do; for a move, the stored command id must
    // be the one just sent.
    if (written && (!command || sameJunqiRequest(written->commandID(), input.commandID())))
        co_return;
    std::rethrow_exception(failure);
}

// The same name that sendJunqiInput writes as the player, so it can be compared with a table's
// opponent.
QCoro::Task<QString> FamilyPairing::junqiPlayerName()
{
    QCoro::Task<QString> naming = accountRecordName();
    co_return co_await naming;
}

} // namespace kivora
