#pragma once

#include <QUrl>

#include <optional>

namespace kivora {

/// The map site the map page shows and the check that keeps the page on it.
namespace MapAddress {

/// The Baidu Maps web site's root page: the map page's one site.
inline constexpr const char *defaultAddress = "https://map.baidu.com/";
/// The environment variable by which a test build's end-to-end tests name a map site of
/// their own (main.cpp, test builds only). The program as people run it has no such way
/// in: a setting would let anyone who edits the settings file turn the map page into
/// any web site, around the parent's viewing limits.
inline constexpr const char *testEnvironmentVariable = "KIVORA_TEST_MAP_ADDRESS";

/// The map site's root page: the default site, or the test site a test made current.
QUrl current();

/// Tests only: makes `address` the map site from now on when it is an HTTPS address with a
/// host (a local test site); anything else, or nothing, gives back the default site.
/// Returns the site now current.
QUrl useForTests(const std::optional<QString> &address);

/// Whether `address` belongs to the site of `mapAddress`: its scheme is exactly "https",
/// both have a host, and the address's host, lower-cased, is the map host or ends with
/// "." followed by it. Port, path, query and user information play no part; an address
/// whose user information hides another host is parsed as a URL, so its real host is
/// the one checked.
bool isAllowed(const QUrl &address, const QUrl &mapAddress);

} // namespace MapAddress

} // namespace kivora
