#pragma once

#include "KivoraCore/BoardTables/JunqiRoom.h"
#include "KivoraCore/BoardTables/JunqiTable.h"
#include "KivoraCore/FamilyCloud/CloudRetryWindow.h"
#include "KivoraCore/Household/MacAssignment.h"

#include <QCoroTask>
#include <QPointer>

#include <QObject>
#include <QSet>
#include <QString>
#include <QUuid>

#include <array>
#include <functional>
#include <memory>
#include <optional>

namespace kivora {

class FamilyPairing;
class TrainingStore;

/// The board tables of one child on one open training database: a table for each of the
/// seven game kinds, loaded with the rooms stored in the database, and the child's current
/// assignment to this computer, from which the family binding of its family tables
/// follows. While the child has family tables (or closed ones still to withdraw) a worker
/// runs the family pass every 3 seconds, which plays them with the parents' phones through
/// the family cloud. GUI thread.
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

    /// The family cloud the family pass talks to; none leaves family tables unplayed.
    using FamilyCloud = std::function<FamilyPairing *()>;
    void setFamilyCloud(FamilyCloud cloud) { m_familyCloud = std::move(cloud); }

    /// Stores this child's current assignment to this computer (none: no longer assigned)
    /// and closes the family tables that no longer belong to its binding.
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
    /// Forgets the assignment without closing any table, stops network hosting and the worker.
    void stop();

    /// One family pass: withdraws the closed family tables from the parents' phones, applies
    /// each open family table's pending parent input, publishes every table whose state
    /// changed (or is 36 seconds old) and makes sure of the input subscription. Never throws:
    /// failures become problems. Returns at once while another pass runs, while the cloud
    /// asked to wait, or without a family binding.
    QCoro::Task<> familyPass();
    /// Starts the worker while there is a binding and a family table or withdrawal; stops it
    /// otherwise.
    void updateWorker();
    bool workerRunning() const { return m_worker != 0; }
    bool busy() const { return m_busy; }
    bool subscribed() const { return m_subscribed; }
    CloudRetryWindow &retry() { return m_retry; }

signals:
    /// A table's room, invitation or problem changed, or the assignment did.
    void changed();

private:
    QCoro::Task<> workerLoop(quint64 worker);
    void runFamilyPass();
    /// The assignment's binding is still `binding`.
    bool stillBound(const std::optional<JunqiBinding> &binding) const { return familyBinding() == binding; }
    /// The withdrawal phase; false when it failed and the pass ends.
    QCoro::Task<bool> withdrawClosedTables(FamilyPairing &cloud, MacAssignment assignment, JunqiBinding binding);
    /// One open family table; false when the binding changed and the pass stops.
    QCoro::Task<bool> playFamilyTable(FamilyPairing &cloud, BoardGameKind kind, MacAssignment assignment,
                                      JunqiBinding binding);
    void endFamilyPass();

    std::shared_ptr<TrainingStore> m_store;
    QUuid m_profile;
    std::array<JunqiTable *, BoardGameKind::caseCount> m_tables{};
    std::optional<QString> m_problem;
    std::optional<MacAssignment> m_assignment;
    bool m_withdrawals = false;
    FamilyCloud m_familyCloud;
    bool m_busy = false;
    bool m_subscribed = false;
    CloudRetryWindow m_retry;
    /// The running worker's number; 0 while none runs. A cancelled worker sees another number.
    quint64 m_worker = 0;
    quint64 m_workersStarted = 0;
};

} // namespace kivora
