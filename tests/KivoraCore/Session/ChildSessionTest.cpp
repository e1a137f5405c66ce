/*
 * Runs ChildSession against a data folder on disk and a keychain in memory, and checks sign-in,
 * selection, wallet and clock checks, household reset and failed starts. Before each test, init
 * writes four profiles: 1 has a PIN, 2 has none, 3 is linked to a household and 4 is unavailable.
 * A session reads them when it is constructed, so a test must arrange files, settings and keychain
 * failures first. Results are then read from the session's state, from the signals it sends and
 * from the lines in activity.jsonl.
 */
#include "KivoraCore/Activity/MacActivityLog.h"
#include "KivoraCore/Session/ChildSession.h"
#include "KivoraCore/Wallet/AppliedRewards.h"
#include "KivoraCore/Wallet/RewardState.h"
#include "KivoraCore/Wallet/WalletLedger.h"
#include "KivoraPlatform/Defaults/UserDefaults.h"
#include "KivoraPlatform/Files/AtomicFile.h"
#include "KivoraPlatform/Keychain/Keychain.h"
#include "KivoraPlatform/Keychain/MemoryKeychainBackend.h"
#include "KivoraPlatform/Paths/AppPaths.h"
#include "tests/KivoraCore/Profiles/ProfileTestSupport.h"
#include "tests/support/FileSizeLimit.h"
#include "tests/support/FailureMessage.h"
#include "tests/support/TestRegistry.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>

using namespace kivora;
using namespace kivora::testing;

namespace {

// The same answer covers an unknown profile, an unavailable one, one with outdated rules and a
// session that has no store.
const QString cannotSignIn = QStringLiteral("此档案目前无法登录。");

// The root is asked for on each call, so the path follows what initTestCase configures.
QString dataFile(const QString &name)
{
    return QDir(AppPaths::dataRoot()).filePath(name);
}

/// Empties the data root and the journal's settings, so each test starts a first run.
void clearDataRoot()
{
    QDir root(AppPaths::dataRoot());
    // startWithoutDataFolderHasNoStore puts a plain file where the folder belongs. A failed check
    // there returns before its own removal, so the file may still be here when the next test
    // starts.
    if (QFileInfo(root.path()).isFile())
        QFile::remove(root.path());
    else
        root.removeRecursively();
    QDir().mkpath(root.path());
    UserDefaults::standard().remove(MacActivityLog::currentFamilyKey);
    UserDefaults::standard().remove(MacActivityLog::firstFamilyKey);
    // The log object is shared by all tests, so a problem noted by the unwritable journal test
    // would otherwise show up in the next one.
    MacActivityLog::shared().setProblem(std::nullopt);
}

// A missing journal gives an empty list, so a size of 0 means that nothing was written, whether or
// not the file exists.
QList<QJsonObject> journalLines()
{
    QFile file(dataFile(QStringLiteral("activity.jsonl")));
    QList<QJsonObject> lines;
    if (!file.open(QIODevice::ReadOnly))
        return lines;
    // The newline after the last line yields an empty piece, which is skipped. A piece that is not
    // JSON still counts, as an empty object.
    for (const QByteArray &line : file.readAll().split('\n')) {
        if (!line.isEmpty())
            lines.append(QJsonDocument::fromJson(line).object());
    }
    return lines;
}

/// The rules of a household child of `generation`, so its profile may learn.
void makeRulesCurrent(ChildSession &session, const QUuid &id, qint64 generation)
{
    // Writes the policy state straight into the profile's database. Profile 3 needs generation 1
    // here before it can sign in; without this step it is refused like an unknown profile.
    session.catalog()->store(id)->queue().write([generation](Database &database) {
        RewardState::write(AppliedRewards{RewardRules(), 1, generation, std::nullopt}, RewardState::Key::policy,
                           database);
    });
}

bool hasClockSample(ChildSession &session, const QUuid &id)
{
    // EXISTS yields a row with 0 or 1 in either case, so a profile that was not sampled reads as
    // false and not as a missing result.
    return session.catalog()->store(id)->queue().read([](Database &database) {
        return database.fetchScalar<bool>("SELECT EXISTS(SELECT 1 FROM rewardState WHERE key='clock')");
    });
}

/// Changes the tickets of a signed ledger row behind the wallet's back.
void alterLedger(ChildSession &session, const QUuid &id)
{
    // The row is first appended the regular way and then edited with plain SQL, so its content no
    // longer fits what was signed. The replace turns each 3 in the data into a 9, which makes 3
    // tickets into 9. The damage is not marked here; that is left to the session's checks.
    session.catalog()->store(id)->queue().write([](Database &database) {
        WalletLedger::append(ledgerEvent("a", WalletEvent::Kind::typing, 3, noonOfMarch(10), "2024-03-10"), database);
        database.execute("UPDATE rewardEvent SET data=replace(data,'3','9') WHERE id='a'");
    });
}

/// Where the training database of the profile `number` lies in the data root.
QString databaseOf(int number)
{
    // The throwaway profile has an empty name, so this relies on the file name depending on the id
    // and not on what the child is called.
    return dataFile(ChildProfile::make(profileID(number), QString()).databaseFileName());
}

/// A folder in place of the profile's training database, so that it cannot be opened.
void blockDatabase(int number)
{
    // Call this before a session opens the database, since mkdir fails when the path is already
    // taken. A failed QVERIFY leaves only this helper, and the calling test runs on.
    QVERIFY(QDir().mkdir(databaseOf(number)));
}

// An empty string means that the sign-in succeeded; otherwise this is the sentence of the refusal.
// The detail ends up in the journal line.
QString signInFailure(ChildSession &session, const QUuid &id, const QString &pin,
                      const QString &detail = QStringLiteral("孩子 PIN"))
{
    return failureOf(session.signIn(id, pin, detail));
}

} // namespace

