/*
 * Keeps the page pointed at one table and turns that table's changes into page signals and
 * follow-up work. A change of trainer, store, profile, kind or hosts goes through follow, which
 * looks the table up anew and swaps the connection. The table's changed signal then reaches
 * tableUpdated, which starts the room task if the room's id or version moved. Table state is read
 * from m_table on demand, while the offer, the archives, the replay and the room awaiting a close
 * confirmation are held here. The offer is read only while the page is active and no room is open.
 */
#include "Kivora/MiniGames/GameTablePageModel.h"

#include "Kivora/MiniGames/GameTicketText.h"
#include "Kivora/MiniGames/InvitationQRCode.h"
#include "KivoraCore/BoardTables/JunqiHost.h"
#include "KivoraCore/BoardTables/JunqiHosts.h"
#include "KivoraCore/BoardTables/JunqiTunnel.h"
#include "KivoraCore/Foundation/Date.h"
#include "KivoraCore/Foundation/EnumKeyName.h"
#include "KivoraCore/Foundation/KivoraError.h"
#include "KivoraCore/Foundation/UuidText.h"
#include "KivoraCore/Training/BoardRoomStore.h"
#include "KivoraCore/Training/TrainingStore.h"
#include "KivoraCore/Wallet/WalletEventID.h"

#include <QClipboard>
#include <QDateTime>
#include <QDesktopServices>
#include <QGuiApplication>
#include <QMimeData>

