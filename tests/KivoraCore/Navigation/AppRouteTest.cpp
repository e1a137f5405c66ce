/*
 * Checks AppRoute as a value: which route a page opens, which title a route gets, which routes are
 * transient, and that equality and hashing agree. Each _data slot fills a table, and Qt Test then
 * runs the slot of the same name once per row. Several tests share sampleRoutes(), whose entries
 * must all differ from one another. The title sources are static state of AppRoute, so cleanup()
 * clears them after each test. The history test passes real routes through NavigationHistory and
 * looks at what its back stack keeps.
 */
#include "KivoraCore/Navigation/AppRoute.h"
#include "KivoraCore/Navigation/TitledHistoryRoute.h"
#include "tests/support/TestRegistry.h"

#include <QSet>
#include <QTest>

using namespace kivora;

// Checked at compile time, so a route that stops meeting the concept breaks the build before a
// test can run.
static_assert(TitledHistoryRoute<AppRoute>);

namespace {

using Page = Trainer::Page;

// The website and the library selection share this id, so those two routes differ only in the kind
// of selection, and equality has to notice that.
const QUuid someVideo = QUuid::fromString(QStringLiteral("7C5A3F0E-1B2D-4E6F-8A9B-0C1D2E3F4A5B"));

/// One route of every case, with and without payloads.
QList<AppRoute> sampleRoutes()
{
    // No two entries may be equal: a duplicate would fail both the pairwise comparison and the set
    // size check. Some are close on purpose, such as works "w1" and "w2", which differ only in
    // payload, and the reading page beside the reading catalogue, which share a title but are
    // different routes.
    return {AppRoute::page(Page::today),
            AppRoute::page(Page::reading),
            AppRoute::typingLesson(),
            AppRoute::reading(ReadingRoute::catalog()),
            AppRoute::reading(ReadingRoute::work(QStringLiteral("w1"))),
            AppRoute::reading(ReadingRoute::work(QStringLiteral("w2"))),
            AppRoute::reading(ReadingRoute::run()),
            AppRoute::vocabulary(VocabularyRoute::home()),
            AppRoute::vocabulary(VocabularyRoute::word(QStringLiteral("apple"))),
            AppRoute::vocabulary(VocabularyRoute::session()),
            AppRoute::games(),
            AppRoute::games(MiniGameKind::board(BoardGameKind::go)),
            AppRoute::games(MiniGameKind::board(BoardGameKind::chess)),
            AppRoute::games(MiniGameKind::sudoku()),
            AppRoute::videos(),
            AppRoute::videos(RewardPlayerSelectionID::website(someVideo)),
            AppRoute::videos(RewardPlayerSelectionID::library(someVideo))};
}

} // namespace

class AppRouteTest : public QObject {
    Q_OBJECT

private slots:
    // Runs after every test function and every data row. The sources installed by
    // catalogueTitlesFromTheCatalogues() hold a reference to a local counter, so they must not
    // outlive that test, and the tests for fallback titles need them gone.
    void cleanup() { AppRoute::setTitleSources({}); }

    void routeForPage_data()
    {
        QTest::addColumn<Page>("page");
        QTest::addColumn<AppRoute>("route");
        QTest::newRow("today") << Page::today << AppRoute::page(Page::today);
        QTest::newRow("assistant") << Page::assistant << AppRoute::page(Page::assistant);
        QTest::newRow("typing course") << Page::typing << AppRoute::page(Page::typing);
        QTest::newRow("files") << Page::files << AppRoute::page(Page::files);
        // From here on a page opens the start route of its module instead of a plain page route:
        // Page::games gives games(), not page(Page::games).
        QTest::newRow("reading") << Page::reading << AppRoute::reading(ReadingRoute::catalog());
        QTest::newRow("vocabulary") << Page::vocabulary << AppRoute::vocabulary(VocabularyRoute::home());
        QTest::newRow("videos") << Page::videos << AppRoute::videos();
        QTest::newRow("games") << Page::games << AppRoute::games();
        // Five lesson pages lead to one and the same route, so the step within a lesson is not
        // part of the route. The row name carries the enum number to tell failures apart.
        for (Page lessonPage : {Page::tutorial, Page::introduction, Page::ready, Page::practice, Page::result})
            QTest::addRow("lesson page %d", int(lessonPage)) << lessonPage << AppRoute::typingLesson();
    }

