#pragma once

#include "Kivora/ChildVideoLibrary/LibraryVideoCard.h"

#include <QAbstractListModel>
#include <QList>
#include <QVariantMap>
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
    /// The lines the tallest card of the grid can have, for the height of every row: the
    /// longest name ("name"), and whether any card has a progress line ("progress"), a tag
    /// line ("tags"), a cache line ("cache") or the note that its page cannot resume
    /// ("resumeNote").
    Q_PROPERTY(QVariantMap tallestCard READ tallestCard NOTIFY tallestCardChanged)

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

    QVariantMap tallestCard() const { return m_tallestCard; }

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

signals:
    void countChanged();
    void tallestCardChanged();

private:
    bool sameVideos(const QList<LibraryVideoCard> &cards) const;
    void measureTallestCard();

    QList<LibraryVideoCard> m_cards;
    QVariantMap m_tallestCard;
};

} // namespace kivora
