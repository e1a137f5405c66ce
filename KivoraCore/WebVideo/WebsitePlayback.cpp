/*
 * Remembers how far a video on a web page was watched and offers that point when the page is
 * opened again. The constructor loads the saved position, a "bind" message fetches it, and later
 * messages report progress. Progress is held in memory and written at a checkpoint, when the page
 * changes or when a save is requested. When several frames of a page report, the one with the
 * bigger video takes precedence while it keeps reporting.
 */
#include "KivoraCore/WebVideo/WebsitePlayback.h"

#include "KivoraCore/Training/TrainingStore.h"
#include "KivoraCore/WebVideo/RewardWebLanguage.h"
#include "KivoraPlatform/Clock/Clock.h"

#include <QJsonObject>

#include <cmath>

namespace kivora {

namespace {

// One fully encoded form for all comparisons, so that differently escaped spellings of an address
// can match.
QString websiteAddressText(const QUrl &address)
{
    return address.toString(QUrl::FullyEncoded);
}

// Whether `value` is text naming the same absolute address as `address`.
bool namesAddress(const QJsonValue &value, const QUrl &address)
{
    if (!value.isString())
        return false;
    const QUrl named(value.toString());
    return named.isValid() && websiteAddressText(named) == websiteAddressText(address);
}

// A bigger video in another frame keeps the page for this long after its last report.
constexpr double websiteOwnerHold = 1.0;

} // namespace

WebsitePlayback::WebsitePlayback(VideoEntry entry, std::shared_ptr<TrainingStore> store,
                                 const std::optional<QUrl> &startPage)
    : m_entry(std::move(entry))
    , m_store(std::move(store))
{
    // Without an acceptable start page nothing is ever offered, but progress is still recorded.
    if (!startPage || !m_entry.isAcceptableURL(*startPage))
        return;
    WebRequest start;
    start.url = *startPage;
    const QUrl loaded = RewardWebLanguage::localizedRequest(start, m_entry, true).url;
    // The view may report either the address asked for or its localized form, so both count as the
    // start page.
    m_resumePages = {websiteAddressText(*startPage), websiteAddressText(loaded)};
    m_resumePosition = savedPosition(m_entry, *startPage, *m_store);
}

std::optional<QJsonValue> WebsitePlayback::handleMessage(const QJsonValue &body, const std::optional<QUrl> &viewAddress,
                                                         bool fromMainFrame)
{
    if (!active || !viewAddress || !viewAddress->isValid() || !m_entry.isAcceptableURL(*viewAddress))
        return std::nullopt;
    const QJsonObject message = body.toObject();
    if (message.isEmpty() || !message.value(QLatin1String("frame")).isString())
        return std::nullopt;
    const QJsonValue top = message.value(QLatin1String("top"));
    // A message that names its top page must name the view's current one, which drops late
    // messages from a page already left. Leaving the name out is accepted from a subframe but not
    // from the main frame.
    if (top.isString() ? !namesAddress(top, *viewAddress) : fromMainFrame)
        return std::nullopt;
    const bool offered = m_resumePages.contains(websiteAddressText(*viewAddress));
    // A pointer rather than a copied optional, whose value g++ 12 takes for uninitialized.
    const WebsiteVideoPosition *snapshot = offered && m_resumePosition ? &*m_resumePosition : nullptr;
    if (message.value(QLatin1String("bind")) == QJsonValue(true)) {
        QJsonObject reply{{QStringLiteral("page"), websiteAddressText(*viewAddress)}};
        // Positions at the very start or the end are not worth resuming. Binding does not use up
        // the offer, so another frame can still get it.
        if (snapshot && !snapshot->finished && snapshot->seconds > 0 && snapshot->seconds < snapshot->duration) {
            reply.insert(QStringLiteral("seconds"), snapshot->seconds);
            reply.insert(QStringLiteral("duration"), snapshot->duration);
        }
        return reply;
    }
    return answerPosition(message, *viewAddress, snapshot != nullptr);
}

// False tells the script that it is bound to another page than the one shown. True only means that
// the page matches, even when the values were ignored.
std::optional<QJsonValue> WebsitePlayback::answerPosition(const QJsonObject &message, const QUrl &current, bool offered)
{
    if (!namesAddress(message.value(QLatin1String("page")), current))
        return false;
    const QJsonValue secondsValue = message.value(QLatin1String("seconds"));
    const QJsonValue durationValue = message.value(QLatin1String("duration"));
    const QJsonValue areaValue = message.value(QLatin1String("area"));
    if (!secondsValue.isDouble() || !durationValue.isDouble() || !areaValue.isDouble())
        return true;
    const double seconds = secondsValue.toDouble();
    const double duration = durationValue.toDouble();
    const double area = areaValue.toDouble();
    const QJsonValue endedValue = message.value(QLatin1String("ended"));
    const bool ended = endedValue.isBool() && endedValue.toBool();
    if (!std::isfinite(seconds) || seconds < 0 || !std::isfinite(duration) || duration <= 0)
        return true;

    const QString page = websiteAddressText(current);
    const QString frame = message.value(QLatin1String("frame")).toString();
    const double now = Clock::current().continuousTime();
    // If the owner showed an area of 300000 at second 20.0, a frame with 50000 is ignored at 20.6
    // and accepted from 21.0 on. An equal or bigger area takes over at once.
    if (m_owner && m_owner->page == page && m_owner->frame != frame && m_owner->area > area
        && now - m_owner->time < websiteOwnerHold)
        return true;
    // Only one position is held, so that of the previous page must be stored before it is
    // replaced. If this fails, the old one stays for another try and the new one is dropped.
    if (!m_pending || websiteAddressText(m_pending->page) != page) {
        if (!savePendingReportingFailure())
            return true;
    }
    // A player may report slightly past the end: 125.3 of 125.0 is kept as 125.0.
    m_pending = Recorded{current, {std::min(seconds, duration), duration, ended}};
    m_owner = Owner{page, frame, area, now};
    // Fresh progress on the start page makes the loaded position outdated; a later bind must not
    // jump back to it.
    if (offered)
        m_resumePosition.reset();
    if (message.value(QLatin1String("checkpoint")) == QJsonValue(true))
        savePendingReportingFailure();
    return true;
}

// Turns an exception into a result, so a failed write does not escape into message handling.
bool WebsitePlayback::savePendingReportingFailure()
{
    try {
        savePending();
        return true;
    } catch (const std::exception &error) {
        if (onError)
            onError(error);
        return false;
    }
}

void WebsitePlayback::savePending()
{
    if (!m_pending)
        return;
    const QString key = WebsiteVideoPosition::storageKey(m_entry.id, m_pending->page);
    const WebsiteVideoPosition position = m_pending->position;
    m_store->write([&](Database &database) { WebsiteVideoPosition::write(position, key, database); });
    // Reached only when the write did not throw, so a failed position remains pending.
    m_pending.reset();
}

std::optional<WebsiteVideoPosition> WebsitePlayback::savedPosition(const VideoEntry &entry, const QUrl &page,
                                                                   TrainingStore &store)
{
    // Built from the same parts as the key used for saving, or stored positions would not be
    // found.
    const QString key = WebsiteVideoPosition::storageKey(entry.id, page);
    return store.read([&](Database &database) { return WebsiteVideoPosition::read(key, database); });
}

} // namespace kivora
