#pragma once

#include "KivoraCore/BoardTables/JunqiRoom.h"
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

/// One board table of one game kind of a child: the room it shows (the stored table of
/// that kind, while there is one), whether it waits for the family to join, and its last
/// problem. GUI thread.
class JunqiTable : public QObject {
    Q_OBJECT

public:
    explicit JunqiTable(BoardGameKind kind, QObject *parent = nullptr);

    BoardGameKind kind() const { return m_kind; }
    const std::optional<JunqiRoom> &room() const { return m_room; }
    /// The table was opened for the family and waits for the parent's phone.
    bool inviting() const { return m_inviting; }
    const std::optional<QString> &problem() const { return m_problem; }

    /// Shows `room`; a closed room leaves the table empty.
    void show(const std::optional<JunqiRoom> &room);
    void setInviting(bool inviting);
    void setProblem(const std::optional<QString> &problem);

signals:
    void changed();

private:
    BoardGameKind m_kind;
    std::optional<JunqiRoom> m_room;
    bool m_inviting = false;
    std::optional<QString> m_problem;
};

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
    /// Opens a new family table of `kind` bound to `familyBinding()` (Go on a board of
    /// `goSize`) and marks it inviting. A refusal of the store (a table of the kind already
    /// stored, no binding) becomes the table's problem; nothing is thrown.
    void openFamilyTable(BoardGameKind kind, GoBoardSize goSize);

signals:
    /// A table's room, invitation or problem changed, or the assignment did.
    void changed();

private:
    std::shared_ptr<TrainingStore> m_store;
    QUuid m_profile;
    std::array<JunqiTable *, BoardGameKind::caseCount> m_tables{};
    std::optional<QString> m_problem;
    std::optional<MacAssignment> m_assignment;
};

} // namespace kivora
