/*
 * Exercises WebsitePlayback, which answers JSON messages from video pages, against an SQLite
 * training store in a temporary folder. A bind message asks for a position to resume; a position
 * message reports seconds, duration and video area and is answered with true or false, while an
 * empty optional means the message was refused. Accepted reports stay pending until a checkpoint,
 * a change of page or savePending() writes them. Tests that need a saved position seed the store
 * before they open a playback, because opening reads it, and then query the store to tell a
 * recorded position from a saved one. Time comes from a manual clock that moves when a test
 * advances it.
 */
#include "KivoraCore/Database/Database.h"
#include "KivoraCore/Training/TrainingStore.h"
#include "KivoraCore/Wallet/VideoEntry.h"
#include "KivoraCore/WebVideo/WebsitePlayback.h"
#include "KivoraPlatform/Clock/Clock.h"
#include "tests/support/TestRegistry.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>

using namespace kivora;

namespace {

const QUrl positionPage(QStringLiteral("https://www.bilibili.com/video/BV1"));
const QUrl positionOtherPage(QStringLiteral("https://www.bilibili.com/video/BV2"));

VideoEntry positionSite()
{
    // One entry serves the whole run because its id is part of the storage key: store(), stored()
    // and the playback must agree on it, or a seeded position would not be found.
    static const VideoEntry site = VideoEntry::create(QStringLiteral("哔哩哔哩"), QStringLiteral("https://www.bilibili.com/"),
                                                      {QStringLiteral("bilibili.com")}, QString());
    return site;
}

// Passing QJsonValue::Undefined leaves the top member out altogether, which stands for a frame
// that cannot read the address of its top page.
QJsonObject bindMessage(const QString &frame = QStringLiteral("F1"), const QJsonValue &top = positionPage.toString())
{
    QJsonObject body{{QStringLiteral("bind"), true}, {QStringLiteral("frame"), frame}};
    if (!top.isUndefined())
        body.insert(QStringLiteral("top"), top);
    return body;
}

// The same address goes into top and page; a test that needs them to differ, as for a stale frame,
// overwrites one of them afterwards. Since checkpoint defaults to false, a plain report is
// recorded but not yet expected in the store.
QJsonObject positionMessage(double seconds, double duration, const QUrl &page = positionPage, bool checkpoint = false,
                            const QString &frame = QStringLiteral("F1"), double area = 100)
{
    return {{QStringLiteral("frame"), frame},  {QStringLiteral("top"), page.toString()},
            {QStringLiteral("page"), page.toString()}, {QStringLiteral("seconds"), seconds},
            {QStringLiteral("duration"), duration}, {QStringLiteral("area"), area},
            {QStringLiteral("ended"), false},    {QStringLiteral("checkpoint"), checkpoint}};
}

} // namespace

// The saved positions of an allowed web site's pages: what a bind offers, which reports
// are recorded and when they reach the child's training database.
class WebsitePlaybackTest : public QObject {
    Q_OBJECT

    QTemporaryDir m_folder;
    std::shared_ptr<TrainingStore> m_store;
    // init() does not set the time back, so a test may rely on the steps it advances but not on an
    // absolute reading.
    ManualClock m_clock;

    // Looks into the store without going through the playback under test, so a position that is
    // still pending shows up as an empty result.
    std::optional<WebsiteVideoPosition> stored(const QUrl &page) const
    {
        return WebsitePlayback::savedPosition(positionSite(), page, *m_store);
    }
    // Call this before opened(): the playback loads the saved position for its start page while it
    // is constructed.
    void store(const WebsiteVideoPosition &position, const QUrl &page)
    {
        m_store->write([&](Database &database) {
            WebsiteVideoPosition::write(position, WebsiteVideoPosition::storageKey(positionSite().id, page), database);
        });
    }
    std::unique_ptr<WebsitePlayback> opened(const std::optional<QUrl> &start = positionPage)
    {
        auto playback = std::make_unique<WebsitePlayback>(positionSite(), m_store, start);
        // An inactive playback refuses even a well-formed bind, so the flag has to be set before
        // the first message.
        playback->active = true;
        return playback;
    }

private slots:
    void init()
    {
        QVERIFY(m_folder.isValid());
        m_store = std::make_shared<TrainingStore>(m_folder.filePath(QStringLiteral("training.sqlite")), std::nullopt,
                                                  false, std::nullopt);
        Clock::setCurrent(&m_clock);
    }
    void cleanup()
    {
        // The clock was installed by address, so it is withdrawn while m_clock still exists.
        Clock::setCurrent(nullptr);
        m_store.reset();
        // The folder lives as long as the test object, and cleanup() runs after each function and
        // data row. Without the removal the next row would find the positions of this one.
        QFile::remove(m_folder.filePath(QStringLiteral("training.sqlite")));
    }

