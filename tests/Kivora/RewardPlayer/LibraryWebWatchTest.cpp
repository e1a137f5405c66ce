// What a library web video's page plays is watched time: the real web player of the tab
// hears its page's watch reports, so a free video spends the family's free-video time and
// every web library video leaves its line in the journal.
#include "Kivora/RewardPlayer/LibraryWebMedia.h"
#include "Kivora/WebVideo/VideoWebPlayer.h"
#include "KivoraCore/WebVideo/ScriptRelay.h"
#include "tests/Kivora/RewardPlayer/RewardViewingBench.h"
#include "tests/support/StandardMetaTypes.h"
#include "tests/support/TestRegistry.h"

#include <QJsonObject>
#include <QTest>

using namespace kivora;

namespace {

/// A report of the watch probe's script from the page's main frame: a video plays.
RelayedMessage playingReport(const QString &title)
{
    RelayedMessage message;
    message.handler = QStringLiteral("watchHistory");
    message.world = ScriptWorld::watchHistory;
    message.frame = QStringLiteral("F");
    message.mainFrame = true;
    message.body = QJsonObject{{QStringLiteral("frame"), QStringLiteral("F")},
                               {QStringLiteral("id"), QStringLiteral("https://video.example/forest|clip.webm|") + title},
                               {QStringLiteral("title"), title},
                               {QStringLiteral("area"), 76800}};
    return message;
}

} // namespace

class LibraryWebWatchTest : public QObject {
    Q_OBJECT

private slots:
    void aPlayingPageIsWatchedTime_data()
    {
        QTest::addColumn<bool>("free");
        QTest::newRow("a family-shared video, on the free-video budget") << true;
        QTest::newRow("the parent's own web address, on reward time") << false;
    }

    void aPlayingPageIsWatchedTime()
    {
        QFETCH(bool, free);
        test::RewardViewingBench bench(free ? 0 : 3600);
        const QUuid family = QUuid::createUuid();
        bench.child.family = family;
        LibraryVideo video = LibraryVideo::make(QUuid::createUuid(), QStringLiteral("森林探险"), {},
                                                LibraryWebPage::make(QUrl(QStringLiteral("https://video.example/forest"))),
                                                300, true);
        if (free)
            video.sharedFamily = family;
        bench.library.content->list = {video};
        bench.library.cacheOpen = true;
        RewardRules rules = bench.rules;
        rules.freeVideoLimitMinutes = 30;
        bench.storeRules(rules);

        LibraryWebMedia *made = nullptr;
        bench.makeMedia = [&](const RewardSelection &selection) -> std::unique_ptr<ViewingMedia> {
            auto media = std::make_unique<LibraryWebMedia>(bench.library.content, *selection.video(), bench.child.id,
                                                           0, false);
            made = media.get();
            return media;
        };
        bench.watch(RewardSelection::library(video));
        QVERIFY2(!bench.player->resting(), qPrintable(bench.player->message()));
        QVERIFY(made);
        QCOMPARE(bench.player->selection()->isFreeVideo(), free);

        // The page's view as the web engine's item tells the player about it.
        QObject view;
        made->player().attachView(&view);
        bench.watchFor(0);
        for (int step = 0; step < 40; ++step) {   // 8 s of a playing video, reported as the script does
            made->player().receive(playingReport(QStringLiteral("小狐狸")), &view);
            bench.watchFor(0.2);
        }
        if (free)
            QVERIFY2(qAbs(bench.player->freeWatchedSeconds().value_or(0) - 8) <= 1,
                     qPrintable(QString::number(bench.player->freeWatchedSeconds().value_or(-1))));
        bench.player->stopViewing();
        bench.player->closeLibraryTabs();

        const QList<ActivityRecord> records = bench.journal.videoRecords(bench.child.id).result();
        QCOMPARE(records.size(), 1);
        QVERIFY(records.first().video().has_value());
        QCOMPARE(records.first().video()->title, QStringLiteral("森林探险"));
        QCOMPARE(records.first().video()->source, free ? VideoWatch::Source::free : VideoWatch::Source::reward);
        QVERIFY(qAbs(records.first().video()->seconds - 8) <= 1);
        if (free)
            QVERIFY(bench.ledger.count(QStringLiteral("SELECT SUM(milliseconds) FROM freeVideoPlayback")) >= 7000);
    }
};

KIVORA_REGISTER_TEST(LibraryWebWatchTest)
#include "LibraryWebWatchTest.moc"
