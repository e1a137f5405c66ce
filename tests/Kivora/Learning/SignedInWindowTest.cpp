#include "Kivora/Learning/TrainingViewState.h"
#include "KivoraCore/Activity/MacActivityLog.h"
#include "KivoraCore/Diagnostics/DeviceHealth.h"
#include "KivoraCore/ParentAccess/PINChallenge.h"
#include "KivoraCore/Profiles/ChildProfiles.h"
#include "KivoraCore/Session/ChildSession.h"
#include "KivoraCore/Wallet/WalletLedger.h"
#include "KivoraPlatform/Clock/Clock.h"
#include "KivoraPlatform/Defaults/UserDefaults.h"
#include "KivoraPlatform/Keychain/Keychain.h"
#include "KivoraPlatform/Keychain/MemoryKeychainBackend.h"
#include "KivoraPlatform/Paths/AppPaths.h"
#include "tests/KivoraCore/Profiles/ProfileTestSupport.h"
#include "tests/support/TestRegistry.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTest>

using namespace kivora;
using namespace kivora::testing;

// Its own executable: the program's journal stays in the data folder where it was first
// opened, and the sign-in writes to it.
/// The learning window of a child signed in for real, whose ledger is signed with the
/// device key.
class SignedInWindowTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { AppPaths::configure(true); }

    void init()
    {
        Keychain::setSharedBackendForTesting(std::make_shared<MemoryKeychainBackend>());
        QVERIFY(QDir().mkpath(AppPaths::dataRoot()));
        m_session = std::make_unique<ChildSession>(false);
        QVERIFY(m_session->catalog());
        m_child = m_session->catalog()->create(QStringLiteral("小红")).id;
        m_session->reloadProfiles();
        // The child home builds the window as soon as it hears of the signed-in child.
        connect(m_session.get(), &ChildSession::loggedInProfileChanged, this, [this] {
            m_state = std::make_unique<TrainingViewState>(*m_session, nullptr);
            m_state->setProfileID(m_session->loggedInProfile()->id.toString());
            m_state->shown();
        });
        QCOMPARE(failureOf(m_session->signIn(m_child, QString(), QStringLiteral("点选免 PIN 档案"))), QString());
        QVERIFY(m_state);
    }

    void cleanup()
    {
        m_state.reset();
        // The profiles go; the program's journal, open since an earlier test, stays.
        QDir(m_session->catalog()->folder()).removeRecursively();
        m_session.reset();
        Keychain::setSharedBackendForTesting(nullptr);
    }

    void windowMadeOnTheSignInTakesKeys()
    {
        Trainer &model = *m_state->model();
        QVERIFY(model.isActive());
        model.openCourse(false);
        model.handleKey(model.expectedKey(), false);
        QCOMPARE(model.index(), 1);
    }

    void ledgerAlteredDuringTheSessionMarksTheWallet()
    {
        Trainer &model = *m_state->model();
        model.refreshRewards();
        QCOMPARE(model.overviewError(), std::nullopt);
        model.store()->queue().write([](Database &database) {
            WalletLedger::append(ledgerEvent("a", WalletEvent::Kind::typing, 3, noonOfMarch(10), "2024-03-10"),
                                 database);
            database.execute("UPDATE rewardEvent SET data=replace(data,'3','9') WHERE id='a'");
        });
        model.refreshRewards();
        QVERIFY(model.overviewError().has_value());
        QCOMPARE(m_session->damagedWallets(), QSet<QUuid>{m_child});
    }

private:
    std::unique_ptr<ChildSession> m_session;
    std::unique_ptr<TrainingViewState> m_state;
    QUuid m_child;
};

KIVORA_REGISTER_TEST(SignedInWindowTest)
#include "SignedInWindowTest.moc"
