/*
 * Checks which events at the computer sign a child out, and what the journal then says. The guards
 * listen to SystemEvents and are told the application state; the tests play both by hand through
 * happen(). Two profiles are written before each test, one with a PIN and one without, over a
 * keychain held in memory. A child without PIN stays signed in whatever happens, and a session in
 * testing mode ignores the loss of the foreground.
 */
#include "Kivora/App/SessionGuards.h"
#include "KivoraCore/Profiles/ChildProfiles.h"
#include "KivoraCore/Session/ChildSession.h"
#include "KivoraPlatform/Keychain/Keychain.h"
#include "KivoraPlatform/Keychain/MemoryKeychainBackend.h"
#include "KivoraPlatform/Paths/AppPaths.h"
#include "KivoraPlatform/SystemEvents/SystemEvents.h"
#include "tests/KivoraCore/Profiles/ProfileTestSupport.h"
#include "tests/support/TestRegistry.h"

#include <QDBusConnection>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

#include <memory>

using namespace kivora;
using namespace kivora::testing;

namespace {

const QString guardedPIN = QStringLiteral("2468");

/// What happens to the computer in a row of the table.
enum class Happening { userSwitch, screensAsleep, screensAwake, machineSleeps, leavesForeground, returns };

/// Lets `happening` occur through the system events and the application state.
void happen(Happening happening, SystemEvents &events, SessionGuards &guards)
{
    switch (happening) {
    case Happening::userSwitch:
        emit events.sessionBecameInactive();
        break;
    case Happening::screensAsleep:
        emit events.screenSleep(true);
        break;
    case Happening::screensAwake:
        emit events.screenSleep(false);
        break;
    case Happening::machineSleeps:
        emit events.willSleep();
        break;
    case Happening::leavesForeground:
        // Leaving needs a foreground to leave. The tests sign the child in while the guards
        // believe the program inactive, so it is made active first and the step to inactive is a
        // real change.
        guards.applicationStateChanged(Qt::ApplicationActive);
        guards.applicationStateChanged(Qt::ApplicationInactive);
        break;
    case Happening::returns:
        guards.applicationStateChanged(Qt::ApplicationActive);
        break;
    }
}

/// The last line of the journal in the data root.
QJsonObject lastJournalLine()
{
    QFile file(AppPaths::dataRoot() + QStringLiteral("/activity.jsonl"));
    // Without a journal the result is an empty object, whose values read as empty strings, so a
    // comparison with a reason fails instead of crashing.
    if (!file.open(QIODevice::ReadOnly))
        return {};
    // The trim drops the line break at the end, which would otherwise make the last piece of the
    // split empty. An empty file still gives one empty piece, so constLast is valid.
    const QList<QByteArray> lines = file.readAll().trimmed().split('\n');
    return QJsonDocument::fromJson(lines.constLast()).object();
}

/// System events that hear no bus: the test plays them itself.
std::unique_ptr<SystemEvents> unwatchedEvents()
{
    // No connection is registered under these names, so QDBusConnection gives objects that are not
    // connected, and the real computer cannot disturb a test.
    return std::make_unique<SystemEvents>(QDBusConnection(QStringLiteral("kivora-no-system-bus")),
                                          QDBusConnection(QStringLiteral("kivora-no-session-bus")));
}

} // namespace

Q_DECLARE_METATYPE(Happening)

class SessionGuardsTest : public QObject {
    Q_OBJECT

private slots:
    void init()
    {
        // A new backend for each test keeps the system's keychain out of it and carries no entries
        // over.
        Keychain::setSharedBackendForTesting(std::make_shared<MemoryKeychainBackend>());
        ChildProfile guarded = ChildProfile::make(profileID(1), QStringLiteral("小明"));
        // Only this profile gets a verifier. The second one stays without PIN and shows what the
        // guards must leave alone.
        guarded.verifier = PINVerifier::make(guardedPIN);
        ProfileFolder::writeProfilesTo(AppPaths::dataRoot(),
                                       {guarded, ChildProfile::make(profileID(2), QStringLiteral("小红"))});
    }

