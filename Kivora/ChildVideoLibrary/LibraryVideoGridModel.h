#pragma once

#include "LibraryVideoCard.h"

#include <QAbstractListModel>
#include <QList>
#include <QtQml/qqmlregistration.h>

namespace kivora {

/// The cards of one video grid of the child's library page, in list order. A new list of
/// the same videos in the same order changes only the rows that differ, so the cards on
/// screen (their covers, their hover) stay; any other new list resets the model. GUI thread.
class LibraryVideoGridModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The library page makes its grids.")
    Q_PROPERTY(int count READ rowCount NOTIFY countChanged)

public:
    enum Role {
        VideoIDRole = Qt::UserRole + 1,
        NameRole,
        CoverSourceRole,
        LengthTextRole,
        ProgressTextRole,
        ProgressSymbolRole,
        TagTextRole,
        CacheTextRole,
        CacheSymbolRole,
        CacheFailedRole,
        ResumeNoteRole,
    };

    explicit LibraryVideoGridModel(QObject *parent = nullptr);

    const QList<LibraryVideoCard> &cards() const { return m_cards; }
    void setCards(const QList<LibraryVideoCard> &cards);

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

signals:
    void countChanged();

private:
    bool sameVideos(const QList<LibraryVideoCard> &cards) const;

    QList<LibraryVideoCard> m_cards;
};

} // namespace kivora
