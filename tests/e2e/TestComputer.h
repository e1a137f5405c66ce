#pragma once

#include <QString>

namespace kivora::test {

class DesktopSession;

/// Moves this test process onto `desktop` (its folders, session bus and keyring) so that
/// what the test prepares lands where the program will look; the keychain chooses its
/// store again there.
void enterDesktop(DesktopSession &desktop);

/// Stores `pin` as the computer's parent PIN, the way the program keeps it, in the
/// keychain of the desktop entered.
void storeParentPIN(const QString &pin);

/// A fixed-offset time zone (a POSIX TZ value) in which it is about noon now: the program
/// started in it is inside the children's viewing hours whenever the test runs.
QString middayTimeZone();

} // namespace kivora::test
