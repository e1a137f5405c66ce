#pragma once

#include "KivoraCore/Wallet/VideoEntry.h"
#include "KivoraCore/WebVideo/WebsiteVideoPosition.h"

#include <QJsonValue>
#include <QSet>
#include <QUrl>

#include <exception>
#include <functional>
#include <memory>
#include <optional>

namespace kivora {

class TrainingStore;

/// Saves how far the child got in the videos of one opened allowed web site and offers the
/// start page's saved position back to the page, so that its video resumes there.
///
/// The position script runs in every frame of the page in the watch history's own script
/// world; the watch probe's script hands it the playing video. It binds to the page shown
/// ("websitePosition" message with "bind") and then reports positions, each answered
/// through `handleMessage`. Positions reach the database at every checkpoint (pause, seek
/// end, end, page hide), when a position of another page is recorded, and whenever the
/// owner calls `savePending`. Lives on the main thread.
class WebsitePlayback {
public:
    /// Reads the saved position of `startPage` for the entry; throws the store's error or
    /// the decoding error of the stored value.
    WebsitePlayback(VideoEntry entry, std::shared_ptr<TrainingStore> store, const std::optional<QUrl> &startPage);

    /// Messages are answered only while true; false after creation.
    bool active = false;
    /// Receives the failures of saves made while handling messages.
    std::function<void(const std::exception &)> onError;

    /// The answer to one "websitePosition" message posted by the frame of the web view whose
    /// address is `viewAddress` (nothing when the view has none). Nothing means the message
    /// is refused (no reply value); otherwise true, false or the bind dictionary.
    std::optional<QJsonValue> handleMessage(const QJsonValue &body, const std::optional<QUrl> &viewAddress,
                                            bool fromMainFrame);
    /// Saves the recorded position that is not stored yet, if any; throws the store's error
    /// and keeps the position then.
    void savePending();

    /// The saved position of `page` of `entry`; nothing when none is stored.
    static std::optional<WebsiteVideoPosition> savedPosition(const VideoEntry &entry, const QUrl &page,
                                                             TrainingStore &store);

    /// The position script; the watch probe's script calls its `window.trackWebsitePosition`.
    static QString scriptSource();

    const QSet<QString> &resumePages() const { return m_resumePages; }
    const std::optional<WebsiteVideoPosition> &resumePosition() const { return m_resumePosition; }

private:
    struct Recorded {
        QUrl page;
        WebsiteVideoPosition position;
    };
    struct Owner {
        QString page;
        QString frame;
        double area = 0;
        double time = 0;
    };

    std::optional<QJsonValue> answerPosition(const QJsonObject &body, const QUrl &current, bool offered);
    bool savePendingReportingFailure();

    VideoEntry m_entry;
    std::shared_ptr<TrainingStore> m_store;
    /// Absolute addresses at which the start page's position may be offered.
    QSet<QString> m_resumePages;
    std::optional<WebsiteVideoPosition> m_resumePosition;
    std::optional<Recorded> m_pending;
    std::optional<Owner> m_owner;
};

} // namespace kivora
