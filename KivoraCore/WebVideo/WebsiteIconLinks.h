#pragma once

#include <QByteArray>
#include <QList>
#include <QUrl>

#include <optional>

/// The icon links of a web page's head.
namespace kivora::WebsiteIconLinks {

/// The addresses of the head's "icon" and "apple-touch-icon" links, in document order,
/// resolved against the page's base address (its "base" element, else `pageAddress`);
/// only "https" addresses without user or password. The page is parsed leniently, without
/// loading anything it names. Nothing when it does not parse.
std::optional<QList<QUrl>> candidates(const QByteArray &html, const QUrl &pageAddress);

} // namespace kivora::WebsiteIconLinks
