#pragma once

#include "KivoraCore/BoardTables/JunqiRoom.h"
#include "KivoraCore/Foundation/CancellationToken.h"

#include <QObject>
#include <QString>
#include <QUuid>

#include <functional>
#include <memory>
#include <optional>

#include <QCoroTask>

namespace kivora {

class TrainingStore;

/// One board table of one game kind of a child: the room it shows (the stored table of
/// that kind, while there is one) with the board of the child's seat as page-state JSON,
/// whether it waits for the family to join, and its last problem. Applies the child's
/// moves and lets the computer answer at a computer table. GUI thread.
class JunqiTable : public QObject {
    Q_OBJECT

public:
    /// Tells whether `profile` is the child signed in now.
    using SignedIn = std::function<bool(const QUuid &profile)>;

    JunqiTable(BoardGameKind kind, std::shared_ptr<TrainingStore> store, const QUuid &profile,
               QObject *parent = nullptr);
    ~JunqiTable() override;

    BoardGameKind kind() const { return m_kind; }
    const QUuid &profile() const { return m_profile; }
    const std::optional<JunqiRoom> &room() const { return m_room; }
    /// The page state of the host seat; absent while no room is shown.
    const std::optional<QString> &board() const { return m_board; }
    /// The table was opened for the family and waits for the parent's phone.
    bool inviting() const { return m_inviting; }
    const std::optional<QString> &problem() const { return m_problem; }

    /// Shows `room`; a closed room (or none) empties the table. The same room at the same
    /// version keeps the board text; otherwise the board is made anew, and when that fails
    /// the failure is thrown and the table stays as it was.
    void show(const std::optional<JunqiRoom> &room);
    void setInviting(bool inviting);
    void setProblem(const std::optional<QString> &problem);

    /// Applies the child's command in the room `room` and shows the stored result. Throws
    /// PairingFailure "请重新打开当前孩子的棋桌。" while another child is signed in or the table
    /// shows another room, and the store's or the engine's GameError.
    void play(const Command &command, const QUuid &room);
    /// At a computer table whose game runs and while this table's child is signed in: the
    /// computer chooses its command on a worker thread and it is applied when the room has
    /// not changed meanwhile. A failure to apply becomes the problem. A newer call or the
    /// end of the table cancels the search of an older one.
    QCoro::Task<> playComputerTurn();

    /// Replaces how the table learns which child is signed in (tests).
    void setSignedIn(SignedIn signedIn) { m_signedIn = std::move(signedIn); }

signals:
    void changed();

private:
    bool isSignedIn() const { return m_signedIn(m_profile); }

    BoardGameKind m_kind;
    std::shared_ptr<TrainingStore> m_store;
    QUuid m_profile;
    SignedIn m_signedIn;
    std::optional<JunqiRoom> m_room;
    std::optional<QString> m_board;
    bool m_inviting = false;
    std::optional<QString> m_problem;
    // The search of the computer's turn in flight, if any.
    std::optional<CancellationToken> m_computerSearch;
};

} // namespace kivora
