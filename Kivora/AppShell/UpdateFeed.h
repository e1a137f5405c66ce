#pragma once

#include "KivoraCore/Foundation/KivoraError.h"

#include <QByteArray>
#include <QDate>
#include <QString>
#include <QUrl>
#include <QVersionNumber>

#include <optional>
#include <vector>

namespace kivora {

/// One release listed in the update feed.
struct UpdateRelease {
    QVersionNumber version;
    QString versionText;  ///< as written in the feed, for display
    QString build;        ///< may be empty
    QDate published;      ///< may be null
    QString notes;        ///< what changed, shown to the user; may be empty
    QUrl page;            ///< where the release is downloaded (opened in the browser)
};

/// The feed could not be read; the message is shown to the user.
class UpdateFeedError : public KivoraError {
public:
    using KivoraError::KivoraError;
};

/// The update feed: a small JSON document (UTF-8) served at the feed address.
///
///     {
///       "format": 1,
///       "releases": [
///         {
///           "version": "1.4.0",                      required: numbers joined by dots
///           "build": "140",                          optional text
///           "published": "2025-03-01",               optional ISO 8601 date
///           "notes": "新增夜读主题。",                optional text
///           "page": "https://kivora.veltrin.com/zh-cn/download/"   required
///         }
///       ]
///     }
///
/// Releases may come in any order; unknown keys are ignored. A wrong type, a missing
/// required field, a version with anything but numbers, or a page that is not an http(s)
/// address fails the whole feed. A feed fetched over HTTPS must point to HTTPS pages.
/// The program never downloads or runs anything itself: it only opens the page.
namespace UpdateFeed {

/// The largest feed accepted, in bytes.
constexpr qint64 maximumSize = 1024 * 1024;

std::vector<UpdateRelease> parse(const QByteArray &json, const QUrl &feedUrl);

/// The highest release above `current`, if any.
std::optional<UpdateRelease> newestAbove(const std::vector<UpdateRelease> &releases, const QVersionNumber &current);

} // namespace UpdateFeed

} // namespace kivora
