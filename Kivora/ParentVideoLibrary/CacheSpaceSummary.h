#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QtQmlIntegration/qqmlintegration.h>

#include <memory>

namespace kivora {

class VideoCacheStore;
class VideoLibrary;

/// The card "本机视频占用": the disk space of imported videos, of the video cache and of
/// unfinished downloads, and their total. It follows the cache and the library; while a
/// download is being sealed, whose files grow unseen, it refreshes once a second. GUI thread.
class CacheSpaceSummary : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the library screen")
    Q_PROPERTY(QString total READ total NOTIFY changed)
    Q_PROPERTY(QString imported READ imported NOTIFY changed)
    Q_PROPERTY(QString cached READ cached NOTIFY changed)
    Q_PROPERTY(QString temporary READ temporary NOTIFY changed)
    Q_PROPERTY(bool showsTemporary READ showsTemporary NOTIFY changed)

public:
    CacheSpaceSummary(std::shared_ptr<VideoLibrary> library, VideoCacheStore &cache, QObject *parent = nullptr);

    qint64 importedBytes() const;
    qint64 cachedBytes() const;
    qint64 temporaryBytes() const;
    QString total() const;
    QString imported() const;
    QString cached() const;
    QString temporary() const;
    bool showsTemporary() const { return temporaryBytes() > 0; }
    /// Whether the once-a-second refresh runs.
    bool ticking() const { return m_tick.isActive(); }

signals:
    void changed();

private:
    void transfersChanged();

    std::shared_ptr<VideoLibrary> m_library;
    QPointer<VideoCacheStore> m_cache;
    QTimer m_tick;
};

} // namespace kivora
