#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QUrl>

#include <optional>

namespace kivora {

/// A web request as a web view's navigation hands it over or is asked to load: its method
/// (empty when the engine names none), its address (empty when it has none) and its header
/// fields, whose names compare in any letter case.
struct WebRequest {
    QByteArray method = QByteArrayLiteral("GET");
    QUrl url;
    QList<QPair<QByteArray, QByteArray>> headers;

    std::optional<QByteArray> header(const QByteArray &name) const;
    /// Replaces every field named `name` (any letter case) by one with `value`.
    void setHeader(const QByteArray &name, const QByteArray &value);

    bool operator==(const WebRequest &) const = default;
};

/// What started a navigation, as the web view reports it.
enum class WebNavigationType { linkActivated, formSubmitted, backForward, reload, formResubmitted, other };

/// One navigation a web view asks about.
struct WebNavigationAction {
    WebRequest request;
    WebNavigationType type = WebNavigationType::other;
    /// False for a navigation that would open a new window.
    bool hasTargetFrame = true;
    bool targetIsMainFrame = true;
};

} // namespace kivora