// Qt Test runs the private slots as tests. A slot ending in _data supplies rows to the slot it is
// named after, and init and cleanup run around each row, so rows do not share a data folder.
class ChildSessionTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // Isolated folders keep the journal free of the append-only attribute, so each test
        // can start again with an empty data root.
        AppPaths::configure(true);
        // One verifier serves the whole run, and init copies it into profile 1. Tests sign in with
        // 2468 and use 1111 as the wrong PIN.
        m_verifier = PINVerifier::make(QStringLiteral("2468"));
    }

    void init()
    {
        // A new backend for each test keeps stored keys and queued failures from carrying over. It
        // must be in place before a ChildSession is constructed, because the start already reads
        // the keychain.
        m_keychain = std::make_shared<MemoryKeychainBackend>();
        Keychain::setSharedBackendForTesting(m_keychain);
        clearDataRoot();
        ChildProfile withPIN = ChildProfile::make(profileID(1), QStringLiteral("小明"));
        withPIN.verifier = m_verifier;
        const ChildProfile withoutPIN = ChildProfile::make(profileID(2), QStringLiteral("小红"));
        // The order matters: tests look at profiles().at(1) for profile 2 and at(2) for profile 3.
        ProfileFolder::writeProfilesTo(AppPaths::dataRoot(),
                                       {withPIN, withoutPIN, linkedProfile(3), unavailableProfile(4)});
    }

    // Runs after a failed test too, so the next one does not start with the old backend installed.
    void cleanup() { Keychain::setSharedBackendForTesting(nullptr); }

    void signInAndOutWriteTheirLines()
    {
        ChildSession session(false);
        QCOMPARE(session.profiles().size(), 4);
        // An old error is planted to show that a successful sign-in clears it.
        session.setError(QStringLiteral("旧的问题"));
        QCOMPARE(signInFailure(session, profileID(2), QString(), QStringLiteral("点选免 PIN 档案")), QString());
        QCOMPARE(session.loggedInProfile()->name, QStringLiteral("小红"));
        QCOMPARE(session.selected(), profileID(2));
        QCOMPARE(session.error(), std::nullopt);

        session.signOut(QStringLiteral("切换孩子"));
        QCOMPARE(session.loggedInProfile(), std::nullopt);
        QCOMPARE(session.selected(), std::nullopt);

        const QList<QJsonObject> lines = journalLines();
        QCOMPARE(lines.size(), 2);
        const QJsonObject signIn = lines.at(0);
        QCOMPARE(signIn.value("action").toString(), QStringLiteral("孩子登录"));
        QCOMPARE(signIn.value("detail").toString(), QStringLiteral("点选免 PIN 档案"));
        QCOMPARE(signIn.value("actor").toString(), QStringLiteral("小红"));
        QCOMPARE(signIn.value("childName").toString(), QStringLiteral("小红"));
        // QUuid writes lowercase letters, while the journal holds the id in uppercase without
        // braces.
        QCOMPARE(signIn.value("profileID").toString(), profileID(2).toString(QUuid::WithoutBraces).toUpper());
        QCOMPARE(signIn.value("loggedModule").toString(), QStringLiteral("childSession"));
        // Profile 2 belongs to no household and init removed both family settings, so neither key
        // may appear.
        QVERIFY(!signIn.contains("family") && !signIn.contains("localOnly"));
        const QString date = signIn.value("date").toString();
        // The pattern asks for whole seconds and a closing Z, but it would also accept a month
        // such as 13. The parse that follows rejects such a date.
        QVERIFY2(QRegularExpression("^\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\dZ$").match(date).hasMatch(),
                 qPrintable(date));
        QVERIFY(QDateTime::fromString(date, Qt::ISODate).isValid());
        QCOMPARE(lines.at(1).value("action").toString(), QStringLiteral("孩子退出"));
        QCOMPARE(lines.at(1).value("detail").toString(), QStringLiteral("切换孩子"));
    }

    void signInIsInPlaceBeforeAnyoneIsTold()
    {
        ChildSession session(false);
        // With a child already selected, the change also has tables to stop, and with an error
        // set, there is one to clear. Without these two steps not all six signals would be sent.
        session.setSelected(profileID(1));
        session.setError(QStringLiteral("旧的问题"));
        // What an observer sees at each signal, as a learning window made on it would.
        QList<std::tuple<QUuid, std::optional<QUuid>, std::optional<QUuid>, std::optional<QString>>> seen;
        // Copies the four values at the moment of the signal, so a later change cannot hide a
        // half-finished state.
        const auto look = [&] {
            const std::optional<ChildProfile> &profile = session.loggedInProfile();
            seen.append({session.loginSession(), session.selected(),
                         profile ? std::optional<QUuid>(profile->id) : std::nullopt, session.error()});
        };
        // The signals in this list share one pointer type, which the loop needs. The one about
        // board tables carries a QUuid and so is connected on its own.
        for (auto signal : {&ChildSession::loginSessionChanged, &ChildSession::loggedInProfileChanged,
                            &ChildSession::selectedChanged, &ChildSession::libraryTabsShouldClose,
                            &ChildSession::errorChanged})
            connect(&session, signal, this, look);
        connect(&session, &ChildSession::boardTablesShouldStop, this, look);

        QCOMPARE(signInFailure(session, profileID(2), QString(), QStringLiteral("点选免 PIN 档案")), QString());
        QCOMPARE(seen.size(), 6);
        // Read after the sign-in has finished. If one signal came too early, its copy would still
        // hold the old session, child or error and differ from this.
        const auto after = std::make_tuple(session.loginSession(), std::optional<QUuid>(profileID(2)),
                                           std::optional<QUuid>(profileID(2)), std::optional<QString>());
        for (const auto &state : seen)
            QVERIFY(state == after);
    }

    // A wrong PIN leaves nobody selected and writes one line under the security module. Its detail
    // joins the caller's text and the reason with a dot. The right PIN is accepted straight
    // afterwards, so a single miss does not block the child.
    void wrongPINIsRefusedWithItsLine()
    {
        ChildSession session(false);
        QCOMPARE(signInFailure(session, profileID(1), "1111"), QStringLiteral("孩子 PIN 不正确。"));
        QCOMPARE(session.loggedInProfile(), std::nullopt);
        QCOMPARE(session.selected(), std::nullopt);
        const QList<QJsonObject> lines = journalLines();
        QCOMPARE(lines.size(), 1);
        QCOMPARE(lines.at(0).value("action").toString(), QStringLiteral("孩子登录失败"));
        QCOMPARE(lines.at(0).value("detail").toString(), QStringLiteral("孩子 PIN · 孩子 PIN 不正确。"));
        QCOMPARE(lines.at(0).value("loggedModule").toString(), QStringLiteral("security"));

        QCOMPARE(signInFailure(session, profileID(1), "2468"), QString());
        QCOMPARE(session.loggedInProfile()->id, profileID(1));
    }

    void profilesThatCannotSignIn_data()
    {
        QTest::addColumn<QUuid>("id");
        QTest::newRow("unknown") << profileID(9);
        QTest::newRow("not available") << profileID(4);
        // Profile 3 is refused because makeRulesCurrent is not called in this test.
        QTest::newRow("rules of another generation") << profileID(3);
    }

    void profilesThatCannotSignIn()
    {
        QFETCH(QUuid, id);
        ChildSession session(false);
        QCOMPARE(signInFailure(session, id, QString()), cannotSignIn);
        QCOMPARE(session.selected(), std::nullopt);
        // Unlike a wrong PIN, these refusals leave no line in the journal.
        QCOMPARE(journalLines().size(), 0);
    }

    void damagedWalletStillSignsInAndIsNoted()
    {
        {
            // The block ends the first session before the second one starts. The second begins
            // without marks, so the mark checked below comes from its own sign-in, which found the
            // altered row on disk.
            ChildSession session(false);
            alterLedger(session, profileID(2));
        }
        ChildSession session(false);
        QCOMPARE(signInFailure(session, profileID(2), QString()), QString());
        QCOMPARE(session.damagedWallets(), QSet<QUuid>{profileID(2)});
        // The damage does not cut the sign-in short: the clock is still sampled.
        QVERIFY(hasClockSample(session, profileID(2)));
    }

    void familyProfileSkipsWalletAndClockChecks()
    {
        ChildSession session(false);
        // Without current rules the sign-in would be refused, and the missing clock sample would
        // prove nothing.
        makeRulesCurrent(session, profileID(3), 1);
        QCOMPARE(signInFailure(session, profileID(3), QString()), QString());
        QCOMPARE(session.loggedInProfile()->id, profileID(3));
        QVERIFY(!hasClockSample(session, profileID(3)));
        // The family comes with the linked profile here, as init cleared the family settings.
        QCOMPARE(journalLines().at(0).value("family").toString(),
                 profileID(900).toString(QUuid::WithoutBraces).toUpper());
    }

    void unwritableJournalRefusesSignInButNotSignOut()
    {
        ChildSession session(false);
        QCOMPARE(signInFailure(session, profileID(2), QString()), QString());
        // The first sign-in created the journal file. A folder of the same name takes its place,
        // so that no further line can be written.
        QFile::remove(dataFile("activity.jsonl"));
        QVERIFY(QDir().mkdir(dataFile("activity.jsonl")));

        QCOMPARE(signInFailure(session, profileID(1), "2468"), QStringLiteral("操作日志写入失败，请检查磁盘后重试。"));
        // The refused sign-in leaves the earlier child in place: profile 2 stays signed in
        // although the PIN of profile 1 was right.
        QCOMPARE(session.loggedInProfile()->id, profileID(2));
        QVERIFY(MacActivityLog::shared().problemText().startsWith(QStringLiteral("有操作日志未能写入：")));

        // Signing out must work even when its line cannot be written; otherwise a full disk would
        // keep a child signed in.
        session.signOut(QStringLiteral("应用退出"));
        QCOMPARE(session.loggedInProfile(), std::nullopt);
        QCOMPARE(session.selected(), std::nullopt);
    }

    void familyOfLinesOfIndependentProfiles_data()
    {
        QTest::addColumn<bool>("current");
        QTest::addColumn<bool>("first");
        QTest::addColumn<QString>("family");
        QTest::addColumn<bool>("localOnly");
        const QString family = profileID(700).toString(QUuid::WithoutBraces).toUpper();
        // The two settings decide the outcome. With neither, the line has no family and no
        // localOnly. With only the first family, it is localOnly without a family. With both, it
        // names the current family and is not localOnly.
        QTest::newRow("never bound") << false << false << QString() << false;
        QTest::newRow("bound before") << false << true << QString() << true;
        QTest::newRow("bound now") << true << true << family << false;
    }

    void familyOfLinesOfIndependentProfiles()
    {
        QFETCH(bool, current);
        QFETCH(bool, first);
        QFETCH(QString, family);
        QFETCH(bool, localOnly);
        const QString bound = profileID(700).toString(QUuid::WithoutBraces).toUpper();
        if (current)
            UserDefaults::standard().set(MacActivityLog::currentFamilyKey, bound);
        if (first)
            UserDefaults::standard().set(MacActivityLog::firstFamilyKey, bound);
        ChildSession session(false);
        QCOMPARE(signInFailure(session, profileID(2), QString()), QString());
        const QJsonObject line = journalLines().at(0);
        // A missing key reads as an empty string, so this also covers lines without a family. In
        // the same way a missing localOnly reads as false, which is why contains is checked as
        // well.
        QCOMPARE(line.value("family").toString(), family);
        QCOMPARE(line.contains("localOnly"), localOnly);
        QCOMPARE(line.value("localOnly").toBool(), localOnly);
    }

    // Each real change gives a new login session and closes the tabs, and tables are stopped first
    // if a child was selected before. Going from nobody to 1 gives two signals, choosing 1 again
    // gives none, and going from 1 to 2 gives three more, five in total.
    void selectionChangeStopsTablesAndClosesTabs()
    {
        ChildSession session(false);
        QStringList order;
        QUuid stopped;
        connect(&session, &ChildSession::boardTablesShouldStop, this, [&](const QUuid &previous) {
            order << "tables";
            stopped = previous;
        });
        connect(&session, &ChildSession::loginSessionChanged, this, [&] { order << "session"; });
        connect(&session, &ChildSession::libraryTabsShouldClose, this, [&] { order << "tabs"; });

        session.setSelected(profileID(1));
        QCOMPARE(order, (QStringList{"session", "tabs"}));
        const QUuid first = session.loginSession();
        session.setSelected(profileID(1));
        QCOMPARE(session.loginSession(), first);
        QCOMPARE(order.size(), 2);

        session.setSelected(profileID(2));
        QCOMPARE(order, (QStringList{"session", "tabs", "tables", "session", "tabs"}));
        // The signal carries the child being left, not the one just chosen.
        QCOMPARE(stopped, profileID(1));
        QVERIFY(session.loginSession() != first);
    }

    // The first reload finds profile 3 still available and keeps it signed in, so the later
    // sign-out is due to the changed catalog and not to reloading as such.
    void reloadSignsOutAProfileNoLongerAvailable()
    {
        ChildSession session(false);
        makeRulesCurrent(session, profileID(3), 1);
        QCOMPARE(signInFailure(session, profileID(3), QString()), QString());
        session.reloadProfiles();
        QCOMPARE(session.loggedInProfile()->id, profileID(3));

        // This changes the catalog only. The session takes it over at the next reload, which signs
        // the child out and writes the reason to the journal.
        session.catalog()->restrict({});
        session.reloadProfiles();
        QCOMPARE(session.loggedInProfile(), std::nullopt);
        QCOMPARE(session.profiles().at(2).available, false);
        QCOMPARE(journalLines().constLast().value("detail").toString(), QStringLiteral("档案已不可用"));
    }

    // An intact ledger gets no mark. After the row is altered, two checks find the damage but
    // announce it once, because the second adds nothing to the set. Damage is kept as a mark and
    // does not set the session's error.
    void walletCheckMarksADamagedLedgerOnce()
    {
        ChildSession session(false);
        QCOMPARE(signInFailure(session, profileID(2), QString()), QString());
        session.checkWallet(profileID(2));
        QVERIFY(session.damagedWallets().isEmpty());

        alterLedger(session, profileID(2));
        QSignalSpy marks(&session, &ChildSession::damagedWalletsChanged);
        session.checkWallet(profileID(2));
        QCOMPARE(session.damagedWallets(), QSet<QUuid>{profileID(2)});
        session.checkWallet(profileID(2));
        QCOMPARE(marks.size(), 1);
        QCOMPARE(session.error(), std::nullopt);
    }

    // The mark lives for the run; the ledger's own damage marker brings it back after a
    // restart until the parent's recovery mends the ledger.
    void damagedWalletIsFlaggedUntilTheLocalRecovery_data()
    {
        QTest::addColumn<bool>("recovered");
        QTest::newRow("not recovered") << false;
        QTest::newRow("recovered") << true;
    }

    void damagedWalletIsFlaggedUntilTheLocalRecovery()
    {
        QFETCH(bool, recovered);
        {
            // The check runs before the recovery and this session ends with the block, so the
            // restarted one can learn of the damage only from what was stored.
            ChildSession session(false);
            alterLedger(session, profileID(2));
            session.checkWallet(profileID(2));
            QCOMPARE(session.damagedWallets(), QSet<QUuid>{profileID(2)});
            if (recovered)
                session.catalog()->recoverLocalWallet(profileID(2));
        }
        ChildSession restarted(false);
        QVERIFY(restarted.damagedWallets().isEmpty());
        restarted.checkWallet(profileID(2));
        QCOMPARE(restarted.damagedWallets().contains(profileID(2)), !recovered);
        QCOMPARE(restarted.error(), std::nullopt);
    }

    void repairRestoresADamagedLedgerAndClearsTheMark()
    {
        ChildSession session(false);
        alterLedger(session, profileID(2));
        session.checkWallet(profileID(2));
        QCOMPARE(session.damagedWallets(), QSet<QUuid>{profileID(2)});

        session.repairWallet(profileID(2));
        QVERIFY(session.damagedWallets().isEmpty());
        // The altered row is repaired from its own signed content: 3 tickets again, not 9.
        const RewardReport report = session.catalog()->store(profileID(2))->rewardReport();
        const auto repaired = std::find_if(report.events.begin(), report.events.end(),
                                           [](const WalletEvent &event) { return event.id == QStringLiteral("a"); });
        // Stops the test before the iterator is used if the repair dropped the row.
        QVERIFY(repaired != report.events.end());
        QCOMPARE(repaired->stars, 3);
        QVERIFY(session.catalog()->store(profileID(2))->isLocalWalletIntact());
    }

    void repairOfAFamilyWalletIsRefusedAndKeepsTheMark()
    {
        ChildSession session(false);
        // The mark is set by hand, because checkWallet does not mark a family wallet. The refused
        // repair must leave it standing.
        session.addDamagedWallet(profileID(3));
        QCOMPARE(kivora::test::pairingFailureOf([&] { session.repairWallet(profileID(3)); }),
                 QStringLiteral("只能恢复这台电脑上的独立孩子账本。"));
        QCOMPARE(session.damagedWallets(), QSet<QUuid>{profileID(3)});
    }

    // The check applies to wallets kept on this computer. For a family wallet it reports the wrong
    // choice as an error and says nothing about damage.
    void walletCheckOfAFamilyWalletOnlySetsTheError()
    {
        ChildSession session(false);
        makeRulesCurrent(session, profileID(3), 1);
        session.checkWallet(profileID(3));
        QVERIFY(session.damagedWallets().isEmpty());
        QCOMPARE(session.error(), QStringLiteral("请选择本机档案。"));
    }

    // The automatic sign-out on the system events: only a child with PIN leaves.
    void signOutIfPINProtected_data()
    {
        QTest::addColumn<int>("child");
        QTest::addColumn<bool>("signedOut");
        QTest::newRow("child with PIN") << 1 << true;
        QTest::newRow("child without PIN") << 2 << false;
    }

    void signOutIfPINProtected()
    {
        QFETCH(int, child);
        QFETCH(bool, signedOut);
        ChildSession session(false);
        const QString pin = child == 1 ? QStringLiteral("2468") : QString();
        QCOMPARE(signInFailure(session, profileID(child), pin), QString());
        // The spy starts after the sign-in, which closes tabs itself and would add to the count.
        QSignalSpy tabs(&session, &ChildSession::libraryTabsShouldClose);

        session.signOutIfPINProtected(QStringLiteral("显示器休眠"));
        QCOMPARE(session.selected().has_value(), !signedOut);
        QCOMPARE(session.loggedInProfile().has_value(), !signedOut);
        QCOMPARE(tabs.count(), signedOut ? 1 : 0);
        const QList<QJsonObject> lines = journalLines();
        // The sign-in accounts for one line. A sign-out adds a second, which carries the system
        // event as its detail.
        QCOMPARE(lines.size(), signedOut ? 2 : 1);
        if (signedOut) {
            QCOMPARE(lines.at(1).value("action").toString(), QStringLiteral("孩子退出"));
            QCOMPARE(lines.at(1).value("detail").toString(), QStringLiteral("显示器休眠"));
        }
    }

    void signOutIfPINProtectedWithoutSelectionDoesNothing()
    {
        ChildSession session(false);
        session.signOutIfPINProtected(QStringLiteral("系统用户切换"));
        // A selection no published profile carries is left alone as well.
        session.setSelected(profileID(9));
        // Made after setSelected, so that only a change caused by the next call would be counted.
        QSignalSpy selection(&session, &ChildSession::selectedChanged);
        session.signOutIfPINProtected(QStringLiteral("系统用户切换"));
        QCOMPARE(session.selected(), profileID(9));
        QCOMPARE(selection.count(), 0);
        QCOMPARE(journalLines().size(), 0);
    }

    // Each independent profile is sampled on its own: a failure names its child and the
    // next one is still sampled; the last failure's text stays.
    void clockCheckGoesOnAfterAFailure_data()
    {
        QTest::addColumn<bool>("secondFails");
        QTest::addColumn<QString>("named");
        QTest::newRow("first fails") << false << QStringLiteral("小明");
        QTest::newRow("both fail") << true << QStringLiteral("小红");
    }

    void clockCheckGoesOnAfterAFailure()
    {
        QFETCH(bool, secondFails);
        QFETCH(QString, named);
        // The databases are blocked before the session exists, so none of them can be open
        // already.
        blockDatabase(1);
        if (secondFails)
            blockDatabase(2);
        ChildSession session(false);
        session.checkDeviceClocks();
        // Profile 1 is sampled before profile 2, so when both fail the text names the second
        // child. The text must also be longer than the prefix, which shows that a cause follows
        // it.
        const QString prefix = QStringLiteral("无法检查「%1」的设备时间：").arg(named);
        QVERIFY2(session.errorText().startsWith(prefix) && session.errorText().size() > prefix.size(),
                 qPrintable(session.errorText()));
        if (!secondFails)
            QVERIFY(hasClockSample(session, profileID(2)));
    }

    void clockCheckSamplesOnlyIndependentAvailableProfiles()
    {
        // Replaces the four profiles from init, so no independent profile is left to sample. That
        // neither database file appears shows that the check did not open one for these two.
        ProfileFolder::writeProfilesTo(AppPaths::dataRoot(), {linkedProfile(3), unavailableProfile(4)});
        ChildSession session(false);
        session.checkDeviceClocks();
        QCOMPARE(session.error(), std::nullopt);
        QVERIFY(!QFile::exists(databaseOf(3)));
        QVERIFY(!QFile::exists(databaseOf(4)));
    }

    // A new household link: chats and board hosts go first, a family child is signed out,
    // the household's bookkeeping is forgotten and its profiles become unavailable.
    void householdLinkResetEndsTheFamilysSessions_data()
    {
        QTest::addColumn<int>("child");
        QTest::addColumn<bool>("signedOut");
        QTest::newRow("family child") << 3 << true;
        QTest::newRow("standalone child") << 2 << false;
    }

    void householdLinkResetEndsTheFamilysSessions()
    {
        QFETCH(int, child);
        QFETCH(bool, signedOut);
        ChildSession session(false);
        // Done for both rows, although only the family child needs it to sign in.
        makeRulesCurrent(session, profileID(3), 1);
        QCOMPARE(signInFailure(session, profileID(child), QString()), QString());
        // Both lists get an entry first, so that finding them empty afterwards means the reset
        // cleared them.
        session.setPending({MacAssignment{}});
        session.setReported({{profileID(3), QByteArray(32, 'x')}});
        QStringList order;
        // Connected after the sign-in, so the order holds the signals of the reset alone.
        connect(&session, &ChildSession::householdLinkWillReset, this, [&] { order << "hosts"; });
        connect(&session, &ChildSession::selectedChanged, this, [&] { order << "sign-out"; });
        connect(&session, &ChildSession::profilesChanged, this, [&] { order << "profiles"; });

        session.resetHouseholdLink();
        QCOMPARE(order, signedOut ? QStringList({"hosts", "sign-out", "profiles"}) : QStringList({"hosts", "profiles"}));
        QCOMPARE(session.selected().has_value(), !signedOut);
        QVERIFY(session.pending().isEmpty());
        QVERIFY(session.reported().isEmpty());
        QCOMPARE(session.profiles().at(2).available, false);
        // The session's list and the catalog must agree. The independent profile 2 stays available
        // in both rows.
        QCOMPARE(session.catalog()->profiles().at(2).available, false);
        QCOMPARE(session.profiles().at(1).available, true);
        if (signedOut)
            QCOMPARE(journalLines().constLast().value("detail").toString(), QStringLiteral("家庭账户已变化"));
        // The current rules written above no longer help: once the link is reset, the family child
        // cannot sign in again.
        QCOMPARE(signInFailure(session, profileID(3), QString()), cannotSignIn);
    }

    void householdLinkResetKeepsTheListWhenTheFileCannotBeWritten()
    {
        ChildSession session(false);
        const QByteArray profiles = AtomicFile::read(dataFile("profiles.json"));
        QSignalSpy published(&session, &ChildSession::profilesChanged);
        {
            // The limit is too small for the profile list, so saving it fails. It holds only
            // within the block, and the checks below run without it.
            const test::FileSizeLimit limit(16);
            session.resetHouseholdLink();
        }
        QVERIFY(session.error().has_value());
        // The new list is published only once it is saved. After a failed write the session still
        // shows profile 3 as available, and the file keeps its old bytes.
        QCOMPARE(published.count(), 0);
        QCOMPARE(session.profiles().at(2).available, true);
        QCOMPARE(AtomicFile::read(dataFile("profiles.json")), profiles);
    }

    // Selecting a child is not signing in, so there is no sign-out to record in the journal.
    void signOutWithNobodySignedInOnlyClearsTheSelection()
    {
        ChildSession session(false);
        session.setSelected(profileID(2));
        session.signOut(QStringLiteral("切换孩子"));
        QCOMPARE(session.selected(), std::nullopt);
        QCOMPARE(journalLines().size(), 0);
    }

    // Testing mode works in a folder of its own with a single child, who is selected but not
    // signed in. It must leave the journal and the stored keychain accounts untouched.
    void testingModeSelectsItsOwnChild()
    {
        ChildSession session(true);
        QVERIFY(session.catalog());
        QVERIFY(session.catalog()->folder() != AppPaths::dataRoot());
        QCOMPARE(session.profiles().size(), 1);
        QCOMPARE(session.profiles().at(0).name, QStringLiteral("测试孩子"));
        QCOMPARE(session.selected(), session.profiles().at(0).id);
        QCOMPARE(session.loggedInProfile(), std::nullopt);
        QCOMPARE(journalLines().size(), 0);
        QVERIFY(m_keychain->accounts(QStringLiteral("com.veltrin.kivora.device")).accounts.isEmpty());
        // The test clears this folder itself, as clearDataRoot is concerned with the data root.
        QDir(session.catalog()->folder()).removeRecursively();
    }

    void startWithoutLedgerKeyHasNoStore()
    {
        // The first read is the parent PIN's, whose failure changes nothing; the second is
        // the ledger key's, after which the keychain declines to get ready.
        m_keychain->failNext(MemoryKeychainBackend::Operation::load, -25308);
        m_keychain->failNext(MemoryKeychainBackend::Operation::load, -25308);
        m_keychain->failNext(MemoryKeychainBackend::Operation::makeReady, -25308);
        ChildSession session(false);
        QCOMPARE(session.catalog(), nullptr);
        QVERIFY(session.error().has_value());
        QVERIFY(session.profiles().isEmpty());
        // Without a catalog a sign-in still answers with the usual refusal.
        QCOMPARE(signInFailure(session, profileID(2), QString()), cannotSignIn);
    }

    void startWithoutDataFolderHasNoStore()
    {
        // The folder has to go first, since a file cannot be created under a name that a folder
        // holds.
        QDir(AppPaths::dataRoot()).removeRecursively();
        QFile blocker(AppPaths::dataRoot());
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        ChildSession session(false);
        QCOMPARE(session.catalog(), nullptr);
        QVERIFY(!session.errorText().isEmpty());
        QCOMPARE(signInFailure(session, profileID(2), QString()), cannotSignIn);
        QFile::remove(AppPaths::dataRoot());
    }

    // A start that opened no store says which step failed; "重试" runs it again, and once
    // the cause is gone the store opens and the profiles are published.
    void restartRecoversFromAFailedStart_data()
    {
        QTest::addColumn<bool>("keychainFails");
        QTest::addColumn<int>("problem");
        QTest::addColumn<QString>("sentence");
        // The enum value travels through the data table as an int and is compared as one.
        QTest::newRow("keyring without default collection")
            << true << int(ChildSession::StartProblem::keychain) << QStringLiteral("无法读取设备钥匙串（-25307）。");
        QTest::newRow("damaged profiles.json")
            << false << int(ChildSession::StartProblem::profileStore) << QStringLiteral("无法打开孩子档案。");
    }

    void restartRecoversFromAFailedStart()
    {
        QFETCH(bool, keychainFails);
        QFETCH(int, problem);
        QFETCH(QString, sentence);
        const QString profilesFile = dataFile(QStringLiteral("profiles.json"));
        const QByteArray profiles = AtomicFile::read(profilesFile);
        // Half of the JSON text lacks its closing brackets, so it cannot be parsed.
        const QByteArray damaged = profiles.left(profiles.size() / 2);
        // Each start reads the parent PIN (its failure changes nothing), then the ledger key,
        // and asks the keychain to get ready, which the person declines.
        const auto keychainUnready = [this] {
            using Operation = MemoryKeychainBackend::Operation;
            // A queued failure is used up by one call, so the three must be queued again for each
            // start that is meant to fail.
            for (const Operation operation : {Operation::load, Operation::load, Operation::makeReady})
                m_keychain->failNext(operation, KeychainStatus::noDefaultKeychain);
        };
        if (keychainFails)
            keychainUnready();
        else
            AtomicFile::write(profilesFile, damaged);
        ChildSession session(false);
        QCOMPARE(int(session.startProblem()), problem);
        QCOMPARE(session.errorText(), sentence);
        QCOMPARE(session.catalog(), nullptr);

        QSignalSpy problems(&session, &ChildSession::startProblemChanged);
        QSignalSpy published(&session, &ChildSession::profilesChanged);
        QSignalSpy errors(&session, &ChildSession::errorChanged);
        if (keychainFails)
            keychainUnready();
        session.restart(); // the cause is still there
        QCOMPARE(int(session.startProblem()), problem);
        QCOMPARE(session.errorText(), sentence);
        // The same problem and the same sentence as before are no change, so a repeated failure
        // sends none of the three signals.
        QCOMPARE(problems.count() + published.count() + errors.count(), 0);
        // A failed start must not write over the profile file, even a damaged one, or the profiles
        // in it could no longer be recovered.
        QCOMPARE(AtomicFile::read(profilesFile), keychainFails ? profiles : damaged);

        // Mends the damaged file. In the keychain case the file already holds these bytes, and the
        // cause is gone because the queued failures are used up.
        AtomicFile::write(profilesFile, profiles);
        session.restart();
        QVERIFY(session.catalog());
        QCOMPARE(session.startProblem(), ChildSession::StartProblem::none);
        QCOMPARE(session.error(), std::nullopt);
        QCOMPARE(session.profiles().size(), 4);
        // The two restarts together send each signal once, all from the one that succeeded.
        QCOMPARE(problems.count(), 1);
        QCOMPARE(published.count(), 1);
        QCOMPARE(errors.count(), 1);
    }

private:
    // Empty until initTestCase fills it.
    std::optional<PINVerifier> m_verifier;
    // Shared with Keychain, so a test can still queue failures or look at the accounts after the
    // backend has been installed.
    std::shared_ptr<MemoryKeychainBackend> m_keychain;
};

// The class is declared in a source file and uses Q_OBJECT, so the moc output has to be included
// below it.
KIVORA_REGISTER_TEST(ChildSessionTest)
#include "ChildSessionTest.moc"