    void storesUnderTheEntryAndPage()
    {
        store({12.5, 60, false}, positionPage);
        // The key is spelled out by hand instead of calling storageKey(), so a change of the
        // format, such as the upper-case id without braces, fails here and does not silently
        // orphan positions already saved.
        const QString key = QStringLiteral("websitePosition/") + positionSite().id.toString(QUuid::WithoutBraces).toUpper()
                          + QStringLiteral("/https://www.bilibili.com/video/BV1");
        const QByteArray data = m_store->read([&](Database &database) {
            return database.fetchOne(QStringLiteral("SELECT data FROM rewardState WHERE key=?"), {key})->value(0).toBlob();
        });
        // Comparing parsed objects keeps the order of the JSON members out of the test, while an
        // extra or missing member still fails it.
        QCOMPARE(QJsonDocument::fromJson(data).object(),
                 (QJsonObject{{QStringLiteral("seconds"), 12.5}, {QStringLiteral("duration"), 60}, {QStringLiteral("finished"), false}}));
    }

    // A position is worth offering strictly between the two ends: 30 of 120 is offered, 0 and 120
    // of 120 are not, and neither is 30 of 120 once the video is marked finished.
    void bindOffersOnlyAResumablePosition_data()
    {
        QTest::addColumn<double>("seconds");
        QTest::addColumn<double>("duration");
        QTest::addColumn<bool>("finished");
        QTest::addColumn<bool>("offered");
        QTest::newRow("inside") << 30.0 << 120.0 << false << true;
        QTest::newRow("start") << 0.0 << 120.0 << false << false;
        QTest::newRow("end") << 120.0 << 120.0 << false << false;
        QTest::newRow("finished") << 30.0 << 120.0 << true << false;
    }
    void bindOffersOnlyAResumablePosition()
    {
        QFETCH(double, seconds);
        QFETCH(double, duration);
        QFETCH(bool, finished);
        QFETCH(bool, offered);
        store({seconds, duration, finished}, positionPage);
        auto playback = opened();
        const QJsonObject reply = playback->handleMessage(bindMessage(), positionPage, true)->toObject();
        QCOMPARE(reply.value(QStringLiteral("page")).toString(), positionPage.toString());
        // A position that is not offered has no seconds member at all; the reply still names the
        // page.
        QCOMPARE(reply.contains(QStringLiteral("seconds")), offered);
        if (offered) {
            QCOMPARE(reply.value(QStringLiteral("seconds")).toDouble(), seconds);
            QCOMPARE(reply.value(QStringLiteral("duration")).toDouble(), duration);
        }
    }

    // The position is saved under the /en/ address, but the site loads /zh-Hans/ instead. The bind
    // from the loaded address must still get the 30 seconds, although nothing is stored under that
    // address itself.
    void theLocalizedStartPageIsOfferedToo()
    {
        const QUrl start(QStringLiteral("https://www.bilibili.com/en/video/BV1"));
        const QUrl loaded(QStringLiteral("https://www.bilibili.com/zh-Hans/video/BV1"));
        store({30, 120, false}, start);
        auto playback = opened(start);
        const QJsonObject reply = playback->handleMessage(bindMessage(QStringLiteral("F"), loaded.toString()), loaded, true)->toObject();
        QCOMPARE(reply.value(QStringLiteral("seconds")).toDouble(), 30.0);
    }

