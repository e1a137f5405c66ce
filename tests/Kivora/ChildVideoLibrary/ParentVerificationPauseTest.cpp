// A parent verification raised over the learning window while its videos page plays a
// video: the real window, its videos page's tabs and a real reward player over the child's
// real training database, on a clock that moves only when told.
#include "Kivora/ChildVideoLibrary/VideosPageTabs.h"
#include "Kivora/ChildVideoLibrary/RewardSelectionValue.h"
#include "KivoraCore/Foundation/Date.h"
#include "KivoraCore/ParentAccess/PINChallenge.h"
#include "KivoraCore/Wallet/WalletTotals.h"
#include "KivoraPlatform/Clock/Clock.h"
#include "tests/Kivora/ChildVideoLibrary/LibraryPageFixture.h"
#include "tests/support/TestPINChallengeWindows.h"
#include "tests/support/TestRegistry.h"

#include <QDateTime>
#include <QScopeGuard>
#include <QTest>

using namespace kivora;
using namespace kivora::test;

class ParentVerificationPauseTest : public QObject {
    Q_OBJECT

    /// Seconds of the day's watching in the child's signed ledger.
    static qint64 watchedToday(LibraryPageFixture &fixture)
    {
        TrainingStore &store = fixture.window.store();
        return WalletTotals(store.rewardReport().events, store.appliedRules().familyDay(Date::now())).watched;
    }

private slots:
    // The PIN sheet covers the movie: viewing rests with its tab kept and the sentence
    // shown, and the time the parent takes is not charged.
    void aVerificationPausesTheVideoAndChargesNothing()
    {
        ManualClock clock(double(QDateTime::currentSecsSinceEpoch()), 1000, 1000);
        ScopedClock scope(clock);
        LibraryPageFixture fixture;
        fixture.bankMinutes(5);
        const LibraryVideo video = ownVaultVideo(QStringLiteral("小猫钓鱼"));
        fixture.add({video});
        VideosPageTabs tabs(*fixture.player, MacVideoLibrary::shared());
        tabs.setViewState(&fixture.window.state);
        tabs.open(selectionValue(RewardSelection::library(video)));
        RewardPlayer &player = *fixture.player;
        QTRY_VERIFY(player.isReady());
        QVERIFY(!player.resting());
        clock.advance(6);
        player.tick(true);
        QCOMPARE(watchedToday(fixture), 6);

        TestPINChallengeWindows::installShared();
        const auto endRequest = qScopeGuard([] { PINChallenge::shared().finish(false); });
        PINChallenge::shared().present(QStringLiteral("家长管理"), QString(), nullptr, TestPINChallengeWindows::anyPIN(),
                                       [](bool) {});
        QVERIFY(player.resting());
        QCOMPARE(player.message(), TrainingViewState::parentVerificationPauseText);
        QCOMPARE(player.tab(), RewardPlayer::Tab::video);
        QVERIFY(player.isShowing(RewardSelection::library(video)));

        clock.advance(13);
        player.tick(true);
        QCOMPARE(watchedToday(fixture), 6);
    }
};

KIVORA_REGISTER_TEST(ParentVerificationPauseTest)
#include "ParentVerificationPauseTest.moc"
