/*
 * Keeps one child's board table in step with the training store and runs whatever answers the
 * child's moves. Each change of the game goes through BoardRoomStore or the network host, and the
 * resulting room passes through show(), which derives the board text and emits changed(). Hosting
 * is a chain: startNetwork() creates the host, its ready callback leads to networkReady(), and an
 * internet table then adds a tunnel whose public link becomes the invitation. The computer's
 * search runs on a pool thread over copies, and its result is applied only if the room is still
 * the one searched.
 */
#include "KivoraCore/BoardTables/JunqiTable.h"

#include "KivoraCore/BoardGames/ComputerTurn.h"
#include "KivoraCore/BoardTables/JunqiLAN.h"
#include "KivoraCore/BoardTables/JunqiTunnel.h"
#include "KivoraCore/Foundation/KivoraError.h"
#include "KivoraCore/Foundation/UuidText.h"
#include "KivoraCore/Session/ChildSession.h"
#include "KivoraCore/Training/BoardRoomStore.h"
#include "KivoraCore/Training/TrainingStore.h"
#include "KivoraPlatform/Defaults/UserDefaults.h"

#include <QPointer>
#include <QThreadPool>
#include <QTimer>
#include <QtConcurrent/QtConcurrentRun>

#include <QCoroFuture>

namespace kivora {

namespace {

/// How long a closed table's host still relays its farewell to the friends' pages.
constexpr int closingFarewellMilliseconds = 1000;

// The default for m_signedIn. It asks the shared session on each call, so a switch of child counts
// from the next check on.
bool isSignedInNow(const QUuid &profile)
{
    return ChildSession::shared().selected() == profile;
}

} // namespace

JunqiTable::JunqiTable(BoardGameKind kind, std::shared_ptr<TrainingStore> store, const QUuid &profile,
                       QObject *parent)
    : QObject(parent)
    , m_kind(kind)
    , m_store(std::move(store))
    , m_profile(profile)
    , m_signedIn(isSignedInNow)
    , m_localAddresses(&JunqiLAN::localIPv4Address)
{
}

JunqiTable::~JunqiTable()
{
    // The worker holds only copies and may outlast the table, so it is told to stop rather than
    // waited for.
    if (m_computerSearch)
        m_computerSearch->cancel();
    stopNetwork();
}

void JunqiTable::show(const std::optional<JunqiRoom> &room)
{
    if (!room || room->closed) {
        if (!m_room && !m_board)
            return;
        m_room.reset();
        m_board.reset();
        emit changed();
        return;
    }
    // An equal version means the same game and seats, so the board text still fits; the room is
    // replaced all the same because fields such as the receipt can differ.
    if (m_room && m_room->id == room->id && m_room->version == room->version) {
        m_room = room;
        emit changed();
        return;
    }
    // Built before any member is assigned: if pageState() throws, room and board keep their old,
    // matching values.
    QString board = room->pageState(false);
    m_room = room;
    m_board = std::move(board);
    emit changed();
}

void JunqiTable::setAside(const DamagedBoardRoom &damage)
{
    // Hosting has to be ended here because show() empties the table without touching the network.
    stopNetwork();
    show(std::nullopt);
    setProblem(QString::fromUtf8(damage.what()));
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

void JunqiTable::play(const Command &command, const QUuid &room)
{
    if (!isSignedIn() || !m_room || m_room->id != room)
        throw PairingFailure(QStringLiteral("请重新打开当前孩子的棋桌。"));
    JunqiRoom played;
    try {
        played = BoardRoomStore::applyBoardCommand(*m_store, room, std::nullopt, command);
    } catch (const DamagedBoardRoom &damage) {
        setAside(damage);
        throw;
    }
    show(played);
    // This move did not arrive through the host, so the host is handed the new room for its
    // guests.
    if (m_lan)
        m_lan->broadcast(played);
    emit this->played(played.mode);
}

JunqiLAN *JunqiTable::lan() const
{
    return m_lan;
}

JunqiTunnel *JunqiTable::tunnel() const
{
    return m_tunnel;
}

QString JunqiTable::rememberedPortKey() const
{
    return QStringLiteral("junqi.port.") + uuidText(m_profile) + QLatin1Char('.')
        + m_kind.rawValue();
}

void JunqiTable::startNetwork(bool restorePort)
{
    // Who is signed in is asked last: a table with nothing to host has no need of the
    // program's session (a learning window shown on its own has a session of its own).
    if (!m_room || !isNetworked(m_room->mode) || m_lan || !isSignedIn())
        return;
    const bool internet = m_room->mode == JunqiMode::internet;
    // value(0) yields an empty string when no local address is found, which the next check turns
    // into a problem.
    const QString address = internet ? QStringLiteral("127.0.0.1") : m_localAddresses().value(0);
    if (address.isEmpty()) {
        setLanProblem(QStringLiteral("请将这台电脑和好友设备连到同一 Wi-Fi 或局域网。"));
        return;
    }
    auto *lan = new JunqiLAN(m_store, *m_room, address, this);
    quint16 port = 0;
    if (!internet && restorePort) {
        const qint64 remembered = UserDefaults::standard().integer(rememberedPortKey());
        // Values outside 0 to 65535 fall back to 0, as does a missing entry: a stored 70000 gives
        // 0, while 50123 is requested again.
        port = remembered >= 0 && remembered < 65536 ? quint16(remembered) : 0;
    }
    // Set before start() because networkReady() ignores a host that is not the current m_lan.
    m_lan = lan;
    setLanProblem(std::nullopt);
    QPointer<JunqiTable> self(this);
    lan->onReady = [self, lan](const QUrl &link) {
        if (self)
            self->networkReady(lan, link);
    };
    lan->onChange = [self](const JunqiRoom &changed) {
        if (!self)
            return;
        try {
            // show() can throw while building the board; catching it here keeps the exception out
            // of the host's callback.
            self->show(changed);
        } catch (const std::exception &error) {
            self->setProblem(QString::fromUtf8(error.what()));
        }
    };
    lan->onError = [self, port](const QString &message) {
        if (self)
            self->networkFailed(message, port);
    };
    try {
        lan->start(port);
    } catch (const std::exception &error) {
        stopNetwork();
        setLanProblem(QString::fromUtf8(error.what()));
    }
}

void JunqiTable::networkReady(JunqiLAN *lan, const QUrl &link)
{
    if (m_lan != lan || !m_room)
        return;
    if (m_room->mode == JunqiMode::browser) {
        setLink(link);
        // QUrl::port() is -1 when the link names no port; the remembered entry is then removed.
        if (link.port() >= 0)
            UserDefaults::standard().set(rememberedPortKey(), link.port());
        else
            UserDefaults::standard().remove(rememberedPortKey());
        return;
    }
    auto *tunnel = new JunqiTunnel(this);
    m_tunnel = tunnel;
    QPointer<JunqiTable> self(this);
    try {
        tunnel->start(
            link, m_kind,
            [self](const QUrl &publicLink) {
                if (self)
                    self->setLink(publicLink);
            },
            [self](const QString &failure) {
                if (!self)
                    return;
                // stopNetwork() also clears the last problem, so the failure must be set after it.
                self->stopNetwork();
                self->setLanProblem(failure);
            });
    } catch (const std::exception &error) {
        stopNetwork();
        setLanProblem(QString::fromUtf8(error.what()));
    }
    emit changed();
}

// Retries at most once. If remembered port 50123 fails, startNetwork(false) requests port 0; a
// failure of that attempt arrives here with 0 and is reported. Stopping first is required, since
// startNetwork() returns early while m_lan is set.
void JunqiTable::networkFailed(const QString &message, quint16 requestedPort)
{
    stopNetwork();
    if (requestedPort != 0)
        startNetwork(false);
    else
        setLanProblem(message);
}

void JunqiTable::stopNetwork()
{
    if (JunqiTunnel *tunnel = m_tunnel) {
        // The member is cleared before stop(), so a callback during shutdown no longer finds this
        // object as the current one. Deletion is deferred because this method can run inside that
        // object's own callback.
        m_tunnel.clear();
        tunnel->stop();
        tunnel->deleteLater();
    }
    if (JunqiLAN *lan = m_lan) {
        m_lan.clear();
        lan->stop();
        lan->deleteLater();
    }
    const bool hadState = m_link || m_lanProblem;
    m_link.reset();
    m_lanProblem.reset();
    if (hadState)
        emit changed();
}

void JunqiTable::stopNetworkAfterClosing()
{
    if (JunqiLAN *lan = m_lan) {
        // With m_lan cleared, the stopNetwork() call below leaves this host to the timer. The host
        // is also the timer's context object, so the lambda does not run if the host is destroyed
        // earlier.
        m_lan.clear();
        lan->announceClosed();
        QTimer::singleShot(closingFarewellMilliseconds, lan, [lan] {
            lan->stop();
            lan->deleteLater();
        });
    }
    stopNetwork();
}

void JunqiTable::setLink(const std::optional<QUrl> &link)
{
    if (m_link == link)
        return;
    m_link = link;
    emit changed();
}

void JunqiTable::setLanProblem(const std::optional<QString> &problem)
{
    if (m_lanProblem == problem)
        return;
    m_lanProblem = problem;
    emit changed();
}

QCoro::Task<> JunqiTable::playComputerTurn()
{
    if (!m_room || m_room->mode != JunqiMode::computer || m_room->isGameOver() || !isSignedIn())
        co_return;
    const JunqiRoom snapshot = *m_room;
    if (m_computerSearch)
        m_computerSearch->cancel();
    const CancellationToken cancel;
    m_computerSearch = cancel;
    const ComputerTurnRoom turnRoom{snapshot.id, snapshot.version, snapshot.closed, snapshot.difficulty,
                                    snapshot.rules};
    QFuture<std::optional<ComputerTurn>> choosing =
        QtConcurrent::run(QThreadPool::globalInstance(), [turnRoom, cancel] { return ComputerTurn::choose(turnRoom, cancel); });
    QPointer<JunqiTable> self(this);
    // After this wait `this` may be gone, so `self` is tested before any member is read. A search
    // begun at version 7 is dropped if the room has reached version 8.
    const std::optional<ComputerTurn> turn = co_await choosing;
    // The table may be gone, or the board changed while the computer was thinking.
    if (!self || cancel.isCancelled() || !turn || !isSignedIn() || !m_room || m_room->id != snapshot.id
        || m_room->version != snapshot.version)
        co_return;
    // A newer call would have cancelled this token, so the search being cleared is this one.
    m_computerSearch.reset();
    try {
        show(BoardRoomStore::applyComputerTurn(*m_store, *turn));
        setProblem(std::nullopt);
    } catch (const DamagedBoardRoom &damage) {
        setAside(damage);
    } catch (const std::exception &error) {
        setProblem(QString::fromUtf8(error.what()));
    }
}

} // namespace kivora
