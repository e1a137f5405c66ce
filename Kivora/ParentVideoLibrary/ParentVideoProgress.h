#pragma once

#include "KivoraCore/Activity/ActivityRecord.h"
#include "KivoraCore/Foundation/Date.h"
#include "KivoraCore/Profiles/ChildProfile.h"

#include <QFuture>
#include <QList>
#include <QMap>
#include <QObject>
#include <QString>
#include <QUuid>
#include <QVariantList>
#include <QtQmlIntegration/qqmlintegration.h>

#include <qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

namespace kivora {

class VideoLibrary;

/// The sheet "孩子的观看进度" of one library video: every child who can see it, with the
/// saved position, a bar and when the child last watched it (the bookmark's date or the
/// journal's). The journal is read when the sheet opens and again whenever it records a
/// watch; a reading overtaken by a newer one changes nothing. GUI thread.
class ParentVideoProgress : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the library screen")
    /// The video has left the library.
    Q_PROPERTY(bool removed READ removed NOTIFY changed)
    Q_PROPERTY(QString videoName READ videoName NOTIFY changed)
    /// One row per child who can see the video: {id, name, status, position, showsBar, bar, caption}.
    Q_PROPERTY(QVariantList rows READ rows NOTIFY changed)
    /// "观看历史读取失败：…" after a failed reading; else empty.
    Q_PROPERTY(QString problem READ problem NOTIFY changed)

public:
    /// Where the sheet reads: the local child profiles, and a child's video-watching journal
    /// records (the future may fail; the call may throw when the journal cannot be opened).
    struct Sources {
        std::function<QList<ChildProfile>()> profiles;
        std::function<QFuture<QList<ActivityRecord>>(const QUuid &child)> records;
    };

    /// Over the program's session and journal; the journal is read again when its video
    /// revision moves, and the rows follow the profiles.
    static ParentVideoProgress *make(std::shared_ptr<VideoLibrary> library, const QUuid &videoID, QObject *parent);

    ParentVideoProgress(std::shared_ptr<VideoLibrary> library, const QUuid &videoID, Sources sources,
                        QObject *parent = nullptr);

    bool removed() const;
    QString videoName() const;
    QVariantList rows() const;
    QString problem() const { return m_problem.value_or(QString()); }
    /// Whether the journal was read successfully at least once.
    bool loaded() const { return m_lastViewed.has_value(); }

    /// Reads the journal again; an earlier reading still running is dropped.
    void reload();

signals:
    void changed();
    /// A reading ended (applied or failed).
    void loadFinished();

private:
    QCoro::Task<void> loadLastViewed(int generation);

    std::shared_ptr<VideoLibrary> m_library;
    QUuid m_videoID;
    Sources m_sources;
    std::optional<QMap<QUuid, Date>> m_lastViewed;
    std::optional<QString> m_problem;
    int m_generation = 0;
};

} // namespace kivora
