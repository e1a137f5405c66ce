#pragma once

#include "KivoraCore/Navigation/NavigationHistory.h"

#include <QString>

#include <concepts>

namespace kivora {

/// A history route with a short Chinese title, which the back and forward buttons show
/// in their help text and accessibility description.
template <class R>
concept TitledHistoryRoute = HistoryRoute<R> && requires(const R &route) {
    { route.historyTitle() } -> std::convertible_to<QString>;
};

} // namespace kivora
