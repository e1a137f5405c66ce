#pragma once

#include "KivoraCore/BoardTables/JunqiRoom.h"
#include "KivoraCore/BoardTables/JunqiTable.h"
#include "KivoraCore/Household/MacAssignment.h"

#include <QObject>
#include <QSet>
#include <QString>
#include <QUuid>

#include <array>
#include <memory>
#include <optional>

namespace kivora {

class TrainingStore;

/// The board tables of one child on one open training database: a table for each of the
/// seven game kinds, loaded with the rooms stored in the database, and the child's current
/// assignment to this computer, from which the family binding of its family tables
/// follows. GUI thread.
class JunqiHost : public QObject {
    Q_OBJECT

public:
    /// Loads the stored rooms onto the tables; a failure to read them becomes `problem`,
    /// and the tables shown before it keep their rooms.
    JunqiHost(std::shared_ptr<TrainingStore> store, const QUuid &profile, QObject *parent = nullptr);

    const std::shared_ptr<TrainingStore> &store() const { return m_store; }
    const QUuid &profile() const { return m_profile; }
    JunqiTable &table(BoardGameKind kind) const { return *m_tables[size_t(kind.value())]; }
    const std::optional<QString> &problem() const { return m_problem; }
    const std::optional<MacAssignment> &assignment() const { return m_assignment; }

    /// The binding of the current assignment's household child; none without an
    /// assignment, while the child has no computer or while a hand-over is pending.
    std::optional<JunqiBinding> familyBinding() const;
    /// The kinds whose table shows a room.
    QSet<BoardGameKind::Case> openKinds() const;

    /// Stores this child's current assignment to this computer (none: no longer assigned).
    void setAssignment(const std::optional<MacAssignment> &assignment);
    /// Opens a new table of `kind` in `mode` (Go on a board of `goSize`; `difficulty` exactly
    /// for the computer), a family table bound to `familyBinding()` and marked inviting. A
    /// refusal of the store (a table of the kind already stored, no binding, a missing
    /// difficulty) becomes the table's problem; nothing is thrown.
    void openTable(JunqiMode mode, BoardGameKind kind, GoBoardSize goSize,
                   const std::optional<ComputerDifficulty> &difficulty);
    /// Starts the network hosting of every browser or internet table of the signed-in child.
    void resumeNetworkTables();
    /// Stops the network hosting of every table; the rooms stay open.
    void stopTables();
    /// Closes `room` when its table shows it: the store removes it (a family table is kept
    /// for withdrawal), the table empties and stops hosting it. A failure becomes the table's problem and the
    /// table keeps the room.
    void closeRoom(const JunqiRoom &room);
    /// Closed family tables wait to be withdrawn from the parent's phone.
    bool withdrawals() const { return m_withdrawals; }

signals:
    /// A table's room, invitation or problem changed, or the assignment did.
    void changed();

private:
    std::shared_ptr<TrainingStore> m_store;
    QUuid m_profile;
    std::array<JunqiTable *, BoardGameKind::caseCount> m_tables{};
    std::optional<QString> m_problem;
    std::optional<MacAssignment> m_assignment;
    bool m_withdrawals = false;
};

} // namespace kivora
