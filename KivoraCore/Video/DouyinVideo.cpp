/*
 * Builds, checks and stores the id and title of a work, and words the errors that share links can
 * raise. make is the checked way in and throws VideoShareError, whose constructor turns the kind
 * into the sentence shown to the user. fromJson and toJson use the same two keys and must stay in
 * step.
 */
#include "KivoraCore/Video/DouyinVideo.h"

#include "KivoraCore/Foundation/GraphemeText.h"
#include "KivoraCore/Foundation/JsonObjectReader.h"
#include "KivoraCore/Foundation/JsonObjectWriter.h"
#include "KivoraCore/Video/VideoShareError.h"

#include <algorithm>

namespace kivora {

namespace {

QString videoShareSentence(VideoShareError::Kind kind)
{
    switch (kind) {
    case VideoShareError::Kind::unsupported:
        return QStringLiteral("请分享一条抖音或抖音精选作品的链接，或粘贴包含链接的分享文字。");
    case VideoShareError::Kind::privateVideo:
        return QStringLiteral("抖音未开放这条作品的站外播放，请选择其他公开视频。");
    case VideoShareError::Kind::unavailable:
        // Leaves the switch for the sentence below it, so every path returns a text.
        break;
    }
    return QStringLiteral("暂时无法连接抖音播放器，请稍后重试。");
}

/// Longest title a work keeps, in characters as a person counts them (grapheme clusters).
constexpr qsizetype longestWorkTitle = 500;

} // namespace

VideoShareError::VideoShareError(Kind kind)
    : KivoraError(videoShareSentence(kind))
    , m_kind(kind)
{
}

bool DouyinVideo::isValidID(const QString &id)
{
    if (id.isEmpty() || id.size() > 20)
        return false;
    // The explicit range keeps out digits of other scripts, which QChar::isDigit would accept.
    return std::all_of(id.begin(), id.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
}

DouyinVideo DouyinVideo::make(const QString &id, const QString &title)
{
    // trimmed() drops white space and line breaks alike.
    if (!isValidID(id) || title.trimmed().isEmpty())
        throw VideoShareError(VideoShareError::Kind::unsupported);
    // Cutting at a grapheme boundary keeps an emoji or a combined character from being split.
    // Trimming serves the emptiness test alone; the stored title keeps its outer white space.
    return {id, title.left(GraphemeText::prefixLength(title, longestWorkTitle))};
}

QUrl DouyinVideo::playerURL(const QString &id)
{
    return QUrl(QStringLiteral("https://") + QLatin1String(openPlatformHost) + QStringLiteral("/player/video?vid=") + id
                + QStringLiteral("&autoplay=0"));
}

DouyinVideo DouyinVideo::fromJson(const QJsonValue &value)
{
    const Json::ObjectReader json(value);
    return {json.required<QString>("id"), json.required<QString>("title")};
}

QJsonValue DouyinVideo::toJson() const
{
    return Json::ObjectWriter().set("id", id).set("title", title).object();
}

} // namespace kivora
