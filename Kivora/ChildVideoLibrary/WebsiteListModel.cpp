/*
 * Joins two followed sources into one flat list: the trainer's rules give the rows, and the
 * activity loader's records give each row its recent pages. A change of either source ends in
 * rebuild(), which recomputes the pages by site id and resets the model, so views read every row
 * again. data() answers from these stored copies, and the two selection methods turn a row into a
 * value the library page can open.
 */
#include "Kivora/ChildVideoLibrary/WebsiteListModel.h"

#include "Kivora/ChildVideoLibrary/FollowedObject.h"
#include "KivoraCore/Foundation/UuidText.h"
#include "KivoraCore/Video/VideoLibrary.h"
#include "Kivora/ChildVideoLibrary/RewardSelectionValue.h"
#include "Kivora/ChildVideoLibrary/VideoActivityLoader.h"

#include <QUrl>
#include <QVariantMap>

namespace kivora {

WebsiteListModel::WebsiteListModel(QObject *parent)
    : QAbstractListModel(parent)
{
}

void WebsiteListModel::setTrainer(Trainer *trainer)
{
    // A false result from followObject ends the setter before any signal or re-read.
    if (!followObject(m_trainer, trainer, this, &Trainer::rulesChanged, [this] { readSites(); }))
        return;
    emit trainerChanged();
    readSites();
}

void WebsiteListModel::readSites()
{
    // Without a trainer the list is empty, so removing the trainer also removes the rows.
    const QList<VideoEntry> sites = m_trainer ? m_trainer->rules().allowedSites() : QList<VideoEntry>();
    // rulesChanged may concern other rules; equal sites leave the model alone, so views are not
    // reset for nothing.
    if (sites == m_sites)
        return;
    m_sites = sites;
    emit sitesChanged();
    rebuild();
}

void WebsiteListModel::setActivity(VideoActivityLoader *activity)
{
    if (!followObject(m_activity, activity, this, &VideoActivityLoader::recordsChanged, [this] { rebuild(); }))
        return;
    emit activityChanged();
    rebuild();
}

bool WebsiteListModel::loaded() const
{
    // Guards the dereference of records() in rebuild(), so it must stay false without a loader.
    return m_activity && m_activity->loaded();
}

void WebsiteListModel::rebuild()
{
    // While the entries are being read, no site has recent pages.
    const QList<ActivityRecord> records = loaded() ? *m_activity->records() : QList<ActivityRecord>();
    beginResetModel();
    m_recent = VideoLibrary::recentWebPages(m_sites, records);
    endResetModel();
}

int WebsiteListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_sites.size());
}

QVariant WebsiteListModel::data(const QModelIndex &index, int role) const
{
    // Rejects invalid, foreign and child indexes, which makes the unchecked at() below stay in
    // range.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const VideoEntry &site = m_sites.at(index.row());
    switch (role) {
    case EntryRole:
        return uuidText(site.id);
    case Qt::DisplayRole:
    case NameRole:
        return site.name;
    case HostRole:
        return QUrl(site.url).host();
    case AddressRole:
        return site.url;
    case RecentPagesRole: {
        QVariantList pages;
        // A site without an entry in the map yields an empty list here.
        for (const RecentWebsitePage &page : m_recent.value(site.id))
            pages << QVariantMap{{QStringLiteral("url"), page.url}, {QStringLiteral("title"), page.title}};
        return pages;
    }
    case NoRecentPagesRole:
        // While records are still loading this is false although the page list is empty, so a view
        // can tell "not read yet" from "nothing watched".
        return loaded() && m_recent.value(site.id).isEmpty();
    default:
        return {};
    }
}

QHash<int, QByteArray> WebsiteListModel::roleNames() const
{
    return {{EntryRole, "entry"},           {NameRole, "name"},
            {HostRole, "host"},             {AddressRole, "address"},
            {RecentPagesRole, "recentPages"}, {NoRecentPagesRole, "noRecentPages"}};
}

QVariant WebsiteListModel::selection(int row) const
{
    // The row comes from QML, so a stale or negative one gives an invalid QVariant instead of
    // reaching at().
    if (row < 0 || row >= m_sites.size())
        return {};
    return selectionValue(RewardSelection::website(m_sites.at(row)));
}

QVariant WebsiteListModel::pageSelection(int row, const QString &page) const
{
    if (row < 0 || row >= m_sites.size())
        return {};
    return selectionValue(RewardSelection::website(m_sites.at(row), QUrl(page)));
}

} // namespace kivora
