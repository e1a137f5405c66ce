/*
 * Finds a movie's position on screen by picking, among the clock texts level with the slider, the
 * nearest one to its left.
 */
#include "tests/e2e/MoviePosition.h"

#include "tests/e2e/ReaderControls.h"
#include "tests/support/ScreenReader.h"

#include <QRegularExpression>

#include <cstdlib>
#include <limits>
#include <optional>

namespace kivora::test {

int clockTextSeconds(const QString &text)
{
    // "12:05" gives 12 * 60 + 5 = 725; "1:02:03" does not match and gives -1.
    static const QRegularExpression clock(QStringLiteral("^(\\d+):(\\d\\d)$"));
    const QRegularExpressionMatch match = clock.match(text);
    return match.hasMatch() ? match.captured(1).toInt() * 60 + match.captured(2).toInt() : -1;
}

int moviePosition(ScreenReader &reader, const QString &application)
{
    const std::optional<QRect> bar = readerPlace(reader, application, QStringLiteral("播放位置"), QString());
    if (!bar)
        return -1;
    int position = -1;
    int nearest = std::numeric_limits<int>::max();
    for (const ScreenReader::Control &control : reader.controls(application)) {
        const int seconds = clockTextSeconds(control.name);
        const int gap = bar->left() - control.place.right();
        // A clock right of the slider has a negative gap and drops out. "Level" means centres less
        // than 30 pixels apart in height.
        if (seconds >= 0 && gap >= 0 && gap < nearest && std::abs(control.place.center().y() - bar->center().y()) < 30) {
            nearest = gap;
            position = seconds;
        }
    }
    return position;
}

} // namespace kivora::test
