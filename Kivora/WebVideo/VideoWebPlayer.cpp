/*
 * Plays, previews or probes one fixed web video page and fails as soon as the main frame leaves
 * it. The view's events arrive through the invokable handlers and the page's scripts report
 * through console lines, which go from `consoleMessage` to `receive` and on to
 * `handleLibraryVideo` and `handleProgress`. Commands leave as signals, and some, such as suspend
 * and replay, also travel in the answer to a script's report. Every failure runs through `fail`,
 * which sets the notice, stops the player for good and then tells `onFailure`.
 */
#include "Kivora/WebVideo/VideoWebPlayer.h"

#include "Kivora/WebVideo/WebEngineValues.h"

#include "KivoraCore/Video/DouyinVideo.h"
#include "KivoraCore/WebVideo/LibraryPageScripts.h"
#include "KivoraCore/WebVideo/WebVideoPlaybackProbe.h"

#include <QCoroSignal>
#include <QJsonObject>
#include <QPointer>
#include <QVariantMap>

#include <chrono>
#include <cmath>

namespace kivora {

namespace {

using namespace std::chrono_literals;
using namespace WebEngineValues;

constexpr auto presentationWait = 30s;
// At most this many sub-frame addresses are learnt in a parent preview.
constexpr qsizetype learntFramesLimit = 50;

const QString addressChangedStopMessage = QStringLiteral("页面地址已改变，已停止播放。请家长填写最终视频地址。");
const QString redirectMessage = QStringLiteral("这个地址需要跳转，请家长填写最终视频地址。");
const QString responseMessage = QStringLiteral("网页无法在指定地址播放，请检查最终地址及下载限制。");
const QString reportedChangeMessage = QStringLiteral("页面地址已改变，已停止播放。");

// Addresses are compared in this fully encoded form, so that the same address is not taken for
// another because of how it is displayed.
QString addressText(const QUrl &address)
{
    return address.toString(QUrl::FullyEncoded);
}

} // namespace

VideoWebPlayer::VideoWebPlayer(LibraryWebPage page, const Options &options, QObject *parent)
    : QObject(parent)
    , m_page(std::move(page))
    , m_preview(options.preview)
    , m_probe(options.probe)
    , m_childPlayback(!options.preview && !options.probe)
    , m_fullScreenAllowed(m_childPlayback && !options.learningLockActive)
    , m_watchProbe(options.watchProbe)
    , m_frames(m_page.frames)
{
    // Reads `m_watchProbe`, `m_probe`, `m_childPlayback` and the page's address, so it has to
    // follow the member initialisation.
    m_userScripts = buildUserScripts(options);
    m_loadDeadline.setSingleShot(true);
    m_loadDeadline.setTimerType(Qt::PreciseTimer);
    m_loadDeadline.setInterval(presentationWait);
    connect(&m_loadDeadline, &QTimer::timeout, this, [this] { fail(QStringLiteral("等待视频超时，请重试。")); });
    // Only playback for the child has a deadline. It runs from construction, not from the start of
    // the load, so the time until a view is attached counts too.
    if (m_childPlayback)
        armLoadDeadline();
}

VideoWebPlayer::~VideoWebPlayer() = default;

QVariantList VideoWebPlayer::buildUserScripts(const Options &options) const
{
    QVariantList scripts;
    if (m_watchProbe) {
        scripts.append(userScript(QStringLiteral("kivora-watch-history"),
                                  m_relay.transportScript(ScriptWorld::watchHistory)
                                      + WebVideoPlaybackProbe::scriptSource(options.countsHiddenVideos, false),
                                  ScriptWorld::watchHistory, documentCreation, true));
    }
    scripts.append(userScript(QStringLiteral("kivora-history-lock"), LibraryPageScripts::historyLock(), ScriptWorld::page,
                              documentCreation, true));
    // Meant for one host only, and run once the document is ready, whereas the other scripts run
    // at its creation.
    if (m_childPlayback && m_page.url.host() == QLatin1String(DouyinVideo::openPlatformHost)) {
        scripts.append(userScript(QStringLiteral("kivora-dark-background"), LibraryPageScripts::darkBackground(),
                                  ScriptWorld::library, documentReady, false));
    }
    // The transport script goes in front of the observer in the same source, so the means to send
    // messages exists before the observer runs.
    scripts.append(userScript(QStringLiteral("kivora-library-observer"),
                              m_relay.transportScript(ScriptWorld::library)
                                  + LibraryPageScripts::observer(m_probe, m_childPlayback, options.start),
                              ScriptWorld::library, documentCreation, true));
    return scripts;
}

void VideoWebPlayer::attachView(QObject *web)
{
    // A living view is never exchanged, and a stopped player takes no view at all.
    if (m_web || m_stopped)
        return;
    m_web = web;
    // The watch probe hears this view's reports only.
    if (m_watchProbe)
        m_watchProbe->attach(web);
    emit loadRequested(m_page.url);
}

bool VideoWebPlayer::allowsFrame(const QUrl &address) const
{
    const QString text = addressText(address);
    // The whole address has to match, query included: a frame with one additional query item
    // counts as a different frame.
    return std::any_of(m_frames.begin(), m_frames.end(), [&](const QUrl &frame) { return addressText(frame) == text; });
}

bool VideoWebPlayer::mainFrameAddressIsPage(const QUrl &address) const
{
    return m_page.matches(address, true);
}

bool VideoWebPlayer::decideNavigation(const QUrl &address, int type, bool mainFrame)
{
    if (m_stopped || address.isEmpty())
        return false;
    // A form may be sent with POST, which the engine does not tell apart here.
    if (type == formSubmitted || !isCompleteHTTPSAddress(address))
        return false;
    if (mainFrame) {
        // Asked before the comparison with the page, so a main frame redirect fails even if it
        // leads to the page's own address.
        if (type == redirect) {
            fail(redirectMessage);
            return false;
        }
        if (mainFrameAddressIsPage(address))
            return true;
        // Once the page is ready, a refused link is harmless to the running video and gives only a
        // notice. Before that, the page itself is on its way elsewhere, so the player fails.
        if (m_ready)
            setNotice(QStringLiteral("此链接超出了家长指定的视频页面。"));
        else
            fail(redirectMessage);
        return false;
    }
    if (allowsFrame(address))
        return true;
    // A preview collects the frames a page loads by itself. Clicked links, redirects and reloads
    // of unknown frames teach nothing and are refused. With 50 addresses known, the next unknown
    // one is refused, while known ones still pass above.
    if (m_preview && (type == other || type == typed)) {
        if (m_frames.size() >= learntFramesLimit)
            return false;
        m_frames.insert(address);
        emit framesChanged();
        return true;
    }
    return false;
}

void VideoWebPlayer::loadingChanged(int status, const QUrl &address, int errorDomain, int errorCode,
                                    const QString &errorString, const QString &title)
{
    if (m_stopped)
        return;
    if (status == loadSucceeded) {
        // The end of a load at another address, such as an empty document, does not make the
        // player ready.
        if (mainFrameAddressIsPage(address)) {
            if (m_title != title) {
                m_title = title;
                emit titleChanged();
            }
            setReady(true);
        }
        return;
    }
    // A cancelled load says nothing about the page, as a refused navigation can end a load this
    // way too.
    if (status != loadFailed || errorCode == cancelledLoad)
        return;
    if (errorDomain == httpStatusCodeDomain)
        fail(responseMessage);
    else if (m_ready)
        fail(QStringLiteral("视频网页已中断。"));
    else
        fail(QStringLiteral("网页加载失败：") + errorString);
}

void VideoWebPlayer::addressChanged(const QUrl &address)
{
    // Recorded before it is judged, and even when it is empty or wrong; the page probe compares it
    // to know when the page is there. An empty address is not treated as leaving the page.
    if (!m_stopped)
        m_viewAddress = address;
    if (m_stopped || address.isEmpty() || mainFrameAddressIsPage(address))
        return;
    fail(addressChangedStopMessage);
}

// Runs a script in the view and waits for its result. Each call takes a new token, and
// `evaluationFinished` files the result under it, so several evaluations may be under way at once.
// Gives an empty variant without a view or when the player stops first.
QCoro::Task<QVariant> VideoWebPlayer::evaluate(QString source, int world)
{
    if (m_stopped || !m_web)
        co_return QVariant();
    const int token = ++m_nextEvaluation;
    // The player may be destroyed while the coroutine sleeps, so after each wait it is reached
    // only through this guarded pointer.
    QPointer<VideoWebPlayer> self(this);
    emit evaluationRequested(source, world, token);
    // `evaluated` wakes every waiter, whoever's result arrived, so each looks for its own token
    // and otherwise sleeps again. Checking before the first wait also covers a result delivered
    // during the emit above.
    while (self && !self->m_stopped && !self->m_evaluations.contains(token))
        co_await qCoro(self.data(), &VideoWebPlayer::evaluated);
    // `take` removes the result so the table does not grow, and gives an empty variant if the
    // player stopped without one.
    co_return self ? self->m_evaluations.take(token) : QVariant();
}

void VideoWebPlayer::evaluationFinished(int token, const QVariant &result)
{
    // Stored before the signal, because the waiters look in the table as soon as they wake.
    m_evaluations.insert(token, result);
    emit evaluated(token);
}

void VideoWebPlayer::downloadRefused(const QUrl &address)
{
    // The page itself came as a download: an attachment, or a type the view cannot show.
    if (!m_stopped && mainFrameAddressIsPage(address))
        fail(responseMessage);
}

void VideoWebPlayer::contentProcessEnded()
{
    fail(QStringLiteral("网页播放进程已结束。"));
}

void VideoWebPlayer::setLoadProgress(double progress)
{
    // Progress is of use only in playback for the child; previews and probes leave it unchanged.
    if (!m_childPlayback || m_stopped || m_loadProgress == progress)
        return;
    m_loadProgress = progress;
    emit loadProgressChanged();
}

void VideoWebPlayer::fail(const QString &message)
{
    if (m_stopped)
        return;
    // The notice has to be set before `stop`, which wakes waiting evaluations: their callers look
    // at the notice to tell a failure from an empty result. `onFailure` comes last and so meets a
    // player that has already stopped.
    setNotice(message);
    stop();
    if (onFailure)
        onFailure(message);
}

void VideoWebPlayer::stop()
{
    if (m_stopped)
        return;
    // Must precede `m_stopped`, since `setSuspended` does nothing on a stopped player and the
    // media would not be muted. With the flag set right after, a second `stop` from one of the
    // signals below returns at once.
    setSuspended(true);
    m_stopped = true;
    // The probe may end with the player's owner; a stopped player reports nothing more.
    if (m_watchProbe)
        m_watchProbe->attach(nullptr);
    m_watchProbe = nullptr;
    emit stoppedChanged();
    setReady(false);
    m_loadDeadline.stop();
    emit clearRequested();
    // Whoever waits for an evaluation hears that none will come.
    emit evaluated(0);
}

void VideoWebPlayer::armLoadDeadline()
{
    // Always starts from the full 30 s. Once the video has been presented there is nothing left to
    // wait for, and the timer stays off.
    m_loadDeadline.stop();
    if (m_childPlayback && !m_presentationReady && !m_stopped)
        m_loadDeadline.start();
}

void VideoWebPlayer::setSuspended(bool suspended)
{
    if (m_stopped || suspended == m_suspended)
        return;
    m_suspended = suspended;
    emit suspendedChanged();
    // Time spent suspended does not count as waiting: the deadline stops on suspending and begins
    // anew on resuming.
    if (!suspended) {
        armLoadDeadline();
        emit mediaSuspensionRequested(false);
        return;
    }
    m_loadDeadline.stop();
    emit mediaSuspensionRequested(true);
    emit fullScreenExitRequested();
}

void VideoWebPlayer::replay()
{
    // Needs a frame whose latest report said that its video ended; otherwise there is nothing to
    // replay.
    if (m_finishedFrame.isEmpty() || m_stopped)
        return;
    if (m_suspended) {
        m_suspended = false;
        emit suspendedChanged();
    }
    emit mediaSuspensionRequested(false);
    // The frame restarts its ended video when it hears back from its next report.
    m_replayFrame = m_finishedFrame;
}

void VideoWebPlayer::markPresentationReady()
{
    // Has no effect before the page is ready, whereas a script's "presented" report goes straight
    // to `setPresentationReady`.
    if (m_ready && !m_stopped)
        setPresentationReady();
}

void VideoWebPlayer::setPresentationReady()
{
    m_loadDeadline.stop();
    if (m_presentationReady)
        return;
    m_presentationReady = true;
    emit presentationReadyChanged();
}

void VideoWebPlayer::setNotice(const QString &notice)
{
    if (m_notice == notice)
        return;
    m_notice = notice;
    emit noticeChanged();
}

void VideoWebPlayer::setReady(bool ready)
{
    if (m_ready == ready)
        return;
    m_ready = ready;
    emit readyChanged();
}

void VideoWebPlayer::consoleMessage(const QString &line)
{
    if (const std::optional<RelayedMessage> message = m_relay.receive(line))
        receive(*message, m_web);
}

void VideoWebPlayer::receive(const RelayedMessage &message, const QObject *web)
{
    if (message.handler == u"watchHistory" && message.world == ScriptWorld::watchHistory) {
        // The probe is null after `stop`, so late watch reports are dropped here without asking
        // `m_stopped`.
        if (m_watchProbe)
            m_watchProbe->handleMessage(web, message.body);
        return;
    }
    if (message.handler != u"libraryVideo" || message.world != ScriptWorld::library)
        return;
    // Reports count only if they come from the view attached now.
    if (m_stopped || !web || web != m_web)
        return;
    // Handled before it is answered, so the answer carries the suspended state as the handling
    // left it. If the report made the player fail, no answer is sent.
    handleLibraryVideo(message);
    if (!m_stopped && !message.replyID.isEmpty()) {
        // Only the frame that finished is told to replay, and only once: the request is cleared as
        // it is answered, so the following report does not restart the video again.
        const bool replays = !m_replayFrame.isEmpty() && m_replayFrame == message.frame;
        if (replays)
            m_replayFrame.clear();
        answer(message, QJsonObject{{QStringLiteral("suspend"), m_suspended}, {QStringLiteral("replay"), replays}});
    }
}

void VideoWebPlayer::answer(const RelayedMessage &message, const std::optional<QJsonValue> &reply)
{
    emit scriptRequested(ScriptRelay::replyScript(message.replyID, reply), message.world);
}

void VideoWebPlayer::handleLibraryVideo(const RelayedMessage &message)
{
    if (!message.body.isObject())
        return;
    const QJsonObject body = message.body.toObject();
    // A report without a valid address cannot be assigned to a page or frame and is dropped
    // without failing the player.
    const QJsonValue hrefValue = body.value(QLatin1String("href"));
    const QUrl href(hrefValue.toString(), QUrl::StrictMode);
    if (!hrefValue.isString() || !href.isValid() || href.isEmpty())
        return;
    if (body.value(QLatin1String("changed")) == QJsonValue(true)) {
        fail(reportedChangeMessage);
        return;
    }
    // The main frame is measured against the page and a sub-frame against the known frames. A
    // report from anywhere else ends playback.
    const bool accepted = message.mainFrame ? m_page.matches(href, true) : allowsFrame(href);
    if (!accepted) {
        fail(reportedChangeMessage);
        return;
    }
    if (body.value(QLatin1String("presented")) == QJsonValue(true)) {
        setPresentationReady();
        return;
    }
    const QJsonValue source = body.value(QLatin1String("source"));
    // A usable source goes to `onPlaybackSource` and is not counted as progress. If its address or
    // duration is unusable, or the player is suspended, the report is read as ordinary progress
    // instead.
    if (source.isString() && m_childPlayback && !m_suspended) {
        const QUrl media(source.toString(), QUrl::StrictMode);
        const QJsonValue duration = body.value(QLatin1String("duration"));
        if (media.isValid() && isCompleteHTTPSAddress(media) && duration.isDouble() && std::isfinite(duration.toDouble())
            && duration.toDouble() > 0) {
            if (onPlaybackSource)
                onPlaybackSource(media, duration.toDouble());
            return;
        }
    }
    handleProgress(body, message);
}

bool VideoWebPlayer::handleProgress(const QJsonObject &body, const RelayedMessage &message)
{
    const QJsonValue secondsValue = body.value(QLatin1String("seconds"));
    const QJsonValue durationValue = body.value(QLatin1String("duration"));
    if (!secondsValue.isDouble() || !durationValue.isDouble())
        return false;
    const double seconds = secondsValue.toDouble();
    const double duration = durationValue.toDouble();
    // A position of 0 is valid, a duration of 0 is not. Unusable numbers leave the stored progress
    // untouched.
    if (!std::isfinite(seconds) || seconds < 0 || !std::isfinite(duration) || duration <= 0)
        return false;
    if (m_duration != duration) {
        m_duration = duration;
        emit durationChanged();
    }
    const QJsonValue ended = body.value(QLatin1String("ended"));
    // The position is capped at the length: 120.4 s of a 120 s video is stored as 120. Only a real
    // boolean `true` counts as ended.
    const VideoBookmark bookmark{std::min(seconds, duration), ended.isBool() && ended.toBool(), std::nullopt};
    if (m_progress != bookmark) {
        m_progress = bookmark;
        emit progressChanged();
    }
    // Remembers which frame's video ended, for `replay`. The next usable report that is not
    // finished clears it again.
    const QString finishedFrame = bookmark.finished ? message.frame : QString();
    if (m_finishedFrame != finishedFrame) {
        m_finishedFrame = finishedFrame;
        emit finishedFrameChanged();
    }
    // Called after the new progress is stored, so the listener reads the values of this very
    // report.
    if (body.value(QLatin1String("checkpoint")) == QJsonValue(true) && onProgressEvent)
        onProgressEvent();
    return true;
}

} // namespace kivora
