/*
 * Looks controls up by exact name in the screen reader's list for an application, either once for
 * a yes or no, or repeatedly until one has a place on screen.
 */
#include "tests/e2e/ReaderControls.h"

#include "tests/support/ScreenReader.h"

#include <QDebug>
#include <QTest>

#include <algorithm>

namespace kivora::test {

bool readerShows(ScreenReader &reader, const QString &application, const QString &name)
{
    // A single reading, without waiting; a control with an empty place counts here, unlike in
    // readerPlace.
    const QList<ScreenReader::Control> controls = reader.controls(application);
    return std::any_of(controls.cbegin(), controls.cend(),
                       [&](const ScreenReader::Control &control) { return control.name == name; });
}

std::optional<QRect> readerPlace(ScreenReader &reader, const QString &application, const QString &name,
                                 const QString &role)
{
    std::optional<QRect> place;
    const auto locate = [&] {
        for (const ScreenReader::Control &control : reader.controls(application)) {
            if (control.name == name && !control.place.isEmpty() && (role.isEmpty() || control.role == role)) {
                // Among several matches the first one listed wins.
                place = control.place;
                return true;
            }
        }
        return false;
    };
    // Each try reads the controls afresh; only a match sets the place, so a timeout returns
    // nullopt.
    if (!QTest::qWaitFor(locate, 20000)) {
        for (const ScreenReader::Control &control : reader.controls(application))
            qWarning() << "on screen:" << control.role << control.name << control.place;
    }
    return place;
}

} // namespace kivora::test
