#include "KivoraCore/BoardTables/JunqiHost.h"

#include "KivoraCore/Training/BoardRoomStore.h"
#include "KivoraCore/Training/TrainingStore.h"

namespace kivora {

JunqiTable::JunqiTable(BoardGameKind kind, QObject *parent)
    : QObject(parent)
    , m_kind(kind)
{
}

void JunqiTable::show(const std::optional<JunqiRoom> &room)
{
    m_room = room && !room->closed ? room : std::nullopt;
    emit changed();
}

void JunqiTable::setInviting(bool inviting)
{
    if (m_inviting == inviting)
        return;
    m_inviting = inviting;
    emit changed();
}

void JunqiTable::setProblem(const std::optional<QString> &problem)
{
    if (m_problem == problem)
        return;
    m_problem = problem;
    emit changed();
}

JunqiHost::JunqiHost(std::shared_ptr<TrainingStore> store, const QUuid &profile, QObject *parent)
    : QObject(parent)
    , m_store(std::move(store))
    , m_profile(profile)
{
    for (const BoardGameKind kind : BoardGameKind::allCases()) {
        auto *table = new JunqiTable(kind, this);
        connect(table, &JunqiTable::changed, this, &JunqiHost::changed);
        m_tables[size_t(kind.value())] = table;
    }
    try {
        for (const JunqiRoom &room : BoardRoomStore::boardRooms(*m_store))
            table(room.kind()).show(room);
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
    emit changed();
}

void JunqiHost::openFamilyTable(BoardGameKind kind, GoBoardSize goSize)
{
    JunqiTable &opening = table(kind);
    opening.setProblem(std::nullopt);
    try {
        opening.show(BoardRoomStore::openBoardRoom(*m_store, kind, JunqiMode::family, familyBinding(), std::nullopt, goSize));
    } catch (const std::exception &error) {
        opening.setProblem(QString::fromUtf8(error.what()));
        return;
    }
    opening.setInviting(true);
}

} // namespace kivora
