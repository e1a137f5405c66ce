#pragma once

#include "KivoraAI/Records/AIThread.h"

#include <QAbstractListModel>
#include <QList>
#include <QSet>
#include <QtQmlIntegration/qqmlintegration.h>

namespace kivora {

/// The child's AI conversations as the history menu lists them, most recently changed
/// first. A new list from the store inserts the conversations that began, moves the one a
/// question continued to the top, removes the deleted ones and marks a renamed one; the
/// rows that stay are left alone.
///
/// GUI thread.
class AIThreadList : public QAbstractListModel {
    Q_OBJECT
    QML_ANONYMOUS
    Q_PROPERTY(int count READ count NOTIFY countChanged)

public:
    enum Role { IdRole = Qt::UserRole + 1, TitleRole };
    Q_ENUM(Role)

    explicit AIThreadList(QObject *parent = nullptr);

    /// Shows `threads`, in the store's order (most recently changed first).
    void show(const QList<AIThread> &threads);
    int count() const { return int(m_threads.size()); }

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

signals:
    void countChanged();

private:
    void removeMissing(const QSet<QUuid> &kept);
    /// Puts `thread` at `row`: moved up from below, or inserted when it is new.
    void place(const AIThread &thread, int row);
    qsizetype rowOf(const QUuid &id, qsizetype from) const;

    QList<AIThread> m_threads;
};

} // namespace kivora
