#pragma once

#include <QString>

namespace kivora::test {

class ScreenReader;

/// Whole seconds of a "m:ss" clock text; -1 for any other text.
int clockTextSeconds(const QString &text);

/// The playing movie's position in `application` as its control bar reads it (the clock left
/// of the slider), in whole seconds; -1 without one.
int moviePosition(ScreenReader &reader, const QString &application);

} // namespace kivora::test