namespace kivora {

namespace {

// Indexed by the page's Go size value; goSizeValue is the inverse and must keep the same order.
constexpr GoBoardSize tablePageGoSizes[] = {GoBoardSize::nine, GoBoardSize::thirteen, GoBoardSize::nineteen};

QString failureTextOf(const std::exception &error)
{
    return QString::fromUtf8(error.what());
}

/// Milliseconds from now to one second after the next local midnight.
int millisecondsToNextCalendarDay()
{
    const QDateTime now = QDateTime::currentDateTime();
    const QDateTime next(now.date().addDays(1), QTime(0, 0));
    // The extra second puts the wake-up past midnight: at 23:59:30 the result is 30000 + 1000 =
    // 31000. The upper bound is one ordinary day, so at the start of a 25-hour day the timer fires
    // an hour early, and its handler then arms it for the rest.
    return int(std::clamp<qint64>(now.msecsTo(next) + 1000, 1000, 24 * 3600 * 1000 + 1000));
}

} // namespace

GameTablePageModel::GameTablePageModel(QObject *parent, FamilyLink &familyLink) : QObject(parent)
{
    m_quoteTimer.setInterval(quoteRefreshMilliseconds);
    connect(&m_quoteTimer, &QTimer::timeout, this, [this] {
        if (m_active && !hasRoom())
            refreshQuote();
    });
    connect(&familyLink, &FamilyLink::passFinished, this, [this] { refreshQuote(); });
    // The offer depends on the family day: read it again when the calendar day changes.
    auto *dayChange = new QTimer(this);
    dayChange->setSingleShot(true);
    // Single-shot and armed again after each run, because the distance to midnight differs when
    // the clock is changed or the day is not 24 hours long. It keeps running on an inactive page,
    // where refreshQuote returns at once.
    connect(dayChange, &QTimer::timeout, this, [this, dayChange] {
        refreshQuote();
        dayChange->start(millisecondsToNextCalendarDay());
    });
    dayChange->start(millisecondsToNextCalendarDay());
    // A changed set of hosts can mean another table for the same profile and kind, so the lookup
    // is repeated.
    connect(&JunqiHosts::shared(), &JunqiHosts::hostsChanged, this, &GameTablePageModel::follow);
}

void GameTablePageModel::setTrainer(Trainer *trainer)
{
    if (m_trainer == trainer)
        return;
    if (m_trainer)
        disconnect(m_trainer, nullptr, this, nullptr);
    m_trainer = trainer;
    emit trainerChanged();
    follow();
}

void GameTablePageModel::setStore(std::shared_ptr<TrainingStore> store)
{
    m_store = std::move(store);
    follow();
}

// The profile property shares trainerChanged as its notify signal, hence that signal here.
void GameTablePageModel::setProfileID(const QString &profileID)
{
    if (m_profileID == profileID)
        return;
    m_profileID = profileID;
    emit trainerChanged();
    follow();
}

void GameTablePageModel::setKindText(const QString &kind)
{
    // Text that matches no kind, or the current one, changes nothing and emits nothing.
    for (const BoardGameKind candidate : BoardGameKind::allCases()) {
        if (candidate.rawValue() == kind && !(candidate == m_kind)) {
            m_kind = candidate;
            emit kindChanged();
            follow();
            return;
        }
    }
}

void GameTablePageModel::setActive(bool active)
{
    if (m_active == active)
        return;
    m_active = active;
    emit activeChanged();
    activeTask();
}

void GameTablePageModel::setDifficultyValue(int value)
{
    // Values outside the range are pulled in, so 7 counts as 2 and -1 as 0. The offer depends on
    // the difficulty and is read again; the Go size plays no part in it.
    const auto difficulty = ComputerDifficulty(std::clamp(value, 0, 2));
    if (difficulty == m_difficulty)
        return;
    m_difficulty = difficulty;
    emit difficultyChanged();
    refreshQuote();
}

int GameTablePageModel::goSizeValue() const
{
    return m_goSize == GoBoardSize::nine ? 0 : m_goSize == GoBoardSize::thirteen ? 1 : 2;
}

void GameTablePageModel::setGoSizeValue(int value)
{
    const GoBoardSize size = tablePageGoSizes[std::clamp(value, 0, 2)];
    if (size == m_goSize)
        return;
    m_goSize = size;
    emit goSizeChanged();
}

bool GameTablePageModel::hasQuote() const
{
    return m_quote.has_value();
}

QVariantMap GameTablePageModel::quoteValue() const
{
    return m_quote ? prizeMap(*m_quote) : QVariantMap();
}

JunqiHost *GameTablePageModel::host() const
{
    // Text that is not a UUID gives a null QUuid, so an empty or malformed profile leaves the page
    // without a host. The trainer's store is preferred as soon as it has one, even if setStore was
    // called.
    const QUuid profile(m_profileID);
    const std::shared_ptr<TrainingStore> store = m_trainer && m_trainer->store() ? m_trainer->store() : m_store;
    if (!store || profile.isNull())
        return nullptr;
    return &JunqiHosts::shared().host(profile, store);
}

void GameTablePageModel::follow()
{
    JunqiHost *current = host();
    JunqiTable *table = current ? &current->table(m_kind) : nullptr;
    // Most callers only report that something may have changed; with the same table, the
    // connection and the room key stay as they are.
    if (table == m_table)
        return;
    disconnect(m_tableConnection);
    m_table = table;
    if (table)
        m_tableConnection = connect(table, &JunqiTable::changed, this, &GameTablePageModel::tableUpdated);
    // An unset key differs even from the empty key of a table without a room, so tableUpdated runs
    // the room task once for the new table. It also keeps versionChanged false there, leaving the
    // archives and the offer to activeTask below.
    m_roomKey.reset();
    m_roomVersion.reset();
    tableUpdated();
    activeTask();
}

void GameTablePageModel::tableUpdated()
{
    emit tableChanged();
    const std::optional<JunqiRoom> &room = m_table ? m_table->room() : std::nullopt;
    // Id and version together: a move from version 7 to 8 changes the key, and so does another
    // room at version 7. A change that leaves both alone, such as a new link or problem text, ends
    // after tableChanged.
    const QString key = room ? uuidText(room->id) + QString::number(room->version) : QString();
    if (m_roomKey == key)
        return;
    const std::optional<qint64> version = room ? std::optional(room->version) : std::nullopt;
    // Closing a room counts as well, since its version goes from a number to none; that is when
    // the offer can be read again. The old version must be compared before it is overwritten
    // below.
    const bool versionChanged = m_roomKey.has_value() && version != m_roomVersion;
    m_roomKey = key;
    m_roomVersion = version;
    if (versionChanged && m_active) {
        loadArchives();
        refreshQuote();
    }
    roomTask();
}

void GameTablePageModel::roomTask()
{
    if (!m_table)
        return;
    // Runs once for each new room key, so a finished game asks for the wallet when the page first
    // sees its prize.
    if (m_table->room() && m_table->room()->prize)
        emit walletRefreshRequested();
    // After a network problem hosting is not retried on every room change; reconnect starts it on
    // request.
    if (!m_table->lanProblem())
        m_table->startNetwork(true);
    // Runs on by itself; a newer room task's turn cancels the search of this one.
    [[maybe_unused]] QCoro::Task<> turn = m_table->playComputerTurn();
}

void GameTablePageModel::activeTask()
{
    // Also called by follow, so a table switched under an active page gets its archives and offer
    // at once and a full timer interval afterwards.
    if (!m_active) {
        m_quoteTimer.stop();
        return;
    }
    loadArchives();
    refreshQuote();
    m_quoteTimer.start();
}

bool GameTablePageModel::hasRoom() const
{
    return m_table && m_table->room().has_value();
}

QString GameTablePageModel::roomID() const
{
    return hasRoom() ? uuidText(m_table->room()->id) : QString();
}

QString GameTablePageModel::board() const
{
    return m_table && m_table->board() ? *m_table->board() : QString();
}

// Store failures met by this page are put on the table too, so they show through this same text.
QString GameTablePageModel::problem() const
{
    return m_table && m_table->problem() ? *m_table->problem() : QString();
}

QString GameTablePageModel::closeTitle() const
{
    return hasRoom() && m_table->room()->hasOpponent() ? QStringLiteral("关闭棋桌") : QStringLiteral("撤回邀请");
}

QString GameTablePageModel::closeQuestion() const
{
    return m_roomToClose ? QStringLiteral("关闭") + m_roomToClose->kind().title() + QStringLiteral("棋桌？") : QString();
}

QString GameTablePageModel::computerLabel() const
{
    if (!hasRoom() || !m_table->room()->difficulty)
        return {};
    return QStringLiteral("电脑对手 · ") + difficultyLabel(*m_table->room()->difficulty) + QStringLiteral("难度");
}

bool GameTablePageModel::hasPrize() const
{
    return hasRoom() && m_table->room()->prize.has_value();
}

QVariantMap GameTablePageModel::prizeValue() const
{
    return hasPrize() ? prizeMap(*m_table->room()->prize) : QVariantMap();
}

QString GameTablePageModel::waitingText() const
{
    // A table with a difficulty has computerLabel instead.
    if (!hasRoom() || m_table->room()->difficulty)
        return {};
    const JunqiRoom &room = *m_table->room();
    switch (room.mode) {
    case JunqiMode::browser:
    case JunqiMode::internet:
        // The invitation, or the network problem with its reconnect button, shows instead.
        if (showsInvitation() || m_table->lanProblem())
            return {};
        if (room.hasOpponent() && m_table->link())
            return QStringLiteral("浏览器好友已入座");
        return room.mode == JunqiMode::internet ? QStringLiteral("正在生成公网邀请链接…")
                                                : QStringLiteral("正在开启局域网棋桌…");
    case JunqiMode::family:
    case JunqiMode::computer:
        break;
    }
    // Family tables arrive here, as does a computer table without a difficulty.
    if (room.hasOpponent())
        return QStringLiteral("家长已入座");
    return m_table->inviting() ? QStringLiteral("正在发送邀请…") : QStringLiteral("等待家长在手机上接受邀请");
}

QStringList GameTablePageModel::archiveLabels() const
{
    QStringList labels;
    for (const JunqiArchive &archive : m_archives)
        labels.append(archive.label);
    return labels;
}

GameTablePageModel::NetworkMode GameTablePageModel::network() const
{
    if (!hasRoom() || !isNetworked(m_table->room()->mode))
        return NetworkMode::None;
    return m_table->room()->mode == JunqiMode::internet ? NetworkMode::Internet : NetworkMode::Browser;
}

QString GameTablePageModel::networkMode() const
{
    // The enumerator None would otherwise appear as a name of its own.
    return network() == NetworkMode::None ? QString() : enumKeyName(network());
}

QString GameTablePageModel::link() const
{
    return m_table && m_table->link() ? m_table->link()->toString(QUrl::FullyEncoded) : QString();
}

QString GameTablePageModel::lanProblem() const
{
    return m_table ? m_table->lanProblem().value_or(QString()) : QString();
}

bool GameTablePageModel::showsInvitation() const
{
    // Once the opponent is seated the link still exists but is no longer shown as an invitation.
    return network() != NetworkMode::None && !link().isEmpty() && !m_table->room()->hasOpponent();
}

QString GameTablePageModel::qrCode() const
{
    return showsInvitation() ? InvitationQRCode::dataAddress(link()) : QString();
}

QString GameTablePageModel::invitationText() const
{
    if (network() == NetworkMode::Internet)
        return QStringLiteral("把链接发给好友，用手机流量或 Wi-Fi 都能加入。对局期间请保持这台电脑在线。");
    return network() == NetworkMode::None ? QString() : QStringLiteral("让好友连上同一 Wi-Fi，扫码加入棋桌。");
}

QString GameTablePageModel::resumeLink() const
{
    if (network() != NetworkMode::Internet || link().isEmpty() || !m_table->room()->opponent)
        return {};
    // The seat's token follows the link after a dot. Strict parsing rejects characters that a URL
    // may not hold, and the result is then empty.
    const QString text = link() + QLatin1Char('.') + *m_table->room()->opponent;
    return QUrl(text, QUrl::StrictMode).isValid() ? text : QString();
}

QString GameTablePageModel::tunnelMissing() const
{
    return JunqiTunnel::findCloudflared() ? QString() : JunqiTunnel::installSentence();
}

void GameTablePageModel::openFriendTable(bool internet)
{
    if (JunqiHost *current = host())
        current->openTable(internet ? JunqiMode::internet : JunqiMode::browser, m_kind, m_goSize, std::nullopt);
}

void GameTablePageModel::reconnect()
{
    if (m_table)
        m_table->startNetwork(true);
}

void GameTablePageModel::copyLink()
{
    if (link().isEmpty())
        return;
    // The clipboard takes ownership of the data object.
    auto *data = new QMimeData;
    data->setText(link());
    QGuiApplication::clipboard()->setMimeData(data);
}

// The address is percent-encoded because a bare & in it would end the body field of the mailto
// link.
void GameTablePageModel::shareLink(const QString &address)
{
    // No share sheet on this desktop: the link goes into a new message of the mail program.
    QDesktopServices::openUrl(QUrl(QStringLiteral("mailto:?body=") + QString::fromLatin1(QUrl::toPercentEncoding(address))));
}

void GameTablePageModel::openComputerTable()
{
    if (JunqiHost *current = host())
        current->openTable(JunqiMode::computer, m_kind, m_goSize, m_difficulty);
}

void GameTablePageModel::closeTable()
{
    if (!hasRoom())
        return;
    // A copy, so the room asked about stays the one that confirmClose closes, even if the table
    // changes while the question is open.
    const JunqiRoom room = *m_table->room();
    if (!room.hasOpponent()) {
        if (JunqiHost *current = host())
            current->closeRoom(room);
        return;
    }
    m_roomToClose = room;
    emit closingChanged();
}

void GameTablePageModel::confirmClose()
{
    // Emptied before the close, so the question disappears first and a second confirmation finds
    // no room to close.
    const std::optional<JunqiRoom> room = std::exchange(m_roomToClose, std::nullopt);
    emit closingChanged();
    if (JunqiHost *current = host(); current && room)
        current->closeRoom(*room);
}

void GameTablePageModel::cancelClose()
{
    if (!m_roomToClose)
        return;
    m_roomToClose.reset();
    emit closingChanged();
}

void GameTablePageModel::showReplay(int index)
{
    if (index < 0 || index >= m_archives.size())
        return;
    // The replay holds its own copy; reloading the archives does not disturb it, and the index is
    // needed only for this call.
    m_replay = m_archives[index];
    emit replayChanged();
}

void GameTablePageModel::endReplay()
{
    if (!m_replay)
        return;
    m_replay.reset();
    emit replayChanged();
}

void GameTablePageModel::play(const QUuid &room, const Command &command)
{
    // Thrown rather than stored as a problem, because without a table there is nowhere to put one.
    if (!m_table)
        throw PairingFailure(QStringLiteral("请重新打开当前孩子的棋桌。"));
    m_table->play(command, room);
}

void GameTablePageModel::loadArchives()
{
    JunqiHost *current = host();
    if (!current)
        return;
    try {
        QList<JunqiArchive> archives = BoardRoomStore::boardArchives(*current->store(), m_kind);
        // An unchanged list emits nothing. If the read throws, the list already shown stays.
        if (archives != m_archives) {
            m_archives = std::move(archives);
            emit archivesChanged();
        }
    } catch (const std::exception &error) {
        m_table->setProblem(failureTextOf(error));
    }
}

void GameTablePageModel::refreshQuote()
{
    // The last offer is kept as it is in both cases; activeTask or the closing of the room leads
    // to the next read.
    if (!m_active || hasRoom())
        return;
    JunqiHost *current = host();
    if (!current)
        return;
    // Starts empty, so a failed read withdraws the old offer instead of leaving it on the page.
    std::optional<GameRewardResult> quote;
    try {
        quote = current->store()->boardGamePrizeOffer(m_kind, m_difficulty, Date::now());
    } catch (const std::exception &error) {
        m_table->setProblem(failureTextOf(error));
    }
    if (quote != m_quote) {
        m_quote = quote;
        emit quoteChanged();
    }
}

} // namespace kivora
