#pragma once

#include "KivoraCore/BoardTables/JunqiArchive.h"
#include "KivoraCore/BoardTables/JunqiRoom.h"
#include "KivoraCore/BoardTables/JunqiTable.h"
#include "KivoraCore/Session/FamilyLink.h"
#include "KivoraCore/Trainer/Trainer.h"
#include "KivoraCore/Wallet/ComputerDifficulty.h"
#include "KivoraCore/Wallet/GameRewardResult.h"

#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QTimer>
#include <QVariantMap>
#include <QtQmlIntegration/qqmlintegration.h>

#include <memory>
#include <optional>

namespace kivora {

class JunqiHost;

/// The page of one board-game kind in the mini-game area: without an open table it offers
/// a game against the computer at a chosen difficulty with the prize on offer (and the
/// board size for Go); with one it shows the table's status and its board, applies the
/// child's moves, lets the computer answer, and closes the table. The archive of finished
/// games is listed for replay. Every change goes through the child's host and the kind's
/// table. GUI thread.
class GameTablePageModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(kivora::Trainer *trainer READ trainer WRITE setTrainer NOTIFY trainerChanged)
    Q_PROPERTY(QString profileID READ profileID WRITE setProfileID NOTIFY trainerChanged)
    /// The kind's raw value ("gomoku"); the mini-game catalogue names board kinds "board.<kind>".
    Q_PROPERTY(QString kind READ kindText WRITE setKindText NOTIFY kindChanged)
    Q_PROPERTY(bool active READ active WRITE setActive NOTIFY activeChanged)
    Q_PROPERTY(QString title READ title NOTIFY kindChanged)
    Q_PROPERTY(QString symbol READ symbol NOTIFY kindChanged)
    Q_PROPERTY(QString rules READ rules NOTIFY kindChanged)
    Q_PROPERTY(bool isGo READ isGo NOTIFY kindChanged)
    /// Empty while the public-link mode can run here, else why not (cloudflared is missing).
    Q_PROPERTY(QString tunnelMissing READ tunnelMissing NOTIFY kindChanged)
    Q_PROPERTY(int difficulty READ difficultyValue WRITE setDifficultyValue NOTIFY difficultyChanged)
    /// 0, 1, 2 for 9, 13 and 19 lines.
    Q_PROPERTY(int goSize READ goSizeValue WRITE setGoSizeValue NOTIFY goSizeChanged)
    Q_PROPERTY(bool hasQuote READ hasQuote NOTIFY quoteChanged)
    Q_PROPERTY(QVariantMap quote READ quoteValue NOTIFY quoteChanged)
    Q_PROPERTY(bool hasRoom READ hasRoom NOTIFY tableChanged)
    Q_PROPERTY(QString roomID READ roomID NOTIFY tableChanged)
    Q_PROPERTY(QString board READ board NOTIFY tableChanged)
    Q_PROPERTY(QString problem READ problem NOTIFY tableChanged)
    /// "关闭棋桌" with a guest seated, else "撤回邀请".
    Q_PROPERTY(QString closeTitle READ closeTitle NOTIFY tableChanged)
    /// "关闭五子棋棋桌？" while the close is being confirmed, else empty.
    Q_PROPERTY(QString closeQuestion READ closeQuestion NOTIFY closingChanged)
    /// "电脑对手 · 中难度" at a computer table, else empty.
    Q_PROPERTY(QString computerLabel READ computerLabel NOTIFY tableChanged)
    Q_PROPERTY(bool hasPrize READ hasPrize NOTIFY tableChanged)
    Q_PROPERTY(QVariantMap prize READ prizeValue NOTIFY tableChanged)
    /// What the table waits for at a table of another mode.
    Q_PROPERTY(QString waitingText READ waitingText NOTIFY tableChanged)
    /// How friends reach the open table: by a link on the local network or the internet.
    Q_PROPERTY(kivora::GameTablePageModel::NetworkMode networkMode READ network NOTIFY tableChanged)
    /// The invitation link while the table has one.
    Q_PROPERTY(QString link READ link NOTIFY tableChanged)
    Q_PROPERTY(QString lanProblem READ lanProblem NOTIFY tableChanged)
    /// The invitation shows: a link and a free guest seat.
    Q_PROPERTY(bool inviting READ showsInvitation NOTIFY tableChanged)
    /// The link's QR code as an image address; empty without one.
    Q_PROPERTY(QString qrCode READ qrCode NOTIFY tableChanged)
    Q_PROPERTY(QString invitationText READ invitationText NOTIFY tableChanged)
    /// For a seated internet table: the link back into the friend's seat; empty otherwise.
    Q_PROPERTY(QString resumeLink READ resumeLink NOTIFY tableChanged)
    Q_PROPERTY(QStringList archives READ archiveLabels NOTIFY archivesChanged)
    Q_PROPERTY(bool replaying READ replaying NOTIFY replayChanged)
    Q_PROPERTY(QString replayLabel READ replayLabel NOTIFY replayChanged)
    Q_PROPERTY(QString replayBoard READ replayBoard NOTIFY replayChanged)

public:
    /// How friends reach a table: `None` for a computer or family table, or without one.
    enum class NetworkMode { None, Browser, Internet };
    Q_ENUM(NetworkMode)

