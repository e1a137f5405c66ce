#pragma once

#include "KivoraCore/WebVideo/WebRequest.h"

#include <QString>
#include <QStringList>
#include <QUrl>

#include <optional>

namespace kivora {

struct VideoEntry;

/// Makes the video web sites the child watches present themselves in Simplified Chinese:
/// requests ask for Chinese, addresses of the default site's public website move to its
/// "/zh-Hans" pages, and the page's own language queries and scripted requests say Chinese.
namespace RewardWebLanguage {

inline constexpr char acceptLanguageHeader[] = "Accept-Language";
inline constexpr char acceptLanguage[] = "zh-CN,zh-Hans;q=0.9,zh;q=0.8";

/// The two host names whose addresses are rewritten: the default site's bare domain and
/// the same with "www.".
QStringList rewriteHosts();

/// `address` moved to the Simplified-Chinese path of the default site's website: an "en"
/// or "zh-Hant" first segment becomes "zh-Hans"; with `linkActivated` the root and paths
/// under "/video/" gain the "/zh-Hans" prefix. Nothing when there is nothing to rewrite.
std::optional<QUrl> localizedAddress(const QUrl &address, bool linkActivated);

/// `request` asking for Chinese content and, for a GET inside `entry`'s scope, at the
/// localized address when that stays inside the scope as well.
WebRequest localizedRequest(const WebRequest &request, const VideoEntry &entry, bool linkActivated);

/// The request that must replace `action` in the web view, or nothing when the navigation
/// may go ahead as it is.
std::optional<WebRequest> requestForNavigation(const WebNavigationAction &action, const std::optional<QUrl> &current,
                                               const VideoEntry &entry);

/// The page script, injected at document start into every frame in the page's own world,
/// that reports Chinese languages to the page and sends the header with its scripted
/// requests.
QString languageScriptSource();

} // namespace RewardWebLanguage

} // namespace kivora
