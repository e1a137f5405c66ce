/*
 * Checks when a damaged wallet brings up the recovery banner and the full notice. Each test opens
 * a page in the fixture window, marks a child's wallet as damaged in the session, and reads the
 * recovery state, which has to follow without another call on it. The damage counts only for the
 * window's own child, and the page decides about the notice but not about the banner.
 */
#include "Kivora/Learning/WalletRecoveryState.h"
#include "KivoraPlatform/Paths/AppPaths.h"
#include "tests/Kivora/Learning/RewardWindowFixture.h"
#include "tests/support/TestRegistry.h"

#include <QSignalSpy>
#include <QTest>

using namespace kivora;
using namespace kivora::test;

class WalletRecoveryStateTest : public QObject {
    Q_OBJECT

private slots:
    // Runs once before the first test, so the paths are configured before any window fixture is
    // built.
    void initTestCase() { AppPaths::configure(true); }

    // A child kept only on this computer: the banner on every page, the full notice on
    // the rewards and videos pages only; both leave once the ledger is restored.
    void damagedLocalWalletShowsBannerAndNotice_data()
    {
        QTest::addColumn<Trainer::Page>("page");
        QTest::addColumn<bool>("notice");
        QTest::newRow("rewards") << Trainer::Page::rewards << true;
        QTest::newRow("videos") << Trainer::Page::videos << true;
        QTest::newRow("typing") << Trainer::Page::typing << false;
        QTest::newRow("today") << Trainer::Page::today << false;
    }
    void damagedLocalWalletShowsBannerAndNotice()
    {
        QFETCH(Trainer::Page, page);
        QFETCH(bool, notice);
        RewardWindowFixture window;
        // Declared after the fixture, so it is destroyed first, while the session and view state
        // it was given still exist.
        WalletRecoveryState recovery(window.session(), nullptr);
        recovery.setViewState(&window.state);
        window.state.openPage(page);
        QVERIFY(!recovery.bannerShown());

        // The spy starts after the page was opened, so it counts only signals that follow the
        // damage.
        QSignalSpy changed(&recovery, &WalletRecoveryState::changed);
        window.session().addDamagedWallet(window.child());
        QVERIFY(!changed.isEmpty());
        QVERIFY(recovery.bannerShown());
        QCOMPARE(recovery.noticeShown(), notice);

        window.session().removeDamagedWallet(window.child());
        QVERIFY(!recovery.bannerShown());
        QVERIFY(!recovery.noticeShown());
    }

    void anotherChildsDamageShowsNothing()
    {
        RewardWindowFixture window;
        WalletRecoveryState recovery(window.session(), nullptr);
        recovery.setViewState(&window.state);
        window.state.openPage(Trainer::Page::rewards);
        // A fresh random id cannot be the window's child.
        window.session().addDamagedWallet(QUuid::createUuid());
        QVERIFY(!recovery.bannerShown());
        QVERIFY(!recovery.noticeShown());
    }
};

KIVORA_REGISTER_TEST(WalletRecoveryStateTest)

#include "WalletRecoveryStateTest.moc"
