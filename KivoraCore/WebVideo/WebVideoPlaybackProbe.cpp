/*
 * Keeps the latest playing video of each frame of one web view and picks the biggest on request.
 * Messages add, refresh or remove a frame's entry, and asking for the current sample also clears
 * out frames that fell silent.
 */
#include "KivoraCore/WebVideo/WebVideoPlaybackProbe.h"

#include "KivoraPlatform/Clock/Clock.h"

#include <QJsonObject>

namespace kivora {

namespace {

// A frame that reported nothing for this long no longer counts as playing.
constexpr double watchSampleLifetime = 1.0;

} // namespace

void WebVideoPlaybackProbe::attach(QObject *web)
{
    m_activeWeb = web;
    m_frames.clear();
}

void WebVideoPlaybackProbe::handleMessage(const QObject *web, const QJsonValue &body)
{
    // The guarded pointer turns null when the web view is destroyed, so late messages are dropped
    // too.
    if (!m_activeWeb || !web || web != m_activeWeb.data())
        return;
    const QJsonObject message = body.toObject();
    const QJsonValue frame = message.value(QLatin1String("frame"));
    if (message.isEmpty() || !frame.isString())
        return;
    const QJsonValue id = message.value(QLatin1String("id"));
    const QJsonValue title = message.value(QLatin1String("title"));
    const QJsonValue area = message.value(QLatin1String("area"));
    // A message lacking any of the three values means that the frame's video stopped.
    if (id.isString() && title.isString() && area.isDouble())
        m_frames.insert(frame.toString(), Sample{id.toString(), title.toString().trimmed(), area.toDouble(),
                                                 Clock::current().continuousTime()});
    else
        m_frames.remove(frame.toString());
}

std::optional<WebVideoPlaybackProbe::Sample> WebVideoPlaybackProbe::currentSample(double now)
{
    // A sample from 10.0 still counts at 10.9 but is dropped at 11.0.
    m_frames.removeIf([&](const QHash<QString, Sample>::iterator &entry) {
        return !(now - entry.value().time < watchSampleLifetime);
    });
    std::optional<Sample> best;
    for (const Sample &sample : std::as_const(m_frames)) {
        if (!best || sample.area > best->area)
            best = sample;
    }
    return best;
}

} // namespace kivora