    void routeForPage()
    {
        QFETCH(Page, page);
        QFETCH(AppRoute, route);
        QCOMPARE(AppRoute::forPage(page), route);
    }

    void historyTitles_data()
    {
        QTest::addColumn<AppRoute>("route");
        QTest::addColumn<QString>("title");
        // Titles are written as plain literals and decoded as UTF-8 here, so that the column holds
        // a QString like the one historyTitle() is compared with.
        const auto row = [](const char *name, const AppRoute &route, const char *title) {
            QTest::newRow(name) << route << QString::fromUtf8(title);
        };
        row("assistant", AppRoute::page(Page::assistant), "AI 对话");
        row("today", AppRoute::page(Page::today), "学习大厅");
        row("connect family", AppRoute::page(Page::connectFamily), "连接家人");
        row("messages", AppRoute::page(Page::messages), "家人消息");
        row("typing course", AppRoute::page(Page::typing), "键盘指法");
        row("reading page", AppRoute::page(Page::reading), "打字练习");
        row("vocabulary page", AppRoute::page(Page::vocabulary), "背单词");
        row("dictionary", AppRoute::page(Page::dictionary), "字典");
        row("rewards", AppRoute::page(Page::rewards), "我的奖励");
        row("videos page", AppRoute::page(Page::videos), "视频库");
        row("games page", AppRoute::page(Page::games), "小游戏");
        row("map", AppRoute::page(Page::map), "地图");
        row("files", AppRoute::page(Page::files), "文件库");
        // A practice page shows the same title as a typing lesson although it is a different
        // route, and not a transient one.
        row("practice page", AppRoute::page(Page::practice), "指法练习");
        row("result page", AppRoute::page(Page::result), "指法练习");
        row("typing lesson", AppRoute::typingLesson(), "指法练习");
        row("reading catalogue", AppRoute::reading(ReadingRoute::catalog()), "打字练习");
        row("reading run", AppRoute::reading(ReadingRoute::run()), "跟打");
        row("vocabulary home", AppRoute::vocabulary(VocabularyRoute::home()), "背单词");
        row("word shelf", AppRoute::vocabulary(VocabularyRoute::shelf()), "我的单词");
        row("game hub", AppRoute::games(), "小游戏");
        row("one game", AppRoute::games(MiniGameKind::board(BoardGameKind::go)), "围棋");
        row("sudoku", AppRoute::games(MiniGameKind::sudoku()), "数独");
        row("video library", AppRoute::videos(), "视频库");
        // A chosen video gets a general title, since no title source is installed while this table
        // runs.
        row("selected video", AppRoute::videos(RewardPlayerSelectionID::library(someVideo)), "视频");
    }

    void historyTitles()
    {
        QFETCH(AppRoute, route);
        QFETCH(QString, title);
        QCOMPARE(route.historyTitle(), title);
    }

    // The two constants are compared by length only, so they may be reworded as long as they stay
    // at four. The session route must return the constant itself.
    void fixedTitlesAreFourCharacters()
    {
        QCOMPARE(AppRoute::unknownWorkTitle.size(), 4);
        QCOMPARE(AppRoute::vocabularySessionTitle.size(), 4);
        QCOMPARE(AppRoute::vocabulary(VocabularyRoute::session()).historyTitle(), AppRoute::vocabularySessionTitle);
    }

    // With the sources cleared, a work falls back to unknownWorkTitle and a word to a fixed text.
    // The title must not come out empty or show the raw id.
    void catalogueTitlesWithoutCatalogues()
    {
        QCOMPARE(AppRoute::reading(ReadingRoute::work(QStringLiteral("w1"))).historyTitle(), AppRoute::unknownWorkTitle);
        QCOMPARE(AppRoute::vocabulary(VocabularyRoute::word(QStringLiteral("apple"))).historyTitle(),
                 QStringLiteral("单词"));
    }

