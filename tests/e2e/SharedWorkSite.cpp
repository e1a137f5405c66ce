/*
 * Puts a player page and its media file on the test site, then polls a household peer until the
 * video report shows what a test waits for. Page address and served file both come from
 * sharedMediaPath, so they cannot drift apart. The report helpers give empty values for missing
 * entries, so a condition can run on an early report.
 */
#include "tests/e2e/SharedWorkSite.h"

#include "tests/Kivora/WebVideo/WebVideoTestSite.h"
#include "tests/KivoraCore/Household/HouseholdPeerProcess.h"

#include "KivoraCore/Video/DouyinVideo.h"

#include <QDeadlineTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTest>
#include <QUuid>

namespace kivora::test {

QString sharedPlayerHost()
{
    return QString::fromLatin1(DouyinVideo::openPlatformHost);
}

QByteArray sharedPlayerPath(const QString &work)
{
    // Leaves the path and any query, percent-encoded, with the leading slash.
    return DouyinVideo::playerURL(work).toString(QUrl::RemoveScheme | QUrl::RemoveAuthority | QUrl::FullyEncoded).toUtf8();
}

QByteArray sharedMediaPath(const QString &work)
{
    return "/media/" + work.toUtf8() + ".mp4";
}

void serveSharedWork(WebVideoTestSite &site, const QString &work, const QByteArray &bytes)
{
    // The port is written into the page here, so it must already be final.
    const QByteArray media = QStringLiteral("https://127.0.0.1:%1").arg(site.port()).toUtf8() + sharedMediaPath(work);
    const QByteArray page = WebVideoTestSite::html("player", "<video src=\"" + media + "\" muted playsinline></video>");
    site.setPage(sharedPlayerPath(work), {"200 OK", "text/html; charset=utf-8", {}, page});
    site.setPage(sharedMediaPath(work), {"200 OK", "video/mp4", {}, bytes});
}

QJsonObject reportedVideo(const QJsonObject &report, const QString &id)
{
    for (const QJsonValue &video : report.value(QStringLiteral("videos")).toArray()) {
        // Compared as UUIDs, so letter case and braces do not matter.
        if (QUuid::fromString(video.toObject().value(QStringLiteral("id")).toString()) == QUuid::fromString(id))
            return video.toObject();
    }
    return {};
}

QString reportedReviewState(const QJsonObject &video)
{
    return video.value(QStringLiteral("review")).toObject().value(QStringLiteral("state")).toString();
}

bool waitForVideoReport(const HouseholdPeerProcess &parents, const QString &installation, QJsonObject &report,
                        const std::function<bool(const QJsonObject &)> &enough, int limitMs)
{
    // Checked only before a read: the last round may overrun, and a limit of 0 reads nothing.
    QDeadlineTimer deadline(limitMs);
    while (!deadline.hasExpired()) {
        const HouseholdPeerProcess::Result read = parents.run({QStringLiteral("video-report"), installation});
        const QString text = read.answer.value(QStringLiteral("report"));
        // A failed read or "none" leaves `report` untouched and skips `enough`.
        if (read.ok && text != u"none") {
            report = QJsonDocument::fromJson(text.toUtf8()).object();
            if (enough(report))
                return true;
        }
        // Unlike a plain sleep, qWait keeps this process's event loop running.
        QTest::qWait(1000);
    }
    return false;
}

} // namespace kivora::test
