#pragma once

#include "KivoraCore/Trainer/Trainer.h"
#include "KivoraCore/Video/LibraryVideo.h"
#include "KivoraCore/Video/VideoBookmark.h"
#include "KivoraCore/Video/VideoHistoryItem.h"
#include "KivoraCore/Wallet/VideoEntry.h"
#include "Kivora/ChildVideoLibrary/RewardSelectionValue.h"
#include "Kivora/ChildVideoLibrary/VideoActivityLoader.h"

#include <QAbstractListModel>
#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace kivora {

class MacVideoLibrary;
class VideoLibrary;

/// The rows of a child's watch history, most recent first: one per library video or web page
/// watched, from the child's bookmarks and the journal entries of `activity`. A row opens its
/// video again while that video is among `videoIDs`, and its page while the page's site is
/// among the allowed sites of the trainer's rules and still admits the page. Rebuilt, with the
/// bookmarks read again, whenever an input, the rules, the library's catalogue or the entries
/// change (the entries after each journaled watch). GUI thread.
class ChildVideoHistoryModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    /// The child, as UUID text.
    Q_PROPERTY(QString profileID READ profileID WRITE setProfileID NOTIFY inputsChanged)
    Q_PROPERTY(kivora::VideoActivityLoader *activity READ activity WRITE setActivity NOTIFY inputsChanged)
    /// The ids (UUID text) of the library videos the child may open, found in the open library.
    Q_PROPERTY(QStringList videoIDs READ videoIDs WRITE setVideoIDs NOTIFY inputsChanged)
    /// The learning window's model, whose rules name the allowed web sites.
    Q_PROPERTY(kivora::Trainer *trainer READ trainer WRITE setTrainer NOTIFY inputsChanged)
    Q_PROPERTY(bool canWatchRewards READ canWatchRewards WRITE setCanWatchRewards NOTIFY inputsChanged)
    Q_PROPERTY(bool canWatchFree READ canWatchFree WRITE setCanWatchFree NOTIFY inputsChanged)
    /// The journal was read and there is nothing to list: the empty state shows.
    Q_PROPERTY(bool empty READ empty NOTIFY rowsChanged)

public:
    enum Role {
        TitleRole = Qt::UserRole + 1,
        /// "免费视频", "奖励视频" or "视频网站".
        SourceTextRole,
        /// A library row's progress: "已看完", "已看 1:15", or empty.
        ProgressTextRole,
        /// When the row was last watched ("2024年3月13日 12:00"), or empty.
        TimeTextRole,
        /// The row opens a library video of the open library: its cover shows, not a globe.
        ShowsCoverRole,
        /// That video's cover image address; empty without a cover picture.
        CoverSourceRole,
        HasSelectionRole,
        /// The row can be clicked now.
        OpenableRole,
    };
    Q_ENUM(Role)

    /// Over the program's library.
    explicit ChildVideoHistoryModel(QObject *parent = nullptr);

    QString profileID() const { return m_profile; }
    void setProfileID(const QString &profile);
    VideoActivityLoader *activity() const { return m_activity; }
    void setActivity(VideoActivityLoader *activity);
    QStringList videoIDs() const { return m_videoIDs; }
    void setVideoIDs(const QStringList &ids);
    Trainer *trainer() const { return m_trainer; }
    void setTrainer(Trainer *trainer);
    bool canWatchRewards() const { return m_canWatchRewards; }
    void setCanWatchRewards(bool can);
    bool canWatchFree() const { return m_canWatchFree; }
    void setCanWatchFree(bool can);
    bool empty() const;

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QHash<int, QByteArray> roleNames() const override;

    /// What the row opens (a value for the page's open action), or undefined.
    Q_INVOKABLE QVariant selection(int row) const;

    /// The row's selection: none when its video or site is no longer offered.
    std::optional<RewardSelection> destinationOf(const VideoHistoryItem &item) const;

signals:
    void inputsChanged();
    void rowsChanged();

private:
    struct Row {
        VideoHistoryItem item;
        std::optional<RewardSelection> selection;
        QString progress;
        bool showsCover = false;
        QString cover;
    };

    void rebuild();
    void followLibrary();
    /// The videos of `m_videoIDs` in the open library, in that order.
    QList<LibraryVideo> offeredVideos(const VideoLibrary *library) const;
    Row makeRow(const VideoHistoryItem &item, const QMap<QUuid, VideoBookmark> &bookmarks) const;
    bool openable(const Row &row) const;

    MacVideoLibrary &m_owner;
    QPointer<VideoLibrary> m_followed;
    QString m_profile;
    QPointer<VideoActivityLoader> m_activity;
    QStringList m_videoIDs;
    QPointer<Trainer> m_trainer;
    /// Resolved at each rebuild.
    QList<LibraryVideo> m_videos;
    QList<VideoEntry> m_sites;
    bool m_canWatchRewards = false;
    bool m_canWatchFree = false;
    QList<Row> m_rows;
};

} // namespace kivora