    void cleanup() { Keychain::setSharedBackendForTesting(nullptr); }

    // The reason is the text expected in the journal; an empty one means that the child stays
    // signed in. Sleep of the machine is journaled with the same reason as sleep of the screens.
    void happeningsSignOutOnlyAChildWithPIN_data()
    {
        QTest::addColumn<Happening>("happening");
        QTest::addColumn<QString>("reason");
        QTest::newRow("user switch") << Happening::userSwitch << QStringLiteral("系统用户切换");
        QTest::newRow("screens asleep") << Happening::screensAsleep << QStringLiteral("显示器休眠");
        QTest::newRow("machine sleeps") << Happening::machineSleeps << QStringLiteral("显示器休眠");
        QTest::newRow("leaves foreground") << Happening::leavesForeground << QStringLiteral("应用离开前台");
        QTest::newRow("screens awake") << Happening::screensAwake << QString();
        QTest::newRow("returns to foreground") << Happening::returns << QString();
    }

    void happeningsSignOutOnlyAChildWithPIN()
    {
        QFETCH(Happening, happening);
        QFETCH(QString, reason);
        ChildSession session(false);
        const std::unique_ptr<SystemEvents> events = unwatchedEvents();
        SessionGuards guards(session, *events);

        // Each child signs in while the program is in the background.
        guards.applicationStateChanged(Qt::ApplicationInactive);
        // failureOf gives an empty string when the sign-in succeeded.
        QCOMPARE(failureOf(session.signIn(profileID(2), QString(), QStringLiteral("点选免 PIN 档案"))), QString());
        happen(happening, *events, guards);
        QCOMPARE(session.loggedInProfile()->id, profileID(2));

        // The happening may have left the program active, as "returns" does, so the background is
        // set up again for the second child.
        guards.applicationStateChanged(Qt::ApplicationInactive);
        QCOMPARE(failureOf(session.signIn(profileID(1), guardedPIN, QStringLiteral("孩子 PIN"))), QString());
        happen(happening, *events, guards);
        // One comparison serves both kinds of row: with an empty reason a child must be signed in,
        // with a reason none may be. The selection has to follow the sign-in.
        QCOMPARE(session.loggedInProfile().has_value(), reason.isEmpty());
        QCOMPARE(session.selected().has_value(), reason.isEmpty());
        if (!reason.isEmpty()) {
            QCOMPARE(lastJournalLine().value("action").toString(), QStringLiteral("孩子退出"));
            QCOMPARE(lastJournalLine().value("detail").toString(), reason);
        }
    }

    // The isolated training test keeps its child when the program leaves the foreground,
    // but not when the screens sleep.
    void testingModeIgnoresOnlyLeavingTheForeground()
    {
        ChildSession session(true);
        const std::unique_ptr<SystemEvents> events = unwatchedEvents();
        SessionGuards guards(session, *events);
        // A copy, so it outlives the reload of the profiles below.
        const ChildProfile child = session.profiles().constFirst();
        // The guards spare a child without PIN, so the child needs one for this test to mean
        // anything. The session sees the new PIN after the reload.
        QCOMPARE(failureOf(session.catalog()->resetChildPIN(child, guardedPIN)), QString());
        session.reloadProfiles();
        QCOMPARE(failureOf(session.signIn(child.id, guardedPIN, QStringLiteral("孩子 PIN"))), QString());

        happen(Happening::leavesForeground, *events, guards);
        QCOMPARE(session.loggedInProfile()->id, child.id);
        happen(Happening::screensAsleep, *events, guards);
        QCOMPARE(session.loggedInProfile(), std::nullopt);
        // The catalog's folder belongs to this testing session and is removed with its contents.
        QDir(session.catalog()->folder()).removeRecursively();
    }
};

KIVORA_REGISTER_TEST(SessionGuardsTest)
#include "SessionGuardsTest.moc"
