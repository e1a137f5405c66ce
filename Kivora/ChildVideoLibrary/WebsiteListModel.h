#pragma once

#include "KivoraCore/Trainer/Trainer.h"
#include "KivoraCore/Video/VideoHistoryItem.h"
#include "KivoraCore/Wallet/VideoEntry.h"
#include "Kivora/ChildVideoLibrary/VideoActivityLoader.h"

#include <QAbstractListModel>
#include <QList>
#include <QMap>
#include <QPointer>
#include <QUuid>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

namespace kivora {

/// The allowed video web sites of the trainer's rules in their order, each with the pages of
/// it the child watched last (at most three, newest first) from the journal entries of
/// `activity`. Rebuilt when the rules or the entries change. GUI thread.
class WebsiteListModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    /// The learning window's model, whose rules name the allowed sites.
    Q_PROPERTY(kivora::Trainer *trainer READ trainer WRITE setTrainer NOTIFY trainerChanged)
    Q_PROPERTY(kivora::VideoActivityLoader *activity READ activity WRITE setActivity NOTIFY activityChanged)
    /// There is no allowed site.
    Q_PROPERTY(bool empty READ empty NOTIFY sitesChanged)

public:
    enum Role {
        /// The site's id as upper-case UUID text.
        EntryRole = Qt::UserRole + 1,
        NameRole,
        /// The host of the site's address; empty when it has none.
        HostRole,
        AddressRole,
        /// The recent pages: [{ url, title }].
        RecentPagesRole,
        /// The entries were read and the site has no recent page.
        NoRecentPagesRole,
    };
    Q_ENUM(Role)

    explicit WebsiteListModel(QObject *parent = nullptr);

    Trainer *trainer() const { return m_trainer; }
    void setTrainer(Trainer *trainer);
    VideoActivityLoader *activity() const { return m_activity; }
    void setActivity(VideoActivityLoader *activity);
    bool empty() const { return m_sites.isEmpty(); }

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QHash<int, QByteArray> roleNames() const override;

    /// The site of `row` from its own start page (a value for the page's open action).
    Q_INVOKABLE QVariant selection(int row) const;
    /// The site of `row` at its page `page`.
    Q_INVOKABLE QVariant pageSelection(int row, const QString &page) const;

signals:
    void trainerChanged();
    void sitesChanged();
    void activityChanged();

private:
    void rebuild();
    /// Takes the sites of the trainer's rules, when they changed.
    void readSites();
    bool loaded() const;

    QPointer<Trainer> m_trainer;
    QList<VideoEntry> m_sites;
    QPointer<VideoActivityLoader> m_activity;
    QMap<QUuid, QList<RecentWebsitePage>> m_recent;
};

} // namespace kivora