    void catalogueTitlesFromTheCatalogues()
    {
        // Counts calls across both sources. Four titles are asked for below, so a total of 4 means
        // one lookup for each.
        int lookups = 0;
        // Both sources return nullopt for ids they don't know, which must lead to the same
        // fallback titles as having no source at all.
        AppRoute::setTitleSources({
            .readingWorkTitle = [&](const QString &id) -> std::optional<QString> {
                ++lookups;
                return id == "w1" ? std::optional(QStringLiteral("小蝌蚪找妈妈")) : std::nullopt;
            },
            .wordSpelling = [&](const QString &key) -> std::optional<QString> {
                ++lookups;
                return key == "apple" ? std::optional(QStringLiteral("apple")) : std::nullopt;
            },
        });
        QCOMPARE(AppRoute::reading(ReadingRoute::work(QStringLiteral("w1"))).historyTitle(), QStringLiteral("小蝌蚪找妈妈"));
        QCOMPARE(AppRoute::reading(ReadingRoute::work(QStringLiteral("gone"))).historyTitle(), AppRoute::unknownWorkTitle);
        QCOMPARE(AppRoute::vocabulary(VocabularyRoute::word(QStringLiteral("apple"))).historyTitle(), QStringLiteral("apple"));
        QCOMPARE(AppRoute::vocabulary(VocabularyRoute::word(QStringLiteral("pear"))).historyTitle(), QStringLiteral("单词"));
        QCOMPARE(lookups, 4);
    }

    void onlyRunningActivitiesAreTransient()
    {
        const QList<AppRoute> transient{AppRoute::typingLesson(), AppRoute::reading(ReadingRoute::run()),
                                        AppRoute::vocabulary(VocabularyRoute::session())};
        // contains() compares with operator==, so this test also leans on equality by case and
        // payload. The catalogue stays permanent while a run in the same module is transient.
        for (const AppRoute &route : sampleRoutes())
            QCOMPARE(route.isTransient(), transient.contains(route));
        // The plain practice page is not transient; only the lesson route that forPage() returns
        // for it is.
        QVERIFY(!AppRoute::page(Page::practice).isTransient());
    }

    void equalityByCaseAndPayload()
    {
        const QList<AppRoute> routes = sampleRoutes();
        for (qsizetype i = 0; i < routes.size(); ++i) {
            // Goes through every ordered pair, 17 by 17, so it covers a route against itself and
            // each comparison in both directions.
            for (qsizetype j = 0; j < routes.size(); ++j)
                QCOMPARE(routes[i] == routes[j], i == j);
        }
        // A page route is not the module route the page opens.
        QVERIFY(AppRoute::page(Page::games) != AppRoute::forPage(Page::games));
        // A default-constructed route is a usable one, equal to the today page.
        QCOMPARE(AppRoute(), AppRoute::page(Page::today));
    }

    void hashingAgreesWithEquality()
    {
        QSet<AppRoute> set;
        for (const AppRoute &route : sampleRoutes())
            set.insert(route);
        // These routes are built anew, so they are equal to the stored ones but not the same
        // objects. If equal routes hashed differently, the set could grow beyond its 17 entries.
        for (const AppRoute &route : sampleRoutes())
            set.insert(route);
        QCOMPARE(set.size(), sampleRoutes().size());
        QCOMPARE(qHash(AppRoute::games(MiniGameKind::sudoku())), qHash(AppRoute::games(MiniGameKind::sudoku())));
    }

    // The name depends on the case alone: the map page is just "page", whatever its payload.
    void kindNames()
    {
        QCOMPARE(AppRoute::typingLesson().kindName(), QStringLiteral("typingLesson"));
        QCOMPARE(AppRoute::videos().kindName(), QStringLiteral("videos"));
        QCOMPARE(AppRoute::page(Page::map).kindName(), QStringLiteral("page"));
    }

    void historyNeverStoresRunningActivities()
    {
        // A transient route can be current but is dropped when the next visit leaves it. Leaving
        // today for the lesson stores today, leaving the lesson stores nothing, and leaving the
        // catalogue for the run stores the catalogue. The run and the session vanish likewise.
        // Rewards is current at the end and therefore not in the back stack; the limit of 50 plays
        // no part.
        NavigationHistory<AppRoute> history(AppRoute::page(Page::today), 50);
        history.visit(AppRoute::typingLesson());
        history.visit(AppRoute::reading(ReadingRoute::catalog()));
        history.visit(AppRoute::reading(ReadingRoute::run()));
        history.visit(AppRoute::vocabulary(VocabularyRoute::session()));
        history.visit(AppRoute::page(Page::rewards));
        const std::vector<AppRoute> expected{AppRoute::page(Page::today), AppRoute::reading(ReadingRoute::catalog())};
        QCOMPARE(history.backStack(), expected);
    }
};

// The .moc include has to follow the class, because the generated meta-object code needs the full
// definition of a Q_OBJECT class that lives in a .cpp file.
KIVORA_REGISTER_TEST(AppRouteTest)
#include "AppRouteTest.moc"
