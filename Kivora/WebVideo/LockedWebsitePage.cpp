/*
 * Decides what a locked web view may load and show; a view outside this class does the actual
 * loading. The view calls in with navigations, load states, addresses and console lines, and the
 * answers go back as a return value or as signals. The callbacks in `owner` carry notices, pauses
 * and stops to the player, and their defaults count the page as not shown, so links are refused
 * until they are set. `attachView` starts the first load, and `stop` ends everything: `m_stopped`
 * is never reset, and each handler checks it before acting.
 */
#include "Kivora/WebVideo/LockedWebsitePage.h"

#include "Kivora/WebVideo/WebEngineValues.h"
#include "KivoraCore/WebVideo/RewardWebLanguage.h"
#include "KivoraCore/WebVideo/WebRequest.h"
#include "KivoraCore/WebVideo/WebVideoPlaybackProbe.h"
#include "KivoraCore/WebVideo/WebsitePlayback.h"

#include <QJsonValue>

namespace kivora {

namespace {

using namespace WebEngineValues;

const QString outOfScopeLinkMessage = QStringLiteral("这个链接或下载不在观看范围内");
const QString undisplayableMessage = QStringLiteral("此内容无法在视频舱打开");
const QString outOfScopePageMessage = QStringLiteral("此页面超出了家长允许的观看范围");
const QString loadFailedMessage = QStringLiteral("加载失败，可稍后重新连接");
const QString crashedMessage = QStringLiteral("播放已中断");

// The public video site that only plays for a browser it knows.
const QString browserLikeSiteDomain = QStringLiteral("bilibili.com");
// No Safari on this computer: the version the site is told is the fixed one.
const QString browserVersion = QStringLiteral("17.0");

// Keeps every video and audio element of the frame away from picture-in-picture, remote
// playback and downloads, whenever media starts or learns its size.
const QString mediaRestrictionScript = QStringLiteral(R"JS((() => {
  const restrictMedia = () => {
    for (const media of document.querySelectorAll('video, audio')) {
      media.disablePictureInPicture = true;
      media.disableRemotePlayback = true;
      media.setAttribute('controlslist', 'nodownload noremoteplayback');
      media.setAttribute('x-webkit-airplay', 'deny');
    }
  };
  document.addEventListener('play', restrictMedia, true);
  document.addEventListener('loadedmetadata', restrictMedia, true);
})();
)JS");

// Pauses the media of the main frame; the view mutes the rest.
const QString pauseMediaScript
    = QStringLiteral("for (const media of document.querySelectorAll('video, audio')) media.pause();");

// Kinds without a case of their own, redirects and typed addresses among them, become `other`.
WebNavigationType navigationType(int type)
{
    switch (type) {
    case linkClicked: return WebNavigationType::linkActivated;
    case formSubmitted: return WebNavigationType::formSubmitted;
    case backForward: return WebNavigationType::backForward;
    case reload: return WebNavigationType::reload;
    default: return WebNavigationType::other;
    }
}

bool isWebAddress(const QUrl &address)
{
    const QString scheme = address.scheme().toLower();
    return scheme == u"https" || scheme == u"http";
}

} // namespace

LockedWebsitePage::LockedWebsitePage(VideoEntry entry, QUrl startPage, QString storageName,
                                     WebVideoPlaybackProbe *watchProbe, std::unique_ptr<WebsitePlayback> playback,
                                     QObject *parent)
    : QObject(parent)
    , m_entry(std::move(entry))
    , m_startPage(std::move(startPage))
    , m_storageName(std::move(storageName))
    , m_watchProbe(watchProbe)
    , m_playback(std::move(playback))
{
    // Built once, because the property is CONSTANT. It must follow the member initialisation,
    // since the choice of scripts depends on `m_watchProbe` and `m_playback`.
    m_userScripts = buildUserScripts();
    m_loadDeadline.setSingleShot(true);
    m_loadDeadline.setInterval(loadTimeLimit);
    // The view is told to stop loading even when the page is not shown; only the message to the
    // child depends on being shown.
    connect(&m_loadDeadline, &QTimer::timeout, this, [this] {
        emit stopLoadingRequested();
        if (!m_stopped && owner.isShown())
            owner.pause(loadFailedMessage);
    });
    // An error of the position keeper ends viewing with the error's own text, unless the page has
    // already stopped.
    if (m_playback) {
        m_playback->onError = [this](const std::exception &error) {
            if (!m_stopped)
                owner.stop(QString::fromUtf8(error.what()));
        };
    }
}

