#pragma once

#include "KivoraAI/Records/ChatTurn.h"

#include <QAbstractListModel>
#include <QList>
#include <QtQmlIntegration/qqmlintegration.h>

namespace kivora {

/// The turns of the open AI conversation, newest first (row 0 is the newest turn, shown at
/// the bottom of a list laid out from bottom to top). The newest 40 show at first; older
/// ones come 40 at a time by fetchMore. Showing the same conversation again inserts the
/// turns that arrived at the newest end and marks a turn that changed, so the view keeps its
/// place and each bubble its state; another conversation replaces the rows.
///
/// GUI thread.
class AITurnList : public QAbstractListModel {
    Q_OBJECT
    QML_ANONYMOUS
    Q_PROPERTY(int count READ count NOTIFY countChanged)

public:
    enum Role { IdRole = Qt::UserRole + 1, FromChildRole, TextRole, PicturesRole };
    Q_ENUM(Role)

    static constexpr int pageSize = 40;

    explicit AITurnList(QObject *parent = nullptr);

    /// Shows `turns`, a conversation's turns in the order they were written.
    void show(const QList<ChatTurn> &turns);
    int count() const { return m_shown; }

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;
    bool canFetchMore(const QModelIndex &parent) const override;
    void fetchMore(const QModelIndex &parent) override;

signals:
    void countChanged();

private:
    const ChatTurn &turnAt(int row) const { return m_turns[m_turns.size() - 1 - row]; }
    bool continues(const QList<ChatTurn> &turns) const;
    void replace(const QList<ChatTurn> &turns);
    void extend(const QList<ChatTurn> &turns);

    /// Every turn of the conversation, oldest first; the newest `m_shown` are rows.
    QList<ChatTurn> m_turns;
    int m_shown = 0;
};

} // namespace kivora
