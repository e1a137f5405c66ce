#pragma once

#include "KivoraCore/Chat/ChatMessage.h"

#include <QAbstractListModel>
#include <QList>
#include <QSet>

#include <functional>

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
    /// What fetchMore asks for: the conversation reads older messages and shows them.
    void setFetchOlder(std::function<void()> fetchOlder, bool olderExist);

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;
    bool canFetchMore(const QModelIndex &parent) const override;
    void fetchMore(const QModelIndex &parent) override;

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

    QList<Row> m_rows;
    std::function<void()> m_fetchOlder;
    bool m_olderExist = false;
    bool m_showing = false;
    bool m_fetchAsked = false;
};

} // namespace kivora
