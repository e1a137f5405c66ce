/*
 * Links a web board page to a table model in both directions. Board state comes in from the table
 * or the setters, passes through setBoard, which drops unchanged values, and leaves as a script
 * emitted with evaluate. The page's messages arrive through the channel and are sorted by action
 * in answer, which replies under the request's own id. No board is pushed until the page has sent
 * "ready"; pageLoading withdraws that, so a new load needs a new handshake.
 */
#include "Kivora/BoardTable/BoardBridge.h"

#include "Kivora/MiniGames/GameTablePageModel.h"
#include "KivoraCore/BoardTables/JunqiCommandJson.h"
#include "KivoraCore/BoardTables/JunqiResources.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUuid>

#include <exception>

namespace kivora {

namespace {

const QString invalidRequestText = QStringLiteral("棋盘请求无效。");
const QString unknownActionText = QStringLiteral("未知棋盘操作。");
const QString closedTableText = QStringLiteral("棋桌已关闭或正在同步。");

} // namespace

void BoardChannel::message(int request, const QJsonValue &body)
{
    emit received(request, body);
}

BoardBridge::BoardBridge(QObject *parent)
    : QObject(parent)
    , m_channel(new BoardChannel(this))
{
    connect(m_channel, &BoardChannel::received, this, &BoardBridge::answer);
}

void BoardBridge::setKindText(const QString &kind)
{
    // A text that matches no known kind, or names the present one, changes nothing and emits
    // nothing.
    for (const BoardGameKind candidate : BoardGameKind::allCases()) {
        if (candidate.rawValue() == kind && !(candidate == m_kind)) {
            m_kind = candidate;
            emit kindChanged();
        }
    }
}

void BoardBridge::setState(const QString &state)
{
    setBoard(state, m_connected, m_history);
}

void BoardBridge::setConnected(bool connected)
{
    setBoard(m_state, connected, m_history);
}

void BoardBridge::setHistory(bool history)
{
    setBoard(m_state, m_connected, history);
}

void BoardBridge::setBoard(const QString &state, bool connected, bool history)
{
    // Every change of state or flags goes through here, so the page is not sent the same board
    // twice. The members are stored before the signal, since its listeners read them back.
    if (state == m_state && connected == m_connected && history == m_history)
        return;
    m_state = state;
    m_connected = connected;
    m_history = history;
    emit boardChanged();
    pushState();
}

void BoardBridge::setTable(GameTablePageModel *table)
{
    if (m_table == table)
        return;
    // On the first call the connection is still empty and this does nothing. Passing a null table
    // only ends the following: the last state stays on the board.
    disconnect(m_tableConnection);
    m_table = table;
    // A live board shows its table's page state as the table changes it.
    if (table) {
        m_tableConnection = connect(table, &GameTablePageModel::tableChanged, this, &BoardBridge::followTable);
        followTable();
    }
    emit tableChanged();
}

void BoardBridge::followTable()
{
    // The table is held by a QPointer, which turns null when the table is destroyed elsewhere.
    if (m_table)
        setBoard(m_table->board(), m_connected, m_history);
}

QUrl BoardBridge::pageAddress() const
{
    return JunqiResources::pageAddress(m_kind);
}

bool BoardBridge::allowsNavigation(const QUrl &address) const
{
    // Normalizing both sides makes "/x/../a.html" equal to "/a.html". Query and fragment stay in
    // the comparison, so an address that differs only there is refused.
    const auto standard = [](const QUrl &url) {
        return url.adjusted(QUrl::NormalizePathSegments | QUrl::StripTrailingSlash);
    };
    return address.isValid() && standard(address) == standard(pageAddress());
}

void BoardBridge::pageLoading()
{
    if (!m_ready)
        return;
    m_ready = false;
    emit readyChanged();
}

QString BoardBridge::receiveScript(const QString &state, bool connected, bool history)
{
    // A one-element array is the JSON encoder's way to quote and escape one string.
    QByteArray literal = QJsonDocument(QJsonArray{state}).toJson(QJsonDocument::Compact);
    // Cuts the array's brackets off: the state {"a":1} is encoded as ["{\"a\":1}"] and leaves
    // "{\"a\":1}", a quoted string that JSON.parse in the page turns back into the object.
    literal = literal.mid(1, literal.size() - 2);
    const auto flag = [](bool value) { return value ? QStringLiteral("true") : QStringLiteral("false"); };
    return QStringLiteral("window.junqiReceive(JSON.parse(") + QString::fromUtf8(literal) + QStringLiteral("), ")
        + flag(connected) + QStringLiteral(", ") + flag(history) + QStringLiteral(")");
}

void BoardBridge::pushState()
{
    // A state that comes too early is not lost: it stays in m_state, and the "ready" message
    // pushes it.
    if (!m_ready || m_state.isEmpty())
        return;
    emit evaluate(receiveScript(m_state, m_connected, m_history));
}

void BoardBridge::answer(int request, const QJsonValue &body)
{
    const auto refuse = [this, request](const QString &text) { emit m_channel->reply(request, false, QVariant(text)); };
    if (!body.isObject()) {
        refuse(invalidRequestText);
        return;
    }
    const QJsonObject message = body.toObject();
    const QJsonValue action = message.value(QStringLiteral("action"));
    if (!action.isString()) {
        refuse(unknownActionText);
        return;
    }
    if (action.toString() == QStringLiteral("ready")) {
        // The flag must be set before pushState, which does nothing while it is false. A repeated
        // "ready" without a load emits no readyChanged but gets the board again.
        if (!m_ready) {
            m_ready = true;
            emit readyChanged();
        }
        pushState();
        emit m_channel->reply(request, true, QVariant(true));
        return;
    }
    if (action.toString() == QStringLiteral("sound")) {
        const QJsonValue name = message.value(QStringLiteral("name"));
        // A name that is no string becomes an empty address. A cue that is not played, also on a
        // replay or without a connection, still counts as answered, so the page gets true.
        const QUrl sound = name.isString() ? JunqiResources::soundAddress(name.toString()) : QUrl();
        if (!m_history && m_connected && !sound.isEmpty())
            emit playSound(sound);
        emit m_channel->reply(request, true, QVariant(true));
        return;
    }
    if (action.toString() == QStringLiteral("announce")) {
        if (announce(message))
            emit m_channel->reply(request, true, QVariant(true));
        else
            refuse(invalidRequestText);
        return;
    }
    if (action.toString() != QStringLiteral("play")) {
        refuse(unknownActionText);
        return;
    }
    const QJsonValue roomText = message.value(QStringLiteral("room"));
    // A missing, non-text or malformed room ends up as the null id, so the one isNull check below
    // covers all three.
    const QUuid room = roomText.isString() ? QUuid::fromString(roomText.toString()) : QUuid();
    const QJsonValue commandValue = message.value(QStringLiteral("command"));
    if (m_history || !m_connected || room.isNull() || !commandValue.isObject() || !m_table) {
        refuse(closedTableText);
        return;
    }
    try {
        // Reading the command and playing it may both throw. The text goes to the page as the
        // refusal, and the exception must not leave this slot, since Qt does not carry exceptions
        // through signal delivery. Success is replied only once play has returned.
        m_table->play(room, JunqiCommandJson::fromJson(commandValue));
    } catch (const std::exception &error) {
        refuse(QString::fromUtf8(error.what()));
        return;
    }
    emit m_channel->reply(request, true, QVariant(true));
}

bool BoardBridge::announce(const QJsonObject &message)
{
    const QJsonValue text = message.value(QStringLiteral("text"));
    if (!text.isString())
        return false;
    // A replay plays nothing that happens now.
    if (m_history)
        return true;
    // Cuts by UTF-16 units, so 350 become the first 300. The signal is emitted even for an
    // unchanged text, so that repeated news is spoken again.
    m_announcement = text.toString().left(longestAnnouncement);
    emit announced();
    return true;
}

} // namespace kivora
