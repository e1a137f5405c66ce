/*
 * Turns the bytes of an update feed into releases and picks the newest one above a given version.
 * parse checks the envelope first (size, JSON, format, list), then builds each entry through small
 * field readers. Every reader reports trouble through fail, which throws, so a caller gets either
 * the complete list or an UpdateFeedError.
 */
#include "Kivora/AppShell/UpdateFeed.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace kivora::UpdateFeed {

namespace {

// Never returns, so the readers below may use a value right after their check. The reason is
// passed without a full stop, which is added here.
[[noreturn]] void fail(const QString &reason)
{
    throw UpdateFeedError(QStringLiteral("更新信息无法读取：") + reason + QStringLiteral("。"));
}

QString requiredText(const QJsonObject &release, const QString &key)
{
    const QJsonValue value = release.value(key);
    if (!value.isString() || value.toString().isEmpty())
        fail(QStringLiteral("版本条目缺少“%1”").arg(key));
    return value.toString();
}

QString optionalText(const QJsonObject &release, const QString &key)
{
    // A missing key reads as undefined; it and an explicit null both count as "not given". Another
    // type is an error, so a build must be written "140", not 140.
    const QJsonValue value = release.value(key);
    if (value.isUndefined() || value.isNull())
        return {};
    if (!value.isString())
        fail(QStringLiteral("版本条目的“%1”不是文字").arg(key));
    return value.toString();
}

QVersionNumber versionFrom(const QString &text)
{
    qsizetype suffix = 0;
    const QVersionNumber version = QVersionNumber::fromString(text, &suffix);
    // fromString stops at the first character it cannot use and reports its position. "1.4.0-beta"
    // yields 1.4.0 with suffix 5 of 10 characters, so it is rejected instead of passing as 1.4.0.
    if (version.isNull() || suffix != text.size())
        fail(QStringLiteral("版本号“%1”无效").arg(text));
    return version;
}

QDate dateFrom(const QString &text)
{
    if (text.isEmpty())
        return {};
    const QDate date = QDate::fromString(text, Qt::ISODate);
    if (!date.isValid())
        fail(QStringLiteral("发布日期“%1”无效").arg(text));
    return date;
}

QUrl pageFrom(const QString &text, const QUrl &feedUrl)
{
    const QUrl page(text, QUrl::StrictMode);
    const QString scheme = page.scheme();
    if (!page.isValid() || page.host().isEmpty() || (scheme != QLatin1String("https") && scheme != QLatin1String("http")))
        fail(QStringLiteral("下载页面“%1”不是网址").arg(text));
    // Only a feed read over HTTPS imposes this; one read over plain HTTP may name either kind of
    // page.
    if (feedUrl.scheme() == QLatin1String("https") && scheme != QLatin1String("https"))
        fail(QStringLiteral("下载页面“%1”没有使用 HTTPS").arg(text));
    return page;
}

UpdateRelease releaseFrom(const QJsonValue &value, const QUrl &feedUrl)
{
    if (!value.isObject())
        fail(QStringLiteral("版本条目不是对象"));
    const QJsonObject object = value.toObject();
    UpdateRelease release;
    release.versionText = requiredText(object, QStringLiteral("version"));
    release.version = versionFrom(release.versionText);
    release.build = optionalText(object, QStringLiteral("build"));
    release.published = dateFrom(optionalText(object, QStringLiteral("published")));
    release.notes = optionalText(object, QStringLiteral("notes"));
    release.page = pageFrom(requiredText(object, QStringLiteral("page")), feedUrl);
    return release;
}

} // namespace

std::vector<UpdateRelease> parse(const QByteArray &json, const QUrl &feedUrl)
{
    // Checked before parsing, so no work is spent on an oversized document; exactly maximumSize
    // bytes still pass.
    if (json.size() > maximumSize)
        fail(QStringLiteral("内容过大"));
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(json, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        fail(QStringLiteral("不是有效的 JSON 对象"));
    const QJsonObject feed = document.object();
    // A missing format is undefined and so differs from 1, as does the text "1"; both are refused.
    if (feed.value(QStringLiteral("format")) != QJsonValue(1))
        fail(QStringLiteral("格式版本不受支持"));
    const QJsonValue releases = feed.value(QStringLiteral("releases"));
    if (!releases.isArray())
        fail(QStringLiteral("缺少版本列表"));
    std::vector<UpdateRelease> result;
    for (const QJsonValue &release : releases.toArray())
        result.push_back(releaseFrom(release, feedUrl));
    return result;
}

std::optional<UpdateRelease> newestAbove(const std::vector<UpdateRelease> &releases, const QVersionNumber &current)
{
    // Normalised, so "1.4" and "1.4.0" count as the same version.
    std::optional<UpdateRelease> newest;
    for (const UpdateRelease &release : releases) {
        const QVersionNumber version = release.version.normalized();
        // The strict comparison keeps the first of two equal releases. With current 1.4 and a feed
        // of 1.4.0, 1.6, 1.5, the first is not above current, 1.6 is taken and 1.5 does not
        // replace it.
        if (version > current.normalized() && (!newest || version > newest->version.normalized()))
            newest = release;
    }
    return newest;
}

} // namespace kivora::UpdateFeed
