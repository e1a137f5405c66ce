#pragma once

#include "Kivora/Learning/Module.h"

#include <QAbstractListModel>
#include <QList>
#include <QString>
#include <QtQmlIntegration/qqmlintegration.h>

namespace kivora {

/// The pages of the learning window in the side column's order: the learning hall, then
/// each group's modules, the dictionary after the vocabulary module. The side column shows
/// them as its rows (a group's first row carries the group's header) and the menu bar's 前往
/// menu as its page commands. A change of a row's figures (a badge, a lock) changes that row
/// in place, so the rows shown, and the keyboard focus on one of them, stay. GUI thread only.
class LearningPageList : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("the learning window's own list")
    Q_PROPERTY(int count READ count NOTIFY countChanged)

public:
    enum Role {
        PageRole = Qt::UserRole + 1,
        PageNameRole,
        TitleRole,
        IconRole,
        ColorRole,
        BadgeRole,
        LockedRole,
        GroupTitleRole,
    };

    /// One row of the list.
    struct Row {
        Trainer::Page page = Trainer::Page::today;
        /// The page's name in `Trainer::Page` ("today", "typing"...).
        QString pageName;
        QString title;
        QString icon;
        QString colorName;
        QString badge;
        bool locked = false;
        /// The header of the group this row opens; empty inside a group and for the hall.
        QString groupTitle;
        bool operator==(const Row &) const = default;
    };

    /// The rows for the modules of each group of `groups` (in `Module::allGroups` order),
    /// with the hall first and the dictionary, locked as `dictionaryLocked`, after the
    /// vocabulary module.
    static QList<Row> rowsOf(const QList<QList<Module>> &groups, bool dictionaryLocked);

    explicit LearningPageList(QObject *parent = nullptr);

    /// Shows `rows`: the same pages in the same order change in place, other pages anew.
    void setRows(const QList<Row> &rows);
    const QList<Row> &rows() const { return m_rows; }
    int count() const { return int(m_rows.size()); }

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

signals:
    void countChanged();

private:
    QList<Row> m_rows;
};

} // namespace kivora
