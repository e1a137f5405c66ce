#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QString>

#include <functional>

namespace kivora::test {

class HouseholdPeerProcess;
class WebVideoTestSite;

/// The host of the short-video service's player pages, which the program's web engine is
/// told to find on the test site.
QString sharedPlayerHost();

/// The site's path of the player page of the service's work `work`, as the request line
/// names it.
QByteArray sharedPlayerPath(const QString &work);

/// The site's path of the media file of `work`.
QByteArray sharedMediaPath(const QString &work);

/// Serves `work` as the service would: its player page, a video element whose source is the
/// media file on the site's own address, and that file with `bytes`.
void serveSharedWork(WebVideoTestSite &site, const QString &work, const QByteArray &bytes);

/// The video `id` in a computer's video report, or an empty object.
QJsonObject reportedVideo(const QJsonObject &report, const QString &id);

/// The state of the review of a reported video ("clear", "pending", "approved"...).
QString reportedReviewState(const QJsonObject &video);

/// Reads the video report of the computer `installation` as the parents do, once a second,
/// until `enough` holds for it, leaving the last one read in `report`; false after `limitMs`
/// of wall-clock time.
bool waitForVideoReport(const HouseholdPeerProcess &parents, const QString &installation, QJsonObject &report,
                        const std::function<bool(const QJsonObject &)> &enough, int limitMs);

} // namespace kivora::test
