#pragma once

#include "Kivora/MiniGames/GameTablePageModel.h"
#include "KivoraCore/BoardTables/BoardGameKind.h"

#include <QJsonValue>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <QVariant>
#include <QtQmlIntegration/qqmlintegration.h>

namespace kivora {

/// What a board page may call over the web channel: one request with its id, answered
/// later by `reply` with the same id (true, or the sentence that refuses it). Owned by a
/// BoardBridge; the page sees only this object. GUI thread.
class BoardChannel : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;

    /// A message of the page: {"action": "ready" | "sound" | "play" | "announce", ...}.
    Q_INVOKABLE void message(int request, const QJsonValue &body);

signals:
    void received(int request, const QJsonValue &body);
    /// `value` is true or the refusing sentence. A plain variant, since the web channel hands
    /// a QJsonValue to the page as an empty array.
    void reply(int request, bool ok, const QVariant &value);
};

/// The program's side of one web board: it pushes the board's page state into the page
/// once the page is ready and whenever the state or one of the two flags changes, answers
/// the page's messages, asks for sound cues, passes on what the page tells a screen reader
/// (the web view passes no live region on), and allows no navigation away from the board
/// page. The web view (JunqiBoard.qml) runs the scripts it emits. GUI thread.
class BoardBridge : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString kind READ kindText WRITE setKindText NOTIFY kindChanged)
    Q_PROPERTY(QString state READ state WRITE setState NOTIFY boardChanged)
    Q_PROPERTY(bool connected READ connected WRITE setConnected NOTIFY boardChanged)
    Q_PROPERTY(bool history READ history WRITE setHistory NOTIFY boardChanged)
    /// The page the board's commands go to, whose page state the board then shows; none for a
    /// replay, whose state is set.
    Q_PROPERTY(kivora::GameTablePageModel *table READ table WRITE setTable NOTIFY tableChanged)
    Q_PROPERTY(QUrl pageAddress READ pageAddress NOTIFY kindChanged)
    /// The object to register on the web channel under the id "junqi".
    Q_PROPERTY(QObject *channel READ channel CONSTANT)
    Q_PROPERTY(bool ready READ ready NOTIFY readyChanged)
    /// What the page last told a screen reader of the board (a move, whose turn it is);
    /// empty before the first news and on a replay.
    Q_PROPERTY(QString announcement READ announcement NOTIFY announced)

public:
    explicit BoardBridge(QObject *parent = nullptr);

    QString kindText() const { return m_kind.rawValue(); }
    void setKindText(const QString &kind);
    const QString &state() const { return m_state; }
    void setState(const QString &state);
    bool connected() const { return m_connected; }
    void setConnected(bool connected);
    bool history() const { return m_history; }
    void setHistory(bool history);
    GameTablePageModel *table() const { return m_table; }
    void setTable(GameTablePageModel *table);
    QUrl pageAddress() const;
    QObject *channel() const { return m_channel; }
    bool ready() const { return m_ready; }
    const QString &announcement() const { return m_announcement; }

    /// The longest news passed on, in characters: a few moves and the turn.
    static constexpr qsizetype longestAnnouncement = 300;

    /// Only the board page itself (a load or reload) may be shown.
    Q_INVOKABLE bool allowsNavigation(const QUrl &address) const;
    /// The page was loaded anew: it must announce "ready" again before it gets a board.
    Q_INVOKABLE void pageLoading();

    /// The script that hands the board to the page, the state as one JSON string literal.
    static QString receiveScript(const QString &state, bool connected, bool history);

signals:
    void kindChanged();
    void boardChanged();
    void tableChanged();
    void readyChanged();
    /// Run `script` in the page, without waiting for its result.
    void evaluate(const QString &script);
    /// Play the sound file at `source`, replacing the sound playing.
    void playSound(const QUrl &source);
    /// The page told a screen reader `announcement`, maybe the same news again.
    void announced();

private:
    void answer(int request, const QJsonValue &body);
    /// Passes on the page's news; whether the message was one.
    bool announce(const QJsonObject &message);
    void pushState();
    void setBoard(const QString &state, bool connected, bool history);
    void followTable();

    BoardGameKind m_kind = BoardGameKind::gomoku;
    QString m_state;
    bool m_connected = false;
    bool m_history = false;
    bool m_ready = false;
    QString m_announcement;
    QPointer<GameTablePageModel> m_table;
    QMetaObject::Connection m_tableConnection;
    BoardChannel *m_channel;
};

} // namespace kivora