    // Each refusal is an empty optional, which differs from an answer holding the value false. In
    // order: playback inactive, view without a page, page outside the entry's domain, bind without
    // frame and top, a bare string in place of an object, and a top that disagrees with the page
    // of the view.
    void refusesMessagesItCannotTrust()
    {
        auto playback = opened();
        playback->active = false;
        QVERIFY(!playback->handleMessage(bindMessage(), positionPage, true));
        playback->active = true;
        QVERIFY(!playback->handleMessage(bindMessage(), std::nullopt, true));
        QVERIFY(!playback->handleMessage(bindMessage(), QUrl(QStringLiteral("https://example.com/video/1")), true));
        QVERIFY(!playback->handleMessage(QJsonObject{{QStringLiteral("bind"), true}}, positionPage, true));
        QVERIFY(!playback->handleMessage(QJsonValue(QStringLiteral("bind")), positionPage, true));
        QVERIFY(!playback->handleMessage(bindMessage(QStringLiteral("F"), positionOtherPage.toString()), positionPage, true));
        // Without a readable top page only a sub-frame may speak.
        QVERIFY(!playback->handleMessage(bindMessage(QStringLiteral("F"), QJsonValue::Undefined), positionPage, true));
        QVERIFY(playback->handleMessage(bindMessage(QStringLiteral("F"), QJsonValue::Undefined), positionPage, false));
    }

    void recordsAndSavesAtCheckpoints()
    {
        auto playback = opened();
        QCOMPARE(*playback->handleMessage(positionMessage(10, 100), positionPage, true), QJsonValue(true));
        QVERIFY(!stored(positionPage));
        // The reported 130 seconds lie beyond the duration of 120, so the position is cut to 120
        // before it is saved. Reaching the end this way does not set finished, because the message
        // says ended is false.
        QCOMPARE(*playback->handleMessage(positionMessage(130, 120, positionPage, true), positionPage, true), QJsonValue(true));
        QCOMPARE(stored(positionPage), (WebsiteVideoPosition{120, 120, false}));
        // Without a checkpoint the store still holds 120; the 40 gets there through savePending().
        QCOMPARE(*playback->handleMessage(positionMessage(40, 120), positionPage, true), QJsonValue(true));
        playback->savePending();
        QCOMPARE(stored(positionPage), (WebsiteVideoPosition{40, 120, false}));
    }

    void ignoresUnusableNumbers_data()
    {
        QTest::addColumn<double>("seconds");
        QTest::addColumn<double>("duration");
        QTest::newRow("negative") << -1.0 << 100.0;
        QTest::newRow("infinite seconds") << qInf() << 100.0;
        QTest::newRow("zero duration") << 1.0 << 0.0;
        QTest::newRow("infinite duration") << 1.0 << qInf();
    }
    // Unusable numbers are still answered with true, so the reply alone does not show that they
    // were dropped. The reports are sent as checkpoints because a plain report would leave the
    // store empty in any case and prove nothing.
    void ignoresUnusableNumbers()
    {
        QFETCH(double, seconds);
        QFETCH(double, duration);
        auto playback = opened();
        QCOMPARE(*playback->handleMessage(positionMessage(seconds, duration, positionPage, true), positionPage, true),
                 QJsonValue(true));
        // A missing number is treated like an unusable one, even though the duration of 100 is
        // valid.
        QJsonObject missing = positionMessage(1, 100, positionPage, true);
        missing.remove(QStringLiteral("seconds"));
        QCOMPARE(*playback->handleMessage(missing, positionPage, true), QJsonValue(true));
        QVERIFY(!stored(positionPage));
    }

    void anotherPageGetsFalseAndSavesTheOldPosition()
    {
        auto playback = opened();
        playback->handleMessage(positionMessage(25, 100), positionPage, true);
        // The frame still names the old page after the view moved on.
        QJsonObject stale = positionMessage(26, 100);
        stale.insert(QStringLiteral("top"), positionOtherPage.toString());
        // The top now matches the view but the page member still names the old video, so the
        // answer is false. It neither records the 26 seconds nor writes the pending 25.
        QCOMPARE(*playback->handleMessage(stale, positionOtherPage, true), QJsonValue(false));
        QVERIFY(!stored(positionPage));
        // The first valid report from the new page is what writes the old page's 25 seconds. The
        // new position of 3 seconds stays pending, as it is no checkpoint.
        playback->handleMessage(positionMessage(3, 50, positionOtherPage), positionOtherPage, true);
        QCOMPARE(stored(positionPage), (WebsiteVideoPosition{25, 100, false}));
        QVERIFY(!stored(positionOtherPage));
    }

