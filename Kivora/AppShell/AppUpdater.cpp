/*
 * Fetches the update feed, compares its releases with the running version and plans the next
 * automatic check. A check from a person or from the timer enters beginCheck; the reply goes
 * through readReply and resultOf, and finishCheck plans the next check and reports the result.
 * m_checking allows one request at a time, and an unusable feed address goes straight to
 * finishCheck. Failures travel as results with a sentence for the user, and only a check that read
 * the feed updates the stored date.
 */
#include "Kivora/AppShell/AppUpdater.h"

#include "Kivora/AppShell/AppShellLogging.h"
#include "Kivora/AppShell/ProductWebsite.h"
#include "KivoraPlatform/Defaults/UserDefaults.h"
#include "KivoraPlatform/Network/NetworkErrorText.h"

#include <QHostAddress>
#include <QNetworkReply>
#include <QNetworkRequest>

#include <algorithm>
#include <cmath>

namespace kivora {

namespace {

bool isLoopbackHost(const QString &host)
{
    if (host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0)
        return true;
    const QHostAddress address(host);
    return !address.isNull() && address.isLoopback();
}

// HTTPS anywhere; plain HTTP only to this machine (a local test or mirror).
bool isAcceptableFeed(const QUrl &url)
{
    if (!url.isValid() || url.host().isEmpty())
        return false;
    if (url.scheme() == QLatin1String("https"))
        return true;
    return url.scheme() == QLatin1String("http") && isLoopbackHost(url.host());
}

UpdateCheckResult failure(const QString &sentence)
{
    UpdateCheckResult result;
    result.outcome = UpdateCheckResult::Outcome::failed;
    result.failure = sentence;
    return result;
}

} // namespace

AppUpdater::AppUpdater(UserDefaults &defaults, const QVersionNumber &currentVersion, QObject *parent)
    : QObject(parent), m_defaults(defaults), m_currentVersion(currentVersion)
{
    // Lets the result type travel through queued signal connections.
    qRegisterMetaType<UpdateCheckResult>();
    m_automaticChecks = defaults.boolValue(QString::fromLatin1(automaticChecksKey));
    if (const std::optional<double> last = defaults.optionalDouble(QString::fromLatin1(lastCheckKey)))
        m_lastCheck = Date(*last);
    // The timer fires once per plan; the end of each check sets it again.
    m_automaticTimer.setSingleShot(true);
    connect(&m_automaticTimer, &QTimer::timeout, this, [this] { beginCheck(false); });
}

void AppUpdater::startUpdater()
{
    if (m_started)
        return;
    m_started = true;
    emit canCheckForUpdatesChanged();
    scheduleAutomaticCheck();
}

void AppUpdater::setAutomaticallyChecksForUpdates(bool on)
{
    // Written even when the value is unchanged, so choosing the current value still stores it as a
    // setting.
    m_defaults.set(QString::fromLatin1(automaticChecksKey), on);
    if (on == m_automaticChecks)
        return;
    m_automaticChecks = on;
    emit automaticallyChecksForUpdatesChanged();
    scheduleAutomaticCheck();
}

void AppUpdater::checkForUpdates()
{
    beginCheck(true);
}

QUrl AppUpdater::feedUrl() const
{
    const std::optional<QString> setting = m_defaults.optionalString(QString::fromLatin1(feedUrlKey));
    if (!setting)
        return ProductWebsite::fromDefaults(m_defaults).updateFeed();
    // Strict parsing makes a malformed address invalid instead of repairing it.
    const QUrl url(*setting, QUrl::StrictMode);
    return isAcceptableFeed(url) ? url : QUrl();
}

void AppUpdater::beginCheck(bool userInitiated)
{
    // A timer that fires during a running check is dropped here; the end of that check plans the
    // next one.
    if (!canCheckForUpdates())
        return;
    // Noted before the address is examined, so a bad address also holds the next automatic try
    // back by a full interval.
    m_lastAttempt = Date::now();
    const QUrl url = feedUrl();
    if (url.isEmpty()) {
        qCWarning(lcAppShell) << "The update feed address is not acceptable:"
                              << m_defaults.string(QString::fromLatin1(feedUrlKey));
        finishCheck(failure(QStringLiteral("更新源地址无效，只能使用 HTTPS 地址。")), userInitiated);
        return;
    }
    setChecking(true);
    QNetworkRequest request(url);
    request.setTransferTimeout(int(m_transferTimeout.count()));
    // A redirect from HTTPS to plain HTTP is refused.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    request.setHeader(QNetworkRequest::UserAgentHeader, QStringLiteral("Kivora/") + m_currentVersion.toString());
    QNetworkReply *reply = m_network.get(request);
    // Stops a feed that keeps sending beyond the limit. The abort still leads to finished, so the
    // check ends through readReply like any other.
    connect(reply, &QNetworkReply::downloadProgress, reply, [reply](qint64 received, qint64) {
        if (received > UpdateFeed::maximumSize)
            reply->abort();
    });
    connect(reply, &QNetworkReply::finished, this, [this, reply, userInitiated] { readReply(reply, userInitiated); });
}

void AppUpdater::readReply(QNetworkReply *reply, bool userInitiated)
{
    // The reply is still emitting its signal and is read below, so its deletion waits for the
    // event loop.
    reply->deleteLater();
    const UpdateCheckResult result = resultOf(reply);
    if (result.outcome != UpdateCheckResult::Outcome::failed)
        recordCheck();
    // Must come before finishCheck, because scheduleAutomaticCheck plans nothing while m_checking
    // is set. The date is recorded earlier still, so the plan starts from the new one.
    setChecking(false);
    finishCheck(result, userInitiated);
}

UpdateCheckResult AppUpdater::resultOf(QNetworkReply *reply) const
{
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    // The order matters. An aborted transfer may already carry status 200, so cancellation is
    // tested first; Qt also reports a 404 as an error, so the status is tested before the general
    // error to keep its number.
    if (reply->error() == QNetworkReply::OperationCanceledError)
        return failure(QStringLiteral("检查更新超时或被中止，请稍后再试。"));
    if (status.isValid() && status.toInt() != 200)
        return failure(QStringLiteral("更新服务器返回了状态 %1。").arg(status.toInt()));
    if (reply->error() != QNetworkReply::NoError) {
        qCWarning(lcAppShell) << "Update feed request failed:" << reply->errorString();
        return failure(QStringLiteral("无法连接更新服务器：") + NetworkErrorText::described(reply->error()));
    }
    try {
        // One byte above the limit lets an oversized body be told from one that just fits. The
        // address is the one reached after redirects.
        const auto releases = UpdateFeed::parse(reply->read(UpdateFeed::maximumSize + 1), reply->url());
        UpdateCheckResult result;
        result.release = UpdateFeed::newestAbove(releases, m_currentVersion);
        result.outcome = result.release ? UpdateCheckResult::Outcome::updateAvailable
                                        : UpdateCheckResult::Outcome::upToDate;
        return result;
    } catch (const UpdateFeedError &error) {
        return failure(error.message());
    }
}

void AppUpdater::finishCheck(const UpdateCheckResult &result, bool userInitiated)
{
    if (result.outcome == UpdateCheckResult::Outcome::failed)
        qCWarning(lcAppShell) << "Update check failed:" << result.failure;
    else
        qCInfo(lcAppShell) << "Update check done; newer release:"
                           << (result.release ? result.release->versionText : QStringLiteral("none"));
    // Planned after failures too, so one failed check does not end the automatic ones.
    scheduleAutomaticCheck();
    emit checkFinished(result, userInitiated);
}

void AppUpdater::setChecking(bool checking)
{
    if (checking == m_checking)
        return;
    m_checking = checking;
    emit canCheckForUpdatesChanged();
}

void AppUpdater::recordCheck()
{
    m_lastCheck = Date::now();
    m_defaults.set(QString::fromLatin1(lastCheckKey), m_lastCheck->secondsSinceReferenceDate());
    emit lastUpdateCheckDateChanged();
}

// The next automatic check is due one interval after the last successful check and no
// sooner than one interval after the last attempt, so a failing feed is not hammered.
void AppUpdater::scheduleAutomaticCheck()
{
    m_automaticTimer.stop();
    if (!m_started || !m_automaticChecks || m_checking)
        return;
    const double interval = double(m_automaticInterval.count());
    const Date now = Date::now();
    // Without an earlier success the check is due now. With the default interval of 86400 s, a
    // success at 100000 and a failed attempt at 150000 give max(186400, 236400), so the next check
    // is due at 236400.
    double due = m_lastCheck ? m_lastCheck->secondsSinceReferenceDate() + interval : now.secondsSinceReferenceDate();
    if (m_lastAttempt)
        due = std::max(due, m_lastAttempt->secondsSinceReferenceDate() + interval);
    // An overdue check has a zero or negative wait and is raised to the minimum delay, 10000 ms by
    // default.
    const double waitMs = std::max((due - now.secondsSinceReferenceDate()) * 1000.0,
                                   double(m_minimumAutomaticDelay.count()));
    // The timer takes an int of milliseconds, about 24.8 days at most; a longer wait is cut to
    // that instead of overflowing.
    m_automaticTimer.start(int(std::min(waitMs, double(std::numeric_limits<int>::max()))));
}

} // namespace kivora