LockedWebsitePage::~LockedWebsitePage() = default;

QString LockedWebsitePage::userAgentSuffix() const
{
    const QString host = QUrl(m_entry.url).host().toLower();
    if (host != browserLikeSiteDomain && !host.endsWith(u'.' + browserLikeSiteDomain))
        return {};
    return QStringLiteral("Version/") + browserVersion + QStringLiteral(" Safari/605.1.15 Kivora");
}

QVariantList LockedWebsitePage::buildUserScripts() const
{
    QVariantList scripts{
        userScript(QStringLiteral("kivora-language"), RewardWebLanguage::languageScriptSource(), ScriptWorld::page,
                   documentCreation, true),
        userScript(QStringLiteral("kivora-media-restriction"), mediaRestrictionScript, ScriptWorld::page,
                   documentCreation, true)};
    // Without a probe the whole watch history script is left out, the position script included,
    // even if there is a position keeper.
    if (m_watchProbe) {
        // The position script first: the probe's reports call into it.
        scripts.append(userScript(QStringLiteral("kivora-watch-history"),
                                  m_relay.transportScript(ScriptWorld::watchHistory) + WebsitePlayback::scriptSource()
                                      + WebVideoPlaybackProbe::scriptSource(false, m_playback != nullptr),
                                  ScriptWorld::watchHistory, documentCreation, true));
    }
    return scripts;
}

void LockedWebsitePage::attachView(QObject *web)
{
    // One view per page: a second call while the first view lives does nothing. `m_web` is a
    // QPointer, so it becomes null by itself when the view is destroyed.
    if (m_web || m_stopped)
        return;
    m_web = web;
    // The probe and the position keeper are ready before the load is asked for, so the first
    // reports of the page already find them.
    if (m_watchProbe)
        m_watchProbe->attach(web);
    if (m_playback)
        m_playback->active = true;
    emit loadRequested(m_startPage);
}

bool LockedWebsitePage::decideNavigation(const QUrl &address, int type, bool mainFrame)
{
    // A page that is resting, kept or replaced may not navigate at all, not even within its entry.
    if (m_stopped || !owner.isShown())
        return false;
    // The scope holds for sub-frames too: a frame outside the entry is cancelled, only without a
    // notice.
    if (address.isEmpty() || !inScope(address)) {
        refuseLink(mainFrame);
        return false;
    }
    if (!mainFrame)
        return true;
    // The profile asks for Chinese with every request; only a page moved to its Chinese
    // address has to be loaded anew. The engine does not name a form's method.
    const WebRequest request{type == formSubmitted ? QByteArray() : QByteArrayLiteral("GET"), address, {}};
    const WebNavigationAction action{request, navigationType(type), true, true};
    // Before the view has reported an address there is no current page, which is passed on as
    // nullopt and not as an empty URL.
    const std::optional<QUrl> current = m_address.isEmpty() ? std::nullopt : std::optional<QUrl>(m_address);
    const std::optional<WebRequest> replacement = RewardWebLanguage::requestForNavigation(action, current, m_entry);
    // Cancelling and loading anew happens only when the address really differs. The new load comes
    // through here again, so restarting for an equal address would go round without end.
    if (replacement && replacement->url != address) {
        emit loadRequested(replacement->url);
        return false;
    }
    return true;
}

void LockedWebsitePage::newWindowRequested(const QUrl &address)
{
    if (m_stopped || !owner.isShown())
        return;
    if (address.isEmpty() || !inScope(address)) {
        refuseLink(true);
        return;
    }
    // No second view is made: the address, moved to its localized form, is loaded in the existing
    // view and passes `decideNavigation` if the view asks for it.
    emit loadRequested(RewardWebLanguage::localizedRequest(WebRequest{"GET", address, {}}, m_entry, true).url);
}

void LockedWebsitePage::downloadRefused(const QUrl &)
{
    if (!m_stopped && owner.isShown())
        owner.notice(undisplayableMessage);
}

void LockedWebsitePage::refuseLink(bool mainFrame)
{
    // Refusals inside embedded frames are the page's own business.
    if (mainFrame)
        owner.notice(outOfScopeLinkMessage);
}

