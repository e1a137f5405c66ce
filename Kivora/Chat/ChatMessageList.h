#pragma once

#include "KivoraCore/Chat/ChatMessage.h"

#include <QAbstractListModel>
#include <QList>
#include <QSet>

#include <functional>
#include <optional>

namespace kivora {

/// The rows of a conversation, newest first (row 0 is the newest message, shown at the
/// bottom of a list laid out from bottom to top): a reload inserts the rows that arrived,
/// removes the ones that went and marks the ones whose pending state changed, so the view
/// keeps its place and each delegate its state. Older rows come by fetchMore.
///
/// GUI thread.
class ChatMessageList : public QAbstractListModel {
    Q_OBJECT

public:
    enum Role { IdRole = Qt::UserRole + 1, MineRole, TextRole, VoiceRole, PreviewRole, TimeRole, PendingRole, LostRole };
    Q_ENUM(Role)

    explicit ChatMessageList(QObject *parent = nullptr);

    /// The text of a lost message's row.
    static inline const QString lostText = QStringLiteral("这里有一条家人消息无法读取");

    /// Shows `oldestFirst` (the conversation's newest messages, oldest first) with the
    /// markers of `lost` (oldest first) each after the messages dated no later; `mine` is
    /// this endpoint's side, `pending` the ids still waiting to be sent.
    void show(const QList<ChatMessage> &oldestFirst, ChatSide mine, const QSet<QUuid> &pending,
              const QList<LostChatMessage> &lost = {});
    /// Another conversation (or session) is shown from the next `show` on: its first rows are
    /// no arrivals.
    void startOver() { m_shownOnce = false; }
    /// What fetchMore asks for: the conversation reads older messages and shows them.
    void setFetchOlder(std::function<void()> fetchOlder, bool olderExist);

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;
    bool canFetchMore(const QModelIndex &parent) const override;
    void fetchMore(const QModelIndex &parent) override;

signals:
    /// A message of the other side came in after the rows were first shown, newer than every
    /// row shown before: `preview` is its text, or what its voice clip is ("语音 · 2 秒").
    /// Once per message, oldest first; the rows of the first show and older rows are none.
    void arrived(const QString &preview);

private:
    struct Row {
        ChatMessage message;
        bool mine = false;
        bool pending = false;
        /// A marker: `message` holds only its id and date.
        bool lost = false;
    };

    void showRows(const QList<Row> &newestFirst);
    void removeMissing(const QSet<QUuid> &kept);
    /// Tells `arrived` of the other side's rows above `newestBefore` (every row when none).
    void tellArrivals(const std::optional<QUuid> &newestBefore);

    QList<Row> m_rows;
    std::function<void()> m_fetchOlder;
    bool m_olderExist = false;
    bool m_showing = false;
    bool m_fetchAsked = false;
    /// Whether rows were shown once: later rows at the top are arrivals.
    bool m_shownOnce = false;
};

} // namespace kivora
