#pragma once

#include "Kivora/LibraryMedia/LibraryMovie.h"
#include "Kivora/WebVideo/VideoWebPlayer.h"
#include "KivoraCore/Video/LibraryVideo.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QUuid>
#include <QVariantList>
#include <QtQmlIntegration/qqmlintegration.h>

#include <functional>
#include <memory>
#include <optional>

namespace kivora {

class MacVideoLibrary;
class VideoLibrary;

/// The state of the review sheet of one video: its preview (the vault file in a movie, or
/// the page in a web player in preview mode), the screening's notice and flagged stretches,
/// and the parent's decision, which closes the sheet. GUI thread.
class VideoReviewSheetModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the library screen for a video")
    Q_PROPERTY(QString title READ title CONSTANT)
    Q_PROPERTY(kivora::LibraryMovie *movie READ movie NOTIFY previewChanged)
    Q_PROPERTY(kivora::VideoWebPlayer *web READ web NOTIFY previewChanged)
    /// The movie's length for its slider (at least 1).
    Q_PROPERTY(double movieLength READ movieLength NOTIFY previewChanged)
    Q_PROPERTY(QString error READ error NOTIFY stateChanged)
    Q_PROPERTY(bool paused READ paused NOTIFY stateChanged)
    /// The cached copy's screening notice ("正在检查下载的视频…" while it runs); empty without one.
    Q_PROPERTY(QString reviewNotice READ reviewNotice NOTIFY stateChanged)
    Q_PROPERTY(bool checking READ checking NOTIFY stateChanged)
    Q_PROPERTY(bool canRescan READ canRescan NOTIFY stateChanged)
    /// The flagged stretches: {title: "1:05 – 2:10", start}.
    Q_PROPERTY(QVariantList segments READ segments NOTIFY stateChanged)
    Q_PROPERTY(bool canApprove READ canApprove NOTIFY stateChanged)

public:
    /// Journals one "视频审核" line with `detail`.
    using Journal = std::function<void(const QString &detail)>;

    VideoReviewSheetModel(MacVideoLibrary &owner, std::shared_ptr<VideoLibrary> library, LibraryVideo video,
                          Journal journal, QObject *parent = nullptr);
    ~VideoReviewSheetModel() override;

    QString title() const;
    LibraryMovie *movie() const { return m_movie; }
    VideoWebPlayer *web() const { return m_web; }
    double movieLength() const;
    QString error() const { return m_error; }
    bool paused() const { return m_paused; }
    QString reviewNotice() const;
    bool checking() const;
    bool canRescan() const;
    QVariantList segments() const;
    bool canApprove() const;

    /// Closes any preview and opens the one of the video as it is now.
    Q_INVOKABLE void loadPreview();
    /// The library's entries or the cache's copies changed: a review of another version than
    /// the one previewed opens its own preview.
    void reviewsChanged();
    /// Stops and drops the preview.
    Q_INVOKABLE void closePreview();
    Q_INVOKABLE void togglePlayback();
    Q_INVOKABLE void seek(double seconds);
    /// "通过并显示", "拒绝并隐藏", "重新检查": carries the decision out; closes the sheet
    /// (`finished`) unless it failed, whose sentence then shows in `error`.
    Q_INVOKABLE void approve();
    Q_INVOKABLE void reject();
    Q_INVOKABLE void rescan();

signals:
    void previewChanged();
    void stateChanged();
    /// The decision was taken: the sheet closes.
    void finished();

private:
    std::optional<VideoReview> cacheReview() const;
    std::optional<LibraryVideo> currentVideo() const;
    std::optional<QUuid> currentVersion() const;
    void decide(int action);
    void setError(const QString &error);

    MacVideoLibrary &m_owner;
    std::shared_ptr<VideoLibrary> m_library;
    LibraryVideo m_video;
    Journal m_journal;
    QPointer<LibraryMovie> m_movie;
    QPointer<VideoWebPlayer> m_web;
    QString m_error;
    bool m_paused = false;
    std::optional<QUuid> m_previewedVersion;
};

} // namespace kivora
