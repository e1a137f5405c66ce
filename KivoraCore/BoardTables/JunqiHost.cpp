/*
 * Keeps a table per game kind in step with the rooms in the training database. Opening and closing
 * go to the store first, and the table shows the outcome only when the store succeeded; otherwise
 * the failure becomes problem text. Family tables also depend on the binding derived from the
 * current assignment. Changes to either lead to updateWorker(), which decides whether the
 * repeating family pass runs.
 */
#include "KivoraCore/BoardTables/JunqiHost.h"

#include "KivoraCore/Training/BoardRoomStore.h"
#include "KivoraCore/Training/DamagedSaves.h"
#include "KivoraCore/Training/TrainingStore.h"

namespace kivora {

JunqiHost::JunqiHost(std::shared_ptr<TrainingStore> store, const QUuid &profile, QObject *parent)
    : QObject(parent)
    , m_store(std::move(store))
    , m_profile(profile)
{
    // The tables are made before the rooms are loaded, because loading reaches them through
    // table(kind), which reads the slot at kind.value().
    for (const BoardGameKind kind : BoardGameKind::allCases()) {
        auto *table = new JunqiTable(kind, m_store, profile, this);
        connect(table, &JunqiTable::changed, this, &JunqiHost::changed);
        // The parent's phone learns of the child's move at once rather than at the next beat.
        connect(table, &JunqiTable::played, this, [this](JunqiMode mode) {
            if (mode == JunqiMode::family)
                runFamilyPass();
        });
        m_tables[size_t(kind.value())] = table;
    }
    try {
        const BoardRoomStore::StoredRooms stored = BoardRoomStore::loadBoardRooms(*m_store);
        for (const JunqiRoom &room : stored.rooms)
            table(room.kind()).show(room);
        for (const BoardGameKind kind : stored.setAside)
            table(kind).setProblem(DamagedSaves::setAsideSentence);
        // Withdrawals left from an earlier run are noted here, but the worker starts only once
        // setAssignment() supplies a binding.
        m_withdrawals = !BoardRoomStore::boardWithdrawals(*m_store).isEmpty();
    } catch (const std::exception &error) {
        m_problem = QString::fromUtf8(error.what());
    }
}

std::optional<JunqiBinding> JunqiHost::familyBinding() const
{
    if (!m_assignment)
        return std::nullopt;
    return JunqiBinding::of(m_assignment->family, m_assignment->child);
}

QSet<BoardGameKind::Case> JunqiHost::openKinds() const
{
    QSet<BoardGameKind::Case> kinds;
    for (const JunqiTable *table : m_tables) {
        if (table->room())
            kinds.insert(table->kind().value());
    }
    return kinds;
}

void JunqiHost::setAssignment(const std::optional<MacAssignment> &assignment)
{
    m_assignment = assignment;
    const std::optional<JunqiBinding> binding = familyBinding();
    for (JunqiTable *table : m_tables) {
        const std::optional<JunqiRoom> &room = table->room();
        // The room is copied because closeRoom() replaces the table's room and still reads the id
        // and mode of its argument afterwards. Without an assignment the binding is empty, so each
        // family table that has a binding is closed.
        if (room && room->mode == JunqiMode::family && room->binding != binding)
            closeRoom(JunqiRoom(*room));
    }
    updateWorker();
    emit changed();
}

void JunqiHost::stop()
{
    // Reset directly, since setAssignment() with no value would close the bound family tables.
    // Setting m_worker to 0 below makes a sleeping worker loop end when it wakes.
    m_assignment.reset();
    stopTables();
    m_worker = 0;
    emit changed();
}

void JunqiHost::openTable(JunqiMode mode, BoardGameKind kind, GoBoardSize goSize,
                          const std::optional<ComputerDifficulty> &difficulty)
{
    JunqiTable &opening = table(kind);
    opening.setProblem(std::nullopt);
    const std::optional<JunqiBinding> binding = mode == JunqiMode::family ? familyBinding() : std::nullopt;
    try {
        opening.show(BoardRoomStore::openBoardRoom(*m_store, kind, mode, binding, difficulty, goSize));
    } catch (const std::exception &error) {
        opening.setProblem(QString::fromUtf8(error.what()));
        // After a refusal the table keeps what it showed, and neither the inviting mark nor
        // hosting is touched.
        return;
    }
    opening.setInviting(mode == JunqiMode::family);
    if (isNetworked(mode))
        opening.startNetwork(true);
    if (mode == JunqiMode::family)
        updateWorker();
}

void JunqiHost::resumeNetworkTables()
{
    for (JunqiTable *table : m_tables)
        table->startNetwork(true);
}

void JunqiHost::stopTables()
{
    for (JunqiTable *table : m_tables)
        table->stopNetwork();
}

void JunqiHost::closeRoom(const JunqiRoom &room)
{
    JunqiTable &closing = table(room.kind());
    // A room that was already closed or replaced is ignored, so a late request cannot close its
    // successor.
    if (!closing.room() || closing.room()->id != room.id)
        return;
    try {
        closing.show(BoardRoomStore::closeBoardRoom(*m_store, room.id));
    } catch (const DamagedBoardRoom &damage) {
        closing.setAside(damage);
        return;
    } catch (const std::exception &error) {
        closing.setProblem(QString::fromUtf8(error.what()));
        return;
    }
    closing.stopNetworkAfterClosing();
    closing.setInviting(false);
    closing.setProblem(std::nullopt);
    if (room.mode == JunqiMode::family) {
        // The flag is set before updateWorker(): when the last family table has just closed, it
        // alone keeps the worker going. The direct pass then withdraws the table without waiting
        // for the next beat, or returns at once if a pass is already running.
        m_withdrawals = true;
        updateWorker();
        runFamilyPass();
        emit changed();
    }
}

} // namespace kivora