void LockedWebsitePage::loadingChanged(int status, const QUrl &address, int errorDomain, int errorCode,
                                       const QString &title)
{
    if (m_stopped)
        return;
    if (status == loadStarted) {
        // Each start sets the 60 s anew, so a page that begins a second load after 50 s has the
        // full time again.
        setLoading(true);
        m_loadDeadline.start();
        return;
    }
    // Any status other than started counts as the end of the load, so a failed or cancelled load
    // cannot leave the loading state or the deadline running.
    setLoading(false);
    m_loadDeadline.stop();
    if (status == loadSucceeded && m_title != title) {
        m_title = title;
        emit titleChanged();
    }
    // A cancelled load is no failure to report: refusing a navigation or replacing it with another
    // load may itself end a load this way.
    if (status != loadFailed || errorCode == cancelledLoad || !owner.isShown())
        return;
    // The engine refused to hand another application's link over.
    if (!isWebAddress(address)) {
        refuseLink(true);
        return;
    }
    // An error status still shows the site's own page.
    if (errorDomain == httpStatusCodeDomain)
        return;
    // What is left is a web address that failed without an HTTP status, for instance a lost
    // connection or an unknown host.
    owner.pause(loadFailedMessage);
}

void LockedWebsitePage::addressChanged(const QUrl &address)
{
    if (m_stopped)
        return;
    // Stored at once but judged later. `checkAddress` reads this member, so after two quick
    // changes both checks look at the newest address. With `this` as context, the pending call is
    // dropped if the page is destroyed.
    m_address = address;
    // Checked once the engine has finished telling about the change.
    QTimer::singleShot(0, this, &LockedWebsitePage::checkAddress);
}

void LockedWebsitePage::checkAddress()
{
    // The conditions are asked again because the page may have been stopped or hidden between the
    // change and this delayed call.
    if (m_stopped || m_address.isEmpty() || !owner.isShown())
        return;
    if (!inScope(m_address))
        owner.stop(outOfScopePageMessage);
}

void LockedWebsitePage::contentProcessEnded()
{
    if (m_stopped)
        return;
    // Unlike the other events, this one also matters for a kept page, whose content is lost
    // although nobody is looking at it.
    if (owner.isShown() || owner.isKept())
        owner.stop(crashedMessage);
}

void LockedWebsitePage::consoleMessage(const QString &line)
{
    // The relay gives nothing for a line that is not a message for the program, so ordinary
    // console output of the site ends here.
    const std::optional<RelayedMessage> message = m_relay.receive(line);
    if (m_stopped || !message || message->world != ScriptWorld::watchHistory)
        return;
    if (message->handler == u"watchHistory") {
        if (m_watchProbe)
            m_watchProbe->handleMessage(m_web, message->body);
        return;
    }
    if (message->handler != u"websitePosition" || !m_playback)
        return;
    const std::optional<QUrl> address = m_address.isEmpty() ? std::nullopt : std::optional<QUrl>(m_address);
    const std::optional<QJsonValue> reply = m_playback->handleMessage(message->body, address, message->mainFrame);
    // `m_stopped` is asked a second time in case handling the message led the owner to stop the
    // page. Messages without a reply ID expect no answer.
    if (!message->replyID.isEmpty() && !m_stopped)
        emit scriptRequested(ScriptRelay::replyScript(message->replyID, reply), message->world);
}

void LockedWebsitePage::setSuspended(bool suspended)
{
    if (m_stopped)
        return;
    // The keeper is inactive exactly while the page is suspended.
    if (m_playback)
        m_playback->active = !suspended;
    // Only suspending touches the deadline. Resuming does not start it again; the next started
    // load does.
    if (suspended) {
        m_loadDeadline.stop();
        emit scriptRequested(pauseMediaScript, ScriptWorld::watchHistory);
    }
    emit mediaSuspensionRequested(suspended);
}

void LockedWebsitePage::stop()
{
    if (m_stopped)
        return;
    // Must come before `m_stopped` is set, because `setSuspended` returns at once on a stopped
    // page and the media would play on.
    setSuspended(true);
    m_stopped = true;
    m_loadDeadline.stop();
    // The probe is not owned and may live longer than this page, so it is detached from the view
    // here.
    if (m_watchProbe)
        m_watchProbe->attach(nullptr);
    emit clearRequested();
}

void LockedWebsitePage::setLoading(bool loading)
{
    if (m_loading == loading)
        return;
    m_loading = loading;
    emit loadingStateChanged();
}

} // namespace kivora