    // Two frames report for the same page. The small video, with area 200 against 5000, must not
    // replace the big one's position while the big one has reported recently.
    void theBiggerVideoOwnsThePage()
    {
        auto playback = opened();
        playback->handleMessage(positionMessage(50, 100, positionPage, false, QStringLiteral("big"), 5000), positionPage, true);
        // Half a second after the big video's report the small one is still ignored, checkpoint or
        // not, so savePending() writes 50 of 100.
        m_clock.advance(0.5);
        playback->handleMessage(positionMessage(5, 30, positionPage, true, QStringLiteral("small"), 200), positionPage, false);
        playback->savePending();
        QCOMPARE(stored(positionPage), (WebsiteVideoPosition{50, 100, false}));
        // The big video has now been silent for 1.5 seconds in total, and the small one may take
        // over the page; its checkpoint saves 6 of 30 at once.
        m_clock.advance(1.0);
        playback->handleMessage(positionMessage(6, 30, positionPage, true, QStringLiteral("small"), 200), positionPage, false);
        QCOMPARE(stored(positionPage), (WebsiteVideoPosition{6, 30, false}));
    }

    void theSavedPositionIsOfferedUntilTheFirstRecord()
    {
        store({30, 120, false}, positionPage);
        auto playback = opened();
        QVERIFY(playback->handleMessage(bindMessage(), positionPage, true)->toObject().contains(QStringLiteral("seconds")));
        // This report is no checkpoint, so the store still holds 30. The offer ends all the same,
        // because recording is what counts, not saving.
        playback->handleMessage(positionMessage(31, 120), positionPage, true);
        QVERIFY(!playback->handleMessage(bindMessage(), positionPage, true)->toObject().contains(QStringLiteral("seconds")));
    }

    // The start page decides what is offered, not what is recorded: the saved 30 seconds are left
    // out of the reply, yet the checkpoint at 44 replaces them.
    void withoutAStartPageNothingIsOfferedButPositionsAreKept()
    {
        store({30, 120, false}, positionPage);
        auto playback = opened(std::nullopt);
        QVERIFY(playback->resumePages().isEmpty());
        QVERIFY(!playback->handleMessage(bindMessage(), positionPage, true)->toObject().contains(QStringLiteral("seconds")));
        playback->handleMessage(positionMessage(44, 120, positionPage, true), positionPage, true);
        QCOMPARE(stored(positionPage), (WebsiteVideoPosition{44, 120, false}));
    }

    // The stored JSON lacks duration and finished. The constructor is expected to throw on it and
    // not to treat the page as one without a saved position.
    void aDamagedValueFailsTheOpening()
    {
        const QString key = WebsiteVideoPosition::storageKey(positionSite().id, positionPage);
        m_store->write([&](Database &database) {
            database.execute(QStringLiteral("INSERT OR REPLACE INTO rewardState VALUES (?,?)"),
                             {key, QByteArray(R"({"seconds":1})")});
        });
        QVERIFY_THROWS_EXCEPTION(std::exception, WebsitePlayback(positionSite(), m_store, positionPage));
    }

    void aFailedSaveKeepsThePositionPending()
    {
        auto playback = opened();
        QStringList errors;
        playback->onError = [&](const std::exception &error) { errors.append(QString::fromUtf8(error.what())); };
        // The trigger makes SQLite abort inserts into rewardState, which lets the save fail while
        // the store itself stays usable.
        m_store->write([](Database &database) {
            database.execute(QStringLiteral("CREATE TRIGGER refusePositions BEFORE INSERT ON rewardState "
                                            "BEGIN SELECT RAISE(ABORT, 'refused'); END"));
        });
        // The failure arrives through onError and not as an exception out of handleMessage(). Once
        // the trigger is gone, savePending() writes the same 10 seconds without a new report.
        playback->handleMessage(positionMessage(10, 100, positionPage, true), positionPage, true);
        QCOMPARE(errors.size(), 1);
        m_store->write([](Database &database) { database.execute(QStringLiteral("DROP TRIGGER refusePositions")); });
        playback->savePending();
        QCOMPARE(stored(positionPage), (WebsiteVideoPosition{10, 100, false}));
    }
};

// The class uses Q_OBJECT inside a .cpp file, so the generated moc code has to be included below,
// after the class definition.
KIVORA_REGISTER_TEST(WebsitePlaybackTest)
#include "WebsitePlaybackTest.moc"