    /// Milliseconds between two reads of the offer while the page is active and no table is open.
    static constexpr int quoteRefreshMilliseconds = 30000;

    /// A page that reads its offer again after each family sync pass of `familyLink`.
    explicit GameTablePageModel(QObject *parent = nullptr, FamilyLink &familyLink = FamilyLink::shared());

    Trainer *trainer() const { return m_trainer; }
    void setTrainer(Trainer *trainer);
    /// The child's database without a learning window's model (tests); the trainer's wins.
    void setStore(std::shared_ptr<TrainingStore> store);
    QString profileID() const { return m_profileID; }
    void setProfileID(const QString &profileID);
    QString kindText() const { return m_kind.rawValue(); }
    void setKindText(const QString &kind);
    BoardGameKind kind() const { return m_kind; }
    bool active() const { return m_active; }
    void setActive(bool active);
    QString title() const { return m_kind.title(); }
    QString symbol() const { return m_kind.symbol(); }
    QString rules() const { return m_kind.summary(); }
    QString tunnelMissing() const;
    bool isGo() const { return m_kind == BoardGameKind::go; }
    int difficultyValue() const { return int(m_difficulty); }
    void setDifficultyValue(int value);
    int goSizeValue() const;
    void setGoSizeValue(int value);
    bool hasQuote() const;
    QVariantMap quoteValue() const;
    const std::optional<GameRewardResult> &quote() const { return m_quote; }

    /// The table of this page's kind on the signed-in child's host; none without trainer,
    /// profile or database.
    JunqiTable *table() const { return m_table; }
    bool hasRoom() const;
    QString roomID() const;
    QString board() const;
    QString problem() const;
    QString closeTitle() const;
    QString closeQuestion() const;
    QString computerLabel() const;
    bool hasPrize() const;
    QVariantMap prizeValue() const;
    QString waitingText() const;
    NetworkMode network() const;
    /// The network mode's name with a lower-case first letter ("browser"), empty for `None`;
    /// for logs and tests.
    QString networkMode() const;
    QString link() const;
    QString lanProblem() const;
    bool showsInvitation() const;
    QString qrCode() const;
    QString invitationText() const;
    QString resumeLink() const;
    QStringList archiveLabels() const;
    const QList<JunqiArchive> &archives() const { return m_archives; }
    bool replaying() const { return m_replay.has_value(); }
    QString replayLabel() const { return m_replay ? m_replay->label : QString(); }
    QString replayBoard() const { return m_replay ? m_replay->board : QString(); }

    /// "和电脑对战": opens a computer table at the chosen difficulty (and Go size).
    Q_INVOKABLE void openComputerTable();
    /// "邀请浏览器好友" (internet) or "同一局域网对战" (browser): opens a table for friends.
    Q_INVOKABLE void openFriendTable(bool internet);
    /// "重新连接棋桌": starts the table's network hosting again.
    Q_INVOKABLE void reconnect();
    /// "复制邀请链接": the link as the clipboard's only, plain-text item.
    Q_INVOKABLE void copyLink();
    /// Hands `address` to the desktop's mail program in a new message.
    Q_INVOKABLE void shareLink(const QString &address);
    /// The close button: without a guest the table closes at once; with one the question
    /// is asked first (`closeQuestion`).
    Q_INVOKABLE void closeTable();
    Q_INVOKABLE void confirmClose();
    Q_INVOKABLE void cancelClose();
    Q_INVOKABLE void showReplay(int index);
    Q_INVOKABLE void endReplay();
    /// The live board's command: applies it in the room `room`; throws the table's failure.
    void play(const QUuid &room, const Command &command);

    Q_INVOKABLE void loadArchives();
    Q_INVOKABLE void refreshQuote();

signals:
    void trainerChanged();
    void kindChanged();
    void activeChanged();
    void difficultyChanged();
    void goSizeChanged();
    void quoteChanged();
    void tableChanged();
    void closingChanged();
    void archivesChanged();
    void replayChanged();
    /// A computer game ended with a prize: the learning window re-reads the wallet.
    void walletRefreshRequested();

private:
    JunqiHost *host() const;
    void follow();
    void tableUpdated();
    void roomTask();
    void activeTask();

    QPointer<Trainer> m_trainer;
    std::shared_ptr<TrainingStore> m_store;
    QString m_profileID;
    BoardGameKind m_kind = BoardGameKind::gomoku;
    bool m_active = false;
    ComputerDifficulty m_difficulty = ComputerDifficulty::low;
    GoBoardSize m_goSize = GoBoardSize::nineteen;
    std::optional<GameRewardResult> m_quote;
    QPointer<JunqiTable> m_table;
    QMetaObject::Connection m_tableConnection;
    // The room the room task last ran for: its id and version ("" without a room).
    std::optional<QString> m_roomKey;
    std::optional<qint64> m_roomVersion;
    std::optional<JunqiRoom> m_roomToClose;
    QList<JunqiArchive> m_archives;
    std::optional<JunqiArchive> m_replay;
    QTimer m_quoteTimer;
};

} // namespace kivora
