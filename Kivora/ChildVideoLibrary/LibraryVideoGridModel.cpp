/*
 * Holds the cards behind one grid and turns each new list into the smallest fitting model signal.
 * setCards first compares ids by position, then either resets the model or updates single rows,
 * and in both cases measures the tallest card again. QML reads the cards through the roles and
 * takes the common row height from that measurement.
 */
#include "Kivora/ChildVideoLibrary/LibraryVideoGridModel.h"

namespace kivora {

LibraryVideoGridModel::LibraryVideoGridModel(QObject *parent)
    : QAbstractListModel(parent)
{
}

// The size check comes first so that the loop may index both lists by the same row.
bool LibraryVideoGridModel::sameVideos(const QList<LibraryVideoCard> &cards) const
{
    if (cards.size() != m_cards.size())
        return false;
    for (qsizetype row = 0; row < cards.size(); ++row) {
        if (cards.at(row).id != m_cards.at(row).id)
            return false;
    }
    return true;
}

// With videos A, B, C on show, a list A, B, C where only B's progress differs signals row 1 alone.
// The list B, A, C resets the model, but the count stays 3 and countChanged is not emitted.
void LibraryVideoGridModel::setCards(const QList<LibraryVideoCard> &cards)
{
    if (!sameVideos(cards)) {
        const qsizetype before = m_cards.size();
        beginResetModel();
        m_cards = cards;
        endResetModel();
        // Emitted after the reset has ended, so a handler already reads the new row count.
        if (before != m_cards.size())
            emit countChanged();
        measureTallestCard();
        return;
    }
    for (qsizetype row = 0; row < cards.size(); ++row) {
        if (cards.at(row) == m_cards.at(row))
            continue;
        m_cards[row] = cards.at(row);
        // No roles are named, which tells views that every role of the row may have changed.
        emit dataChanged(index(int(row)), index(int(row)));
    }
    measureTallestCard();
}

// The result mixes lines from several cards: a long name from one and tags from another describe a
// height that perhaps no single card has, but none exceeds in its set of lines.
void LibraryVideoGridModel::measureTallestCard()
{
    QString name;
    bool progress = false;
    bool tags = false;
    bool cache = false;
    bool resumeNote = false;
    for (const LibraryVideoCard &card : std::as_const(m_cards)) {
        // Length is counted in UTF-16 units, not in drawn width; among equal lengths the first
        // name stays.
        if (card.name.size() > name.size())
            name = card.name;
        progress = progress || !card.progressText.isEmpty();
        tags = tags || !card.tagText.isEmpty();
        cache = cache || (card.cacheStatus && !card.cacheStatus->text.isEmpty());
        resumeNote = resumeNote || card.resumeNote;
    }
    const QVariantMap tallest{{QStringLiteral("name"), name},
                              {QStringLiteral("progress"), progress},
                              {QStringLiteral("tags"), tags},
                              {QStringLiteral("cache"), cache},
                              {QStringLiteral("resumeNote"), resumeNote}};
    if (tallest == m_tallestCard)
        return;
    // Stored before the signal, so handlers read the new map.
    m_tallestCard = tallest;
    emit tallestCardChanged();
}

int LibraryVideoGridModel::rowCount(const QModelIndex &parent) const
{
    // A flat list: rows have no children.
    return parent.isValid() ? 0 : int(m_cards.size());
}

QVariant LibraryVideoGridModel::data(const QModelIndex &index, int role) const
{
    // Turns away invalid, out-of-range and foreign indexes, which keeps the row access below in
    // bounds.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const LibraryVideoCard &card = m_cards.at(index.row());
    switch (role) {
    case Qt::DisplayRole:
    case NameRole:
        return card.name;
    case VideoIDRole:
        return card.id.toString(QUuid::WithoutBraces);
    case CoverSourceRole:
        return card.coverSource;
    case LengthTextRole:
        return card.lengthText;
    case ProgressTextRole:
        return card.progressText;
    case ProgressSymbolRole:
        return card.progressSymbol;
    case TagTextRole:
        return card.tagText;
    case CacheTextRole:
        return card.cacheStatus ? card.cacheStatus->text : QString();
    case CacheSymbolRole:
        return card.cacheStatus ? card.cacheStatus->symbol : QString();
    case CacheFailedRole:
        return card.cacheStatus && card.cacheStatus->failed;
    case ResumeNoteRole:
        return card.resumeNote;
    }
    return {};
}

QHash<int, QByteArray> LibraryVideoGridModel::roleNames() const
{
    return {{VideoIDRole, "videoID"},         {NameRole, "name"},
            {CoverSourceRole, "coverSource"}, {LengthTextRole, "lengthText"},
            {ProgressTextRole, "progressText"}, {ProgressSymbolRole, "progressSymbol"},
            {TagTextRole, "tagText"},         {CacheTextRole, "cacheText"},
            {CacheSymbolRole, "cacheSymbol"}, {CacheFailedRole, "cacheFailed"},
            {ResumeNoteRole, "resumeNote"}};
}

} // namespace kivora
