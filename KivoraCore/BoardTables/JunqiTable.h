#pragma once

#include "KivoraCore/BoardTables/JunqiRoom.h"
#include "KivoraCore/Foundation/Date.h"
#include "KivoraCore/Foundation/CancellationToken.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QUuid>

#include <functional>
#include <memory>
#include <optional>

#include <QCoroTask>

namespace kivora {

class DamagedBoardRoom;
class JunqiLAN;
class JunqiTunnel;
class TrainingStore;

/// What this computer last published of a family table for the parents' phones, and when.
struct JunqiPublication {
    QUuid id;
    qint64 version = 0;
    std::optional<JunqiReceipt> receipt;
    Date date;
};

/// One board table of one game kind of a child: the room it shows (the stored table of
/// that kind, while there is one) with the board of the child's seat as page-state JSON,
/// whether it waits for the family to join, and its last problem. Applies the child's
/// moves and lets the computer answer at a computer table; hosts a browser or internet
/// table for friends on the local network (and, for internet tables, through the public
/// tunnel) while its child is signed in. GUI thread.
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
    /// What the family pass last published of this table; none before the first publication.
    const std::optional<JunqiPublication> &published() const { return m_published; }
    void setPublished(const JunqiPublication &published) { m_published = published; }
    /// The invitation link of a browser or internet table once it is known.
    const std::optional<QUrl> &link() const { return m_link; }
    /// The last failure of the table's network hosting.
    const std::optional<QString> &lanProblem() const { return m_lanProblem; }
    JunqiLAN *lan() const;
    JunqiTunnel *tunnel() const;

    /// The settings key of the port a browser table of this child and kind last served on.
    QString rememberedPortKey() const;

    /// Shows `room`; a closed room (or none) empties the table. The same room at the same
    /// version keeps the board text; otherwise the board is made anew, and when that fails
    /// the failure is thrown and the table stays as it was.
    void show(const std::optional<JunqiRoom> &room);
    void setInviting(bool inviting);
    void setProblem(const std::optional<QString> &problem);
    /// The store set the table's room aside: stops hosting it, empties the table and shows
    /// the damage's sentence as its problem.
    void setAside(const DamagedBoardRoom &damage);

    /// Applies the child's command in the room `room` and shows the stored result. Throws
    /// PairingFailure "请重新打开当前孩子的棋桌。" while another child is signed in or the table
    /// shows another room, and the store's or the engine's GameError.
    void play(const Command &command, const QUuid &room);
    /// At a computer table whose game runs and while this table's child is signed in: the
    /// computer chooses its command on a worker thread and it is applied when the room has
    /// not changed meanwhile. A failure to apply becomes the problem. A newer call or the
    /// end of the table cancels the search of an older one.
    QCoro::Task<> playComputerTurn();

    /// Starts hosting a browser or internet table for friends, once, while this table's
    /// child is signed in: the local-network host on this computer's local address (a browser
    /// table, on the port remembered for it when `restorePort`) or on 127.0.0.1 with the
    /// public tunnel (an internet table). Failures become `lanProblem`.
    void startNetwork(bool restorePort);
    /// Stops the tunnel and the local-network host and forgets the link; the room stays.
    void stopNetwork();
    /// stopNetwork for a table the child closed: the seated friends are told so first, and
    /// the host lives on for a moment so that the message reaches them through the relay.
    void stopNetworkAfterClosing();

    /// Replaces how the table learns which child is signed in (tests).
    void setSignedIn(SignedIn signedIn) { m_signedIn = std::move(signedIn); }
    /// Replaces how the table finds this computer's local-network addresses (tests).
    void setLocalAddresses(std::function<QStringList()> addresses) { m_localAddresses = std::move(addresses); }

signals:
    void changed();
    /// The child's command was applied at this table (the family learns of it at once).
    void played(JunqiMode mode);

private:
    bool isSignedIn() const { return m_signedIn(m_profile); }
    void networkReady(JunqiLAN *lan, const QUrl &link);
    void networkFailed(const QString &message, quint16 requestedPort);
    void setLink(const std::optional<QUrl> &link);
    void setLanProblem(const std::optional<QString> &problem);

    BoardGameKind m_kind;
    std::shared_ptr<TrainingStore> m_store;
    QUuid m_profile;
    SignedIn m_signedIn;
    std::function<QStringList()> m_localAddresses;
    std::optional<JunqiRoom> m_room;
    std::optional<QString> m_board;
    bool m_inviting = false;
    std::optional<QString> m_problem;
    std::optional<JunqiPublication> m_published;
    std::optional<QUrl> m_link;
    std::optional<QString> m_lanProblem;
    QPointer<JunqiLAN> m_lan;
    QPointer<JunqiTunnel> m_tunnel;
    // The search of the computer's turn in flight, if any.
    std::optional<CancellationToken> m_computerSearch;
};

} // namespace kivora
