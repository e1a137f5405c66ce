/*
 * Checks, compares and stores the addresses of a video page and its frames. Matching and writing
 * share one fully encoded text form, so a change to that form affects both which addresses match
 * and what is saved.
 */
#include "KivoraCore/Video/LibraryWebPage.h"

#include "KivoraCore/Foundation/JsonObjectReader.h"
#include "KivoraCore/Foundation/JsonObjectWriter.h"
#include "KivoraCore/Foundation/KivoraError.h"

#include <algorithm>

namespace kivora {

namespace {

QString webPageAddressText(const QUrl &address)
{
    return address.toString(QUrl::FullyEncoded);
}

} // namespace

bool isCompleteHTTPSAddress(const QUrl &address)
{
    return address.isValid() && address.scheme().toLower() == QLatin1String("https") && !address.host().isEmpty()
        && address.userName().isEmpty() && address.password().isEmpty();
}

LibraryWebPage LibraryWebPage::make(const QUrl &url, const QSet<QUrl> &frames)
{
    // With no frames all_of is true, so the page address alone decides.
    const bool complete = isCompleteHTTPSAddress(url)
        && std::all_of(frames.begin(), frames.end(), [](const QUrl &frame) { return isCompleteHTTPSAddress(frame); });
    if (!complete)
        throw PairingFailure(QStringLiteral("请使用完整的 HTTPS 视频页面地址。"));
    return {url, frames};
}

bool LibraryWebPage::matches(const QUrl &address, bool mainFrame) const
{
    const QString text = webPageAddressText(address);
    // The main frame is held to the page address alone; a listed frame address does not match
    // there. Equality is by text, so "/v" and "/v/" differ, as do two addresses with different
    // queries or fragments.
    if (mainFrame)
        return text == webPageAddressText(url);
    return std::any_of(frames.begin(), frames.end(), [&](const QUrl &frame) { return webPageAddressText(frame) == text; });
}

LibraryWebPage LibraryWebPage::fromJson(const QJsonValue &value)
{
    const Json::ObjectReader json(value);
    LibraryWebPage page{QUrl(json.required<QString>("url")), {}};
    const QList<QString> frames = json.required<QList<QString>>("frames");
    // Frames go into a set, so an address listed twice is kept once.
    for (const QString &frame : frames)
        page.frames.insert(QUrl(frame));
    return page;
}

QJsonValue LibraryWebPage::toJson() const
{
    QList<QString> frameTexts;
    for (const QUrl &frame : frames)
        frameTexts.append(webPageAddressText(frame));
    return Json::ObjectWriter().set("url", webPageAddressText(url)).set("frames", frameTexts).object();
}

} // namespace kivora
