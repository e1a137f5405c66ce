#pragma once

#include <QUrl>

namespace kivora {

class UserDefaults;

/// The map site the map page shows and the check that keeps the page on it.
namespace MapAddress {

/// The setting that names the map site's root page: an HTTPS address with a host.
inline constexpr const char *settingKey = "map.address";
/// The Baidu Maps web site's root page, used unless the setting names another.
inline constexpr const char *defaultAddress = "https://map.baidu.com/";

/// The root page named by the setting; a missing setting, or one that is not an HTTPS
/// address with a host (logged), gives the default site.
QUrl fromDefaults(const UserDefaults &defaults);

/// Whether `address` belongs to the site of `mapAddress`: its scheme is exactly "https",
/// both have a host, and the address's host, lower-cased, is the map host or ends with
/// "." followed by it. Port, path, query and user information play no part; an address
/// whose user information hides another host is parsed as a URL, so its real host is
/// the one checked.
bool isAllowed(const QUrl &address, const QUrl &mapAddress);

} // namespace MapAddress

} // namespace kivora
