#pragma once

#include "Kivora/WebVideo/VideoWebPlayer.h"
#include "KivoraCore/Video/LibraryVideo.h"

#include <QByteArray>
#include <QNetworkAccessManager>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QUrl>
#include <QUuid>
#include <QVariantList>
#include <QtQmlIntegration/qqmlintegration.h>

#include <qcorotask.h>

#include <memory>
#include <optional>

namespace kivora {

class MacVideoLibrary;
class VideoLibrary;

/// The sheet that adds a web video to the library by its address (or a share text of the
/// short-video service) and edits a library video: name, address with a checked preview,
/// tags, duration, cover and free viewing. Every change stays here until "保存". GUI thread.
class LibraryVideoEditor : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the library screen")
    Q_PROPERTY(QString title READ title CONSTANT)
    /// A new video or a web video: the address row and the preview are shown.
    Q_PROPERTY(bool showsAddress READ showsAddress CONSTANT)
    /// The duration can be typed (a new or a web video).
    Q_PROPERTY(bool showsDurationField READ showsAddress CONSTANT)
    /// A vault video's known duration as a clock; empty when there is no duration row.
    Q_PROPERTY(QString durationClock READ durationClock CONSTANT)
    Q_PROPERTY(QString name READ name WRITE setName NOTIFY changed)
    Q_PROPERTY(QString address READ address WRITE setAddress NOTIFY changed)
    Q_PROPERTY(bool free READ free WRITE setFree NOTIFY changed)
    Q_PROPERTY(QString seconds READ seconds WRITE setSeconds NOTIFY changed)
    /// The library's tags in their order: {id, name, chosen}.
    Q_PROPERTY(QVariantList tags READ tags NOTIFY changed)
    /// The chosen tags' names joined by " · ", or "选择标签".
    Q_PROPERTY(QString tagLabel READ tagLabel NOTIFY changed)
    /// The cover thumbnail's address: the chosen picture, else the video's cover; empty for none.
    Q_PROPERTY(QString coverSource READ coverSource NOTIFY changed)
    Q_PROPERTY(kivora::VideoWebPlayer *preview READ preview NOTIFY previewChanged)
    /// The line under the preview: the player's notice, else "" while it loads, else whether
    /// it can resume.
    Q_PROPERTY(QString previewStatus READ previewStatus NOTIFY changed)
    Q_PROPERTY(QString error READ error NOTIFY changed)
    Q_PROPERTY(bool saving READ saving NOTIFY changed)
    Q_PROPERTY(bool resolving READ resolving NOTIFY changed)
    Q_PROPERTY(bool canSave READ canSave NOTIFY changed)

public:
    /// The sheet for `video`, or for a new web video when none, starting with the tags
    /// `presetTags` and free viewing `presetFree`.
    LibraryVideoEditor(MacVideoLibrary &owner, std::shared_ptr<VideoLibrary> library, std::optional<LibraryVideo> video,
                       QSet<QUuid> presetTags, bool presetFree, QObject *parent = nullptr);
    ~LibraryVideoEditor() override;

    QString title() const;
    bool showsAddress() const;
    QString durationClock() const;
    QString name() const { return m_name; }
    void setName(const QString &name);
    QString address() const { return m_address; }
    /// Every edit of the address drops the preview.
    void setAddress(const QString &address);
    bool free() const { return m_free; }
    void setFree(bool free);
    QString seconds() const { return m_seconds; }
    void setSeconds(const QString &seconds);
    const QSet<QUuid> &tagIDs() const { return m_tagIDs; }
    QVariantList tags() const;
    QString tagLabel() const;
    QString coverSource() const;
    const std::optional<QByteArray> &cover() const { return m_cover; }
    VideoWebPlayer *preview() const { return m_preview; }
    QString previewStatus() const;
    QString error() const { return m_error; }
    bool saving() const { return m_saving; }
    bool resolving() const { return m_resolving; }
    bool presented() const { return m_presented; }
    bool canSave() const;

    /// "预览并检查": checks the address (a share text is first resolved to the work's player
    /// page) and opens its preview.
    Q_INVOKABLE void previewAddress();
    Q_INVOKABLE void setTagChosen(const QString &id, bool chosen);
    /// "保存": writes the video into the library and closes the sheet, or shows why not.
    Q_INVOKABLE void save();
    /// The picture chooser picked `file` for the cover.
    Q_INVOKABLE void importCover(const QUrl &file);
    /// The picture chooser failed.
    Q_INVOKABLE void reportChooserFailure(const QString &description);
    /// "取消", or the sheet left the screen some other way.
    Q_INVOKABLE void dismiss();
    /// The sheet has left the screen: the preview stops.
    Q_INVOKABLE void disappear();

signals:
    void changed();
    void previewChanged();
    /// The sheet is to close.
    void dismissed();

private:
    bool isVaultVideo() const;
    bool isWebVideo() const;
    void setError(const QString &error);
    void setPreview(VideoWebPlayer *player);
    void dropPreview();
    void openPreview(const LibraryWebPage &page);
    void previewTitleChanged();
    void previewDurationChanged();
    QCoro::Task<void> checkAddress();
    void saveAfterSnapshot(std::optional<QByteArray> snapshot, QPointer<VideoWebPlayer> snapshotPlayer, bool fromPreview);
    void finishSave(LibraryVideo record, const std::optional<QByteArray> &coverToStore);
    void failSave(const QString &message);

    MacVideoLibrary &m_owner;
    std::shared_ptr<VideoLibrary> m_library;
    const std::optional<LibraryVideo> m_video;
    QString m_name;
    QString m_address;
    QSet<QUuid> m_tagIDs;
    bool m_free = false;
    QString m_seconds;
    std::optional<QByteArray> m_cover;
    QPointer<VideoWebPlayer> m_preview;
    QString m_error;
    bool m_saving = false;
    bool m_presented = true;
    bool m_resolving = false;
    /// Shared with a running share-link check, which may outlive the sheet.
    std::shared_ptr<QNetworkAccessManager> m_network = std::make_shared<QNetworkAccessManager>();
};

} // namespace kivora
