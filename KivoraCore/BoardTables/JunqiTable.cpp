#include "KivoraCore/BoardTables/JunqiTable.h"

#include "KivoraCore/BoardGames/ComputerTurn.h"
#include "KivoraCore/Foundation/KivoraError.h"
#include "KivoraCore/Session/ChildSession.h"
#include "KivoraCore/Training/BoardRoomStore.h"
#include "KivoraCore/Training/TrainingStore.h"

#include <QPointer>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

#include <QCoroFuture>

namespace kivora {

namespace {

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
{
}

JunqiTable::~JunqiTable()
{
    if (m_computerSearch)
        m_computerSearch->cancel();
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
    if (m_room && m_room->id == room->id && m_room->version == room->version) {
        m_room = room;
        emit changed();
        return;
    }
    QString board = room->pageState(false);
    m_room = room;
    m_board = std::move(board);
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

void JunqiTable::play(const Command &command, const QUuid &room)
{
    if (!isSignedIn() || !m_room || m_room->id != room)
        throw PairingFailure(QStringLiteral("请重新打开当前孩子的棋桌。"));
    show(BoardRoomStore::applyBoardCommand(*m_store, room, std::nullopt, command));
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
    const std::optional<ComputerTurn> turn = co_await choosing;
    // The table may be gone, or the board changed while the computer was thinking.
    if (!self || cancel.isCancelled() || !turn || !isSignedIn() || !m_room || m_room->id != snapshot.id
        || m_room->version != snapshot.version)
        co_return;
    m_computerSearch.reset();
    try {
        show(BoardRoomStore::applyComputerTurn(*m_store, *turn));
        setProblem(std::nullopt);
    } catch (const std::exception &error) {
        setProblem(QString::fromUtf8(error.what()));
    }
}

} // namespace kivora
