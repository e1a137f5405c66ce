#pragma once

#include <QRect>
#include <QString>

#include <optional>

namespace kivora::test {

class ScreenReader;

/// Whether `application` shows a control named `name` to the screen reader.
bool readerShows(ScreenReader &reader, const QString &application, const QString &name);

/// Where the visible control of `application` named `name` (with the role `role`, when one
/// is given) is on screen, waiting up to 20 s for it; none when it does not appear, after
/// listing in the test's log what the reader sees instead.
std::optional<QRect> readerPlace(ScreenReader &reader, const QString &application, const QString &name,
                                 const QString &role = QString());

} // namespace kivora::test
