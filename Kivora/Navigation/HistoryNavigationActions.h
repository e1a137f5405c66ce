#pragma once

#include <QString>

#include <functional>
#include <optional>

namespace kivora {

/// A snapshot of one navigator for the back and forward controls: whether each way is
/// open, the title of each target, and the two steps. It does not follow the navigator;
/// take a fresh one after every change. The steps do nothing once the navigator is gone.
struct HistoryNavigationActions {
    bool canGoBack = false;
    bool canGoForward = false;
    /// The back target's title; none without a back target.
    std::optional<QString> backTitle;
    /// The forward target's title; none without a forward target.
    std::optional<QString> forwardTitle;
    std::function<void()> back = [] {};
    std::function<void()> forward = [] {};
};

} // namespace kivora
