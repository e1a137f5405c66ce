/*
 * Drives a reading page model over a real library and training store and checks the values it
 * hands to the page, from the catalogue through practice, typing and quiz to the result and the
 * work page. Tests that need a page build their own PageFixture, whose manual clock makes typing
 * times repeatable. Calls on the page change the session held by the library, and the tests read
 * the outcome from the page's maps or from the library itself. The order of calls carries the
 * state: open a work, begin typing, type the letters, answer, submit, go to the next section.
 * Figures, pinyin tiles and marked text are checked through static functions, without a fixture.
 */
#include "Kivora/Reading/ReadingPageModel.h"
#include "Kivora/Reading/ReadingPassages.h"
#include "KivoraCore/Training/TrainingStore.h"
#include "KivoraPlatform/Clock/Clock.h"
#include "tests/KivoraCore/Reading/ReadingTestSupport.h"
#include "tests/KivoraCore/Training/TrainingTestSupport.h"
#include "tests/KivoraCore/Wallet/LedgerTestSupport.h"
#include "tests/support/StandardMetaTypes.h"
#include "tests/support/TestRegistry.h"

#include <QSignalSpy>
#include <QTest>

using namespace kivora;
using namespace kivora::testing;

namespace {

// Both texts are fixed. The first comes back in the curriculum line: grade 2, term 1 reads "2 年级上册
// · 四季".
ReadingCurriculum gradeTerm(qint64 grade, qint64 term)
{
    return {grade, term, QStringLiteral("四季"), QStringLiteral("第一单元")};
}

/// Two English works (one of two sections), a story with a moral and a Chinese idiom.
QList<ReadingWork> pageWorks()
{
    // The sections differ on purpose: "ab" has one question and "cd" has two, so a result can show
    // both 1 / 1 and 1 / 2 right answers.
    ReadingWork twoSections = work(QStringLiteral("en-two"), ReadingKind::poem,
                                   {englishSegment(QStringLiteral("ab")), englishSegment(QStringLiteral("cd"), 2)},
                                   gradeTerm(2, 1));
    // The second section's meaning is made equal to the guide, so that the practice page and the
    // work page both have to leave it out; the first section keeps its own.
    twoSections.segments[1].meaning = twoSections.guide;
    return {twoSections,
            work(QStringLiteral("en-story"), ReadingKind::story, {englishSegment(QStringLiteral("xy"))}, gradeTerm(3, 2)),
            mountainIdiom(QStringLiteral("zh-idiom"))};
}

/// The reading page over a reading model on a real training database, with its own clocks.
struct PageFixture {
    // The order of these members matters. They are built from top to bottom, so clock and works
    // exist before the library whose callbacks read them, and they are destroyed in reverse, so
    // the page goes before the library it points to.
    ManualClock clock{700000000.0, 1000.0, 1000.0};
    ScopedClock scope{clock};
    QList<ReadingWork> works;
    TrainingFile file;
    std::shared_ptr<TrainingStore> store;
    ReadingLibrary library;
    ReadingPageModel page;

    // The library gets the catalogue through a callback that reads `works`, not as a fixed list. A
    // test can therefore remove works and call reload to play a catalogue that has shrunk.
    explicit PageFixture(QList<ReadingWork> catalogue = pageWorks())
        : works(std::move(catalogue))
        , store(file.open())
        , library([] { return true; }, [this] { return clock.uptime(); }, [this] { return works; })
    {
        library.reload(store);
        page.setLibrary(&library);
    }

    // Returns a copy, so later changes to `works` do not reach it. An unknown id gives a
    // default-constructed work and no failure.
    ReadingWork byID(const QString &id) const
    {
        for (const ReadingWork &candidate : works) {
            if (candidate.id == id)
                return candidate;
        }
        return {};
    }

    /// Types the shown section's letters one second apart through the page.
    void typeLetters(const QString &letters)
    {
        for (const QChar letter : letters) {
            // Time passes before each letter, so even a single letter takes a second and the speed
            // has a time to be divided by.
            clock.advance(1);
            page.typeLetter(QString(letter), false);
        }
    }

    /// Starts `id` from its card, types each section, answers choice 0 and goes on.
    void practiseWholeWork(const QString &id)
    {
        page.openWorkCard(id);
        const ReadingWork shown = byID(id);
        for (qsizetype section = 0; section < shown.segments.size(); ++section) {
            page.beginTyping();
            typeLetters(shown.segments[section].typingText());
            // Every question gets an answer, because submitAnswers leaves the quiz open while one
            // is lacking. Choice 0 need not be right: finishing a work does not depend on it.
            for (int question = 0; question < shown.segments[section].quiz.size(); ++question)
                page.chooseAnswer(question, 0);
            page.submitAnswers();
            // After the last section the session stays open on its result; closing it is left to
            // the caller.
            if (section + 1 < shown.segments.size())
                page.nextSection();
        }
    }
};

// A missing key and an empty text both come out as an empty string, so a comparison with QString()
// does not tell them apart.
QString text(const QVariantMap &values, const char *key)
{
    return values.value(QString::fromLatin1(key)).toString();
}

} // namespace

class ReadingPageTest : public QObject {
    Q_OBJECT

private slots:
    void figures_data()
    {
        QTest::addColumn<qint64>("correct");
        QTest::addColumn<qint64>("attempts");
        QTest::addColumn<double>("seconds");
        QTest::addColumn<QString>("accuracy");
        QTest::addColumn<qint64>("speed");
        // Accuracy and speed are quotients, and here both divisors are zero; the figures must
        // still read 0.0% and 0.
        QTest::newRow("no attempts, no time") << qint64(0) << qint64(0) << 0.0 << "0.0%" << qint64(0);
        // Speed counts right letters, not attempts: 47 of 50 in 60 s give 47 a minute, while the
        // accuracy is 47 / 50 = 94.0%.
        QTest::newRow("47 in a minute") << qint64(47) << qint64(50) << 60.0 << "94.0%" << qint64(47);
        // 95 right letters in 120 s are 47.5 a minute, shown as 48.
        QTest::newRow("half rounds up") << qint64(95) << qint64(100) << 120.0 << "95.0%" << qint64(48);
        QTest::newRow("one decimal") << qint64(953) << qint64(1000) << 60.0 << "95.3%" << qint64(953);
    }

    void figures()
    {
        QFETCH(qint64, correct);
        QFETCH(qint64, attempts);
        QFETCH(double, seconds);
        ReadingScore score;
        score.correct = correct;
        score.attempts = attempts;
        score.seconds = seconds;
        // Fixes the decimal point, so that "94.0%" does not depend on the locale of the machine.
        // The default holds for the whole process, not just for this test.
        QLocale::setDefault(QLocale::c());
        QTEST(ReadingPageModel::accuracyText(score.accuracy()), "accuracy");
        QTEST(ReadingPageModel::speedValue(score.speed()), "speed");
    }

    void pinyinTiles_data()
    {
        QTest::addColumn<qint64>("position");
        QTest::addColumn<QStringList>("states");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("nextKey");
        QTest::newRow("first letter") << qint64(0) << QStringList{"current", "toCome", "toCome"} << "" << "N";
        QTest::newRow("second letter") << qint64(1) << QStringList{"current", "toCome", "toCome"} << "n" << "I";
        QTest::newRow("second tile") << qint64(2) << QStringList{"typed", "current", "toCome"} << "" << "H";
        // Position 5 lies past the last letter of "nihao". There is no hint then, so the two hint
        // columns are not read, and the full stop stays to come because it has no letters to type.
        QTest::newRow("end of the window") << qint64(5) << QStringList{"typed", "typed", "toCome"} << "" << "";
    }

    void pinyinTiles()
    {
        QFETCH(qint64, position);
        QFETCH(QStringList, states);
        // Two syllables serve three characters: the tone marks are dropped for the keys, and
        // punctuation uses up no syllable.
        const PinyinPassage passage = PinyinPassage::make(QStringLiteral("你好。"), {"nǐ", "hǎo"}, position);
        QCOMPARE(passage.tiles.size(), 3);
        QCOMPARE(passage.tiles[0], (PinyinPassage::Tile{0, "你", "nǐ", "ni", 0}));
        QCOMPARE(passage.tiles[1], (PinyinPassage::Tile{1, "好", "hǎo", "hao", 2}));
        // The full stop starts where the letters end, at 2 + 3 = 5, and takes none itself.
        QCOMPARE(passage.tiles[2], (PinyinPassage::Tile{2, "。", "", "", 5}));
        QStringList shown;
        for (const QVariant &tile : passage.tileValues())
            shown.append(tile.toMap().value("state").toString());
        QCOMPARE(shown, states);
        const std::optional<PinyinPassage::Hint> hint = passage.hint();
        // A hint exists exactly while letters are left to type, which here means positions 0 to 4.
        QCOMPARE(hint.has_value(), position < 5);
        if (hint) {
            QTEST(hint->typed, "typed");
            QTEST(hint->nextKey, "nextKey");
            QVERIFY(!hint->usesV);
        }
    }

    void pinyinTileEdges()
    {
        // ü is typed with v, and the hint says so.
        const PinyinPassage green = PinyinPassage::make(QStringLiteral("女"), {"nǚ"}, 1);
        // One letter of "nv" is typed at position 1, so the hint shows "n" and asks for V.
        QCOMPARE(green.tiles[0].keys, "nv");
        QCOMPARE(*green.hint(), (PinyinPassage::Hint{"n", "V", true}));
        // Letters past the last syllable take no letters; leading punctuation is to come.
        const PinyinPassage extra = PinyinPassage::make(QStringLiteral("「山水"), {"shān"}, 0);
        // The bracket takes no letters, so it and 山 both start at letter 0. The start alone cannot
        // decide which tile is current; the one with letters has to win.
        QCOMPARE(extra.tiles[0].start, 0);
        QCOMPARE(extra.state(extra.tiles[0]), PinyinPassage::TileState::toCome);
        QCOMPARE(extra.state(extra.tiles[1]), PinyinPassage::TileState::current);
        // There is one syllable for two characters: 山 takes it and 水 is left without keys.
        QCOMPARE(extra.tiles[2].keys, QString());
        // All four letters of "shan" are typed, so nothing is left to hint at, although 水 has not
        // been reached.
        const PinyinPassage atEnd = PinyinPassage::make(QStringLiteral("「山水"), {"shān"}, 4);
        QVERIFY(!atEnd.hint());
        QCOMPARE(atEnd.state(atEnd.tiles[2]), PinyinPassage::TileState::toCome);
    }

    void englishPassageMarksOnlyTheFirstWholeWord()
    {
        // Characters such as < must come out escaped, or the passage text would be read as markup;
        // spaces become &nbsp;, which rich text does not collapse.
        const QString marked = ReadingPassageText::englishPassage(QStringLiteral("is this is <b>"), QStringLiteral("is"),
                                                                  "#2222ff");
        // The first "is" (inside "this" does not count) is the whole word at 0 and 1.
        QCOMPARE(marked, QStringLiteral("<u><span style=\"color:#2222ff;\">is</span></u>"
                                        "&nbsp;this&nbsp;is&nbsp;&lt;b&gt;"));
        // Only inside another word: no mark.
        QCOMPARE(ReadingPassageText::englishPassage(QStringLiteral("this"), QStringLiteral("is"), "#2222ff"),
                 QStringLiteral("this"));
        // A mark at the end is closed; line breaks stay one character each.
        QCOMPARE(ReadingPassageText::englishPassage(QStringLiteral("the cat\nis here, the cat"), QStringLiteral("cat"),
                                                    "#2222ff"),
                 QStringLiteral("the&nbsp;<u><span style=\"color:#2222ff;\">cat</span></u><br>is&nbsp;here,&nbsp;the&nbsp;cat"));
        QCOMPARE(ReadingPassageText::englishPassage(QStringLiteral("a cat"), QStringLiteral("cat"), "#2222ff"),
                 QStringLiteral("a&nbsp;<u><span style=\"color:#2222ff;\">cat</span></u>"));
        QCOMPARE(ReadingPassageText::englishPassage(QStringLiteral("a cat"), std::nullopt, "#2222ff"),
                 QStringLiteral("a&nbsp;cat"));
        // Trimmed before the differences apply.
        const QString compared = ReadingPassageText::comparison(QStringLiteral("  山水 "), {1}, "#ff0000");
        // Index 1 counts from the trimmed text, where it is 水. In the untrimmed text it would be
        // the second space.
        QCOMPARE(compared, QStringLiteral("山<u><span style=\"color:#ff0000;\">水</span></u>"));
    }

    // What is shown is derived from two sources. An open session whose work is in the catalogue
    // comes before the route; a work route counts only if the catalogue knows its id; otherwise
    // the catalogue is shown.
    void contentFollowsSessionAndRoute()
    {
        PageFixture data;
        QCOMPARE(data.page.contentShown(), ReadingPageModel::Catalog);
        data.page.setRouteKind(ReadingPageModel::WorkRoute);
        data.page.setRouteWorkID(QStringLiteral("en-story"));
        QCOMPARE(data.page.contentShown(), ReadingPageModel::WorkPage);
        data.page.setRouteWorkID(QStringLiteral("gone"));
        QCOMPARE(data.page.contentShown(), ReadingPageModel::Catalog);
        data.page.openWorkCard(QStringLiteral("en-story"));
        // The route still names the unknown work here, so only the open session can lead to the
        // practice page.
        QCOMPARE(data.page.contentShown(), ReadingPageModel::Practice);
        // A session whose work left the catalogue stays open but is not shown.
        data.works.removeFirst();
        // Together the two removals take out both English works; zh-idiom is left as the one work
        // that can still be opened.
        data.works.removeFirst();
        data.library.reload(data.store);
        data.library.open(data.byID("zh-idiom"), false);
        // Opening needs a work that exists, so the orphan is made afterwards: a copy of the open
        // session gets an unknown work id and is saved under its unchanged session id.
        ReadingSession orphan = *data.library.current();
        orphan.workID = QStringLiteral("gone");
        data.library.save(orphan);
        QVERIFY(data.library.hasCurrentSession());
        QCOMPARE(data.page.contentShown(), ReadingPageModel::Catalog);
    }

    // Follows one work through both sections to the shelf and the work page. The steps build on
    // each other: letters, answers and tickets of the first section go into the checks of the
    // later ones.
    void englishWorkMainRoad()
    {
        PageFixture data;
        data.page.openWorkCard(QStringLiteral("en-two"));
        QVariantMap practice = data.page.practice();
        QCOMPARE(text(practice, "subtitle"), QStringLiteral("英文儿歌与短诗 · 第 1 / 2 段"));
        // The numbers are the default ticket values, 2 for a section and 1 for an answer;
        // ticketValuesFollowTheRules changes them.
        QCOMPARE(text(practice, "ticketLine"), QStringLiteral("本段准确率达到 90% 可得 2 张心愿券，每答对一题再得 1 张。"));
        QCOMPARE(text(practice, "curriculumLine"), QStringLiteral("2 年级上册 · 四季"));
        QCOMPARE(text(practice, "meaning"), QStringLiteral("meaning"));
        QVERIFY(!practice.value("showInputModePicker").toBool());

        data.page.beginTyping();
        QVariantMap typing = data.page.typing();
        QVERIFY(typing.value("hasWindow").toBool());
        QCOMPARE(text(typing, "windowLabel"), QString());
        // A wrong letter counts as an attempt but does not move the position. With the "ab" that
        // follows, two of three keys are right, the 66.7% of the result below.
        data.page.typeLetter(QStringLiteral("x"), false);
        QCOMPARE(text(data.page.typing(), "feedback"), ReadingLibrary::wrongLetterHint());
        // The last right letter opens the quiz by itself; no call ends the typing.
        data.typeLetters(QStringLiteral("ab"));
        QCOMPARE(data.page.phase(), int(ReadingPhase::quiz));

        QVariantMap quiz = data.page.quiz();
        QVERIFY(!quiz.value("canSubmit").toBool());
        QVERIFY(!quiz.value("inputMethod").toBool());
        QCOMPARE(text(quiz, "speech"), QStringLiteral("Which one?。a，b，c"));
        // Nothing is chosen yet, so submitting must leave the phase as it is.
        data.page.submitAnswers();
        QCOMPARE(data.page.phase(), int(ReadingPhase::quiz));
        // A later choice replaces an earlier one: 2 and then 0 leaves 0, the right answer, which
        // is what the review line shows.
        data.page.chooseAnswer(0, 2);
        data.page.chooseAnswer(0, 0);
        QCOMPARE(data.page.quiz().value("questions").toList()[0].toMap().value("selected").toInt(), 0);
        QVERIFY(data.page.quiz().value("canSubmit").toBool());
        data.page.submitAnswers();

        QVariantMap result = data.page.result();
        QCOMPARE(text(result, "title"), QStringLiteral("本段完成"));
        QCOMPARE(text(result, "answersLine"), QStringLiteral("本段答对 1 / 1 题"));
        // Two of three keys were right: below 90 %, only the right answer pays.
        QVERIFY(text(result, "accuracyLine").startsWith(QStringLiteral("本段准确率 66.7% · 每分钟")));
        QCOMPARE(text(result, "ticketsLine"), QStringLiteral("本篇已获 1 张心愿券 · 打字累计 1 张"));
        QCOMPARE(result.value("reviews").toList()[0].toMap().value("line").toString(),
                 QStringLiteral("你的答案：a\u3000正确答案：a"));

        data.page.nextSection();
        QCOMPARE(text(data.page.practice(), "meaning"), QString());
        data.page.beginTyping();
        data.typeLetters(QStringLiteral("cd"));
        // Choice 1 is wrong for the first question and choice 0 right for the second, which gives
        // 1 / 2.
        data.page.chooseAnswer(0, 1);
        data.page.chooseAnswer(1, 0);
        data.page.submitAnswers();
        result = data.page.result();
        QCOMPARE(text(result, "title"), QStringLiteral("已收入我的书架"));
        QCOMPARE(text(result, "answersLine"), QStringLiteral("本段答对 1 / 2 题"));
        QVERIFY(result.value("finished").toBool());
        QCOMPARE(text(result, "pointsLine"), QStringLiteral("阅读积分 +1"));
        QCOMPARE(text(result, "ticketsLine"),
                 QStringLiteral("本篇已获 %1 张心愿券 · 打字累计 %1 张").arg(data.library.stars(data.library.current()->id)));
        // Without this check the line above would also match if no ticket had been paid at all,
        // since its number is read from the library.
        QVERIFY(data.library.stars(data.library.current()->id) > 0);

        // "查看我的书架": the shelf is asked for and shows the finished work.
        QSignalSpy navigation(&data.page, &ReadingPageModel::navigateRequested);
        // The page only emits a request; the route itself is set from outside, as this test does
        // further down.
        data.page.showShelf();
        QCOMPARE(navigation.size(), 1);
        QCOMPARE(navigation[0][0].toInt(), int(ReadingPageModel::CatalogRoute));
        data.library.closeSession();
        // Asking for the shelf has also narrowed the grid to finished works. Otherwise both
        // English works would be listed.
        const QVariantList shelf = data.page.gridWorks();
        QCOMPARE(shelf.size(), 1);
        QVERIFY(shelf[0].toMap().value("finished").toBool());
        QCOMPARE(text(data.page.catalog(), "shelfTitle"), QStringLiteral("英文书架 · 1 篇"));
        // With the work finished, its card asks for the work route and opens no session, whereas
        // the same card started practice directly at the beginning.
        data.page.openWorkCard(QStringLiteral("en-two"));
        QCOMPARE(navigation.size(), 2);
        QCOMPARE(navigation[1][1].toString(), QStringLiteral("en-two"));
        QVERIFY(!data.library.hasCurrentSession());

        // The work page: section headings, no meaning equal to the guide, the past result.
        data.page.setRouteKind(ReadingPageModel::WorkRoute);
        data.page.setRouteWorkID(QStringLiteral("en-two"));
        const QVariantMap work = data.page.workPage();
        const QVariantList sections = work.value("sections").toList();
        QCOMPARE(sections[0].toMap().value("heading").toString(), QStringLiteral("第 1 段"));
        QCOMPARE(sections[1].toMap().value("meaning").toString(), QString());
        const QVariantList results = work.value("results").toList();
        QCOMPARE(results.size(), 1);
        // This session earned all the tickets there are, so its line must name the library's
        // total. Only the end of the line is compared.
        QVERIFY(results[0].toMap().value("line").toString().endsWith(
            QStringLiteral(" · +%1 张心愿券").arg(data.library.awardedStars())));
        QCOMPARE(results[0].toMap().value("sections").toStringList().size(), 2);
        QVERIFY(results[0].toMap().value("sections").toStringList()[1].endsWith(QStringLiteral("答对 1/2")));
    }

    // These calls can reach the page while no session is open. They must neither start one nor
    // leave a result behind.
    void noOpenSessionChangesNothing()
    {
        PageFixture data;
        data.page.nextSection();
        data.page.submitAnswers();
        data.page.chooseAnswer(0, 0);
        data.page.submitCommitted();
        QVERIFY(data.library.sessions().isEmpty());
        QVERIFY(data.page.result().isEmpty());
    }

    void viewStateFollowsTheSession()
    {
        PageFixture data;
        // Settings, language and the input-method switch come before the card is opened, because
        // the mode belongs to the session that opening creates.
        data.library.setSettings(LearningSettings::make(3, true));
        data.library.setLanguageFilter(ReadingLibrary::LanguageFilter::chinese);
        data.library.setUseChineseInputMethod(true);
        data.page.openWorkCard(QStringLiteral("zh-idiom"));
        QVERIFY(data.library.current()->usesInputMethod());
        data.page.beginTyping();
        data.page.setTranslation(true);
        QVariantMap typing = data.page.typing();
        // The limit grows with the passage: its three characters give 3 * 2 + 32 = 38.
        QCOMPARE(typing.value("editorLimit").toInt(), 3 * 2 + 32);

        // A commit the session ignores (its clock stopped) keeps the text for correction.
        data.page.pause();
        data.page.setCommitted(QStringLiteral("山火"));
        data.page.submitCommitted();
        QCOMPARE(data.page.committed(), QStringLiteral("山火"));
        QVERIFY(data.page.translation());

        // A commit that moves the position empties the editor and leads to the quiz.
        data.page.beginTyping();
        data.clock.advance(2);
        // The text kept from the ignored commit is submitted as it stands. 山火 has as many
        // characters as 山水 but differs in the second, hence no extra characters and one marked in
        // red.
        data.page.submitCommitted();
        QCOMPARE(data.page.committed(), QString());
        QCOMPARE(data.page.phase(), int(ReadingPhase::quiz));
        QVERIFY(data.page.quiz().value("inputMethod").toBool());
        QCOMPARE(text(data.page.quiz(), "extrasLine"), QStringLiteral("红色标出差异位置 · 多输入 0 字"));
        QVERIFY(data.page.comparisonText(Qt::red).contains(QStringLiteral("<span style=\"color:#ff0000;\">水</span>")));

        // Another session (the other mode) closes the translation and empties the editor.
        data.page.setCommitted(QStringLiteral("left over"));
        // State is put back before the switch: the commit had already emptied the editor, so the
        // checks below would otherwise pass even if the switch cleared nothing.
        data.page.setComposing(true);
        data.page.selectInputMode(false);
        QVERIFY(!data.library.current()->usesInputMethod());
        QCOMPARE(data.page.committed(), QString());
        QVERIFY(!data.page.composing());
        QVERIFY(!data.page.translation());
    }

    void pinyinLettersThroughThePage()
    {
        PageFixture data;
        data.library.setLanguageFilter(ReadingLibrary::LanguageFilter::chinese);
        // Unlocks typing by letters. While it is locked, the mode card can offer the input method
        // alone, as chineseModeCard shows.
        data.page.setPinyinUnlocked(true);
        data.page.openWorkCard(QStringLiteral("zh-idiom"));
        QVERIFY(!data.page.practice().value("showInputModePicker").toBool());
        data.page.beginTyping();
        // Stops inside the first syllable: three letters of "shan" are typed, so the hint keeps
        // "sha" and asks for N.
        data.typeLetters(QStringLiteral("sha"));
        const QVariantMap typing = data.page.typing();
        QCOMPARE(text(typing, "hintTyped"), QStringLiteral("sha"));
        QCOMPARE(text(typing, "hintNextKey"), QStringLiteral("N"));
        QCOMPARE(typing.value("tiles").toList().size(), 3);
        // "sha" and "nshui" make up "shanshui". The last of these letters leads to the quiz
        // although there is a third tile, as that one takes no letters.
        data.typeLetters(QStringLiteral("nshui"));
        QCOMPARE(data.page.phase(), int(ReadingPhase::quiz));
    }

    void catalogueOfAnEmptyLanguage()
    {
        // The page starts with the English works, so a catalogue with one Chinese work leaves the
        // shelf and the progress at zero while the total is 1.
        PageFixture data({mountainIdiom(QStringLiteral("zh-only"))});
        QVariantMap catalog = data.page.catalog();
        QCOMPARE(text(catalog, "progressLine"), QStringLiteral("已完成 0 / 0 篇"));
        QCOMPARE(catalog.value("total").toInt(), 1);
        QCOMPARE(text(catalog, "shelfTitle"), QStringLiteral("英文书架 · 0 篇"));
        QCOMPARE(text(catalog, "emptyLine"), QStringLiteral("当前筛选下没有作品，可以换个年级、学期或类别。"));
        QCOMPARE(text(catalog, "rulesLine"),
                 QStringLiteral("先读再跟打英文短文并完成理解题。每段准确率 ≥ 90% 得 2 张心愿券，每答对一题再得 1 张。"));
        // The choice between letters and input method concerns Chinese only; for English the card
        // is an empty map.
        QVERIFY(catalog.value("modeCard").toMap().isEmpty());
        // The grid stays empty, but the reason given changes: on the shelf nothing has been
        // finished yet, where before no work matched the filters.
        data.page.setShelfOnly(true);
        catalog = data.page.catalog();
        QCOMPARE(text(catalog, "emptyLine"), QStringLiteral("完成整篇练习后，作品会出现在这里。"));
        QVERIFY(catalog.value("kindShelf").toList().isEmpty());
        QVERIFY(data.page.previewKinds().isEmpty());
    }

    void filtersAndReset()
    {
        PageFixture data;
        // The third work of the fixture is Chinese and is held back by the language, not by one of
        // the filters tested here.
        QCOMPARE(data.page.gridWorks().size(), 2);
        QVERIFY(!data.page.catalog().value("showReset").toBool());
        QStringList kinds;
        for (const QVariant &option : data.page.catalog().value("kindOptions").toList())
            kinds.append(option.toMap().value("title").toString());
        // The options do not depend on the works at hand: the fixture's English works are a poem
        // and a story, yet all five kinds are offered.
        QCOMPARE(kinds, (QStringList{"全部类别", "英语语法", "英语谚语", "英文儿歌与短诗", "英文寓言", "课内主题英语"}));
        // Term 2 leaves en-story alone, since en-two belongs to term 1. Setting 0 afterwards lifts
        // the filter again.
        data.page.setTerm(2);
        QCOMPARE(data.page.gridWorks().size(), 1);
        QCOMPARE(data.page.gridWorks()[0].toMap().value("id").toString(), QStringLiteral("en-story"));
        data.page.setTerm(0);
        data.page.setCategory(int(ReadingKind::poem));
        QVERIFY(data.page.catalog().value("showReset").toBool());
        // Filters apply together: the only poem is for grade 2, so grade 3 leaves nothing.
        data.page.setGrade(3);
        QVERIFY(data.page.gridWorks().isEmpty());
        QSignalSpy changes(&data.page, &ReadingPageModel::changed);
        data.page.resetFilters();
        QCOMPARE(data.page.category(), -1);
        QCOMPARE(data.page.grade(), 0);
        QVERIFY(!data.page.catalog().value("showReset").toBool());
        // Drops the signals of the first reset. The second finds every filter at its default and
        // must not emit changed.
        changes.clear();
        data.page.resetFilters();
        QCOMPARE(changes.size(), 0);
    }

    void ticketValuesFollowTheRules()
    {
        PageFixture data;
        RewardRules rules = shanghaiRules();
        LearningRewards values;
        values.segment = 3;
        values.quiz = 2;
        rules.learningValues = values;
        // The rules go straight into the store and no reload follows, so the catalogue's text has
        // to take its values from there.
        data.store->applyFamilyRules(rules, {}, 1, 1, Date::now());
        QCOMPARE(ReadingPageModel::ticketValues(data.store.get()), std::make_pair(qint64(3), qint64(2)));
        QVERIFY(text(data.page.catalog(), "rulesLine").endsWith(QStringLiteral("得 3 张心愿券，每答对一题再得 2 张。")));
        // Without a store the defaults 2 and 1 apply, the numbers seen in the other tests' texts.
        QCOMPARE(ReadingPageModel::ticketValues(nullptr), std::make_pair(qint64(2), qint64(1)));
    }

    void chineseModeCard_data()
    {
        QTest::addColumn<qint64>("grade");
        // Three settings, not two: no value means that no choice was made, true allows the input
        // method and false forbids it.
        QTest::addColumn<std::optional<bool>>("inputMethod");
        QTest::addColumn<bool>("pinyinUnlocked");
        QTest::addColumn<QString>("state");
        QTest::addColumn<QString>("instruction");
        const QString keys = QStringLiteral("按键盘字母逐一拼出汉字拼音，无需切换系统输入法");
        const QString inputMethod = QStringLiteral("请切到这台电脑的中文输入法，直接打出汉字并提交上屏文字");
        // Without a choice the grade decides, and grade 2 gets letters alone. The next two rows
        // show an explicit choice overruling it: true brings the picker in grade 2, false
        // withholds it in grade 4.
        QTest::newRow("grade 2, no choice") << qint64(2) << std::optional<bool>() << true << "pinyinOnly" << "";
        QTest::newRow("grade 2, allowed") << qint64(2) << std::optional<bool>(true) << true << "picker" << keys;
        QTest::newRow("grade 4, forbidden") << qint64(4) << std::optional<bool>(false) << true << "pinyinOnly" << "";
        // With letters locked, the input method is the one mode left for grade 3, so there is
        // nothing to pick.
        QTest::newRow("grade 3, letters locked")
            << qint64(3) << std::optional<bool>() << false << "inputMethodOnly" << inputMethod;
    }

    void chineseModeCard()
    {
        QFETCH(qint64, grade);
        QFETCH(std::optional<bool>, inputMethod);
        QFETCH(bool, pinyinUnlocked);
        PageFixture data;
        data.library.setSettings(LearningSettings::make(grade, inputMethod));
        data.library.setLanguageFilter(ReadingLibrary::LanguageFilter::chinese);
        data.page.setPinyinUnlocked(pinyinUnlocked);
        const QVariantMap card = data.page.catalog().value("modeCard").toMap();
        QTEST(text(card, "state"), "state");
        QTEST(text(card, "instruction"), "instruction");
    }

    void quickStartCards()
    {
        PageFixture data;
        data.library.setSettings(LearningSettings::make(3, std::nullopt));
        // The work of the day is Chinese: English shows its first unfinished work of grade 3.
        QVariantMap cards = data.page.catalog().value("quickStart").toMap();
        // en-two stands first in the catalogue but is for grade 2, so the grade and not the order
        // decides.
        QCOMPARE(text(cards, "recommendedWork"), data.byID("en-story").title);
        QVERIFY(!cards.contains("continueTitle"));

        // An unfinished Chinese session by letters.
        data.library.setLanguageFilter(ReadingLibrary::LanguageFilter::chinese);
        data.page.setPinyinUnlocked(true);
        // The preference is set against the session on purpose: it says input method, while the
        // session opened next goes by letters. Continuing must follow the session and turn the
        // preference back.
        data.library.setUseChineseInputMethod(true);
        data.library.open(data.byID("zh-idiom"), false);
        // Closing does not finish the session; it stays in the library, and that is what there is
        // to continue.
        data.library.closeSession();
        cards = data.page.catalog().value("quickStart").toMap();
        QCOMPARE(text(cards, "continueTitle"), QStringLiteral("继续上次 · 拼音"));
        data.page.continueSession();
        QVERIFY(!data.library.useChineseInputMethod());
        QVERIFY(!data.library.current()->usesInputMethod());

        // Everything of the language finished and no session to continue: no section.
        data.library.closeSession();
        // zh-idiom is the fixture's only Chinese work, so finishing it finishes the whole
        // language.
        data.practiseWholeWork(QStringLiteral("zh-idiom"));
        data.library.closeSession();
        cards = data.page.catalog().value("quickStart").toMap();
        QVERIFY(!cards.contains("continueTitle"));
        // Which work the library recommends is not fixed here, so the check only ties the two
        // together: a card may be present if the library has a recommendation.
        QVERIFY(!cards.contains("recommendedWork") || data.library.recommended());
    }

    void previewOfALockedLanguage()
    {
        QList<ReadingWork> works;
        for (const char *id : {"p1", "p2", "p3", "p4", "p5"})
            works.append(proverb(id));
        works.append(mountainIdiom());
        PageFixture data(works);
        const QVariantList kinds = data.page.previewKinds();
        // The idiom is Chinese and must not add a second kind to the preview of the English works.
        QCOMPARE(kinds.size(), 1);
        QCOMPARE(kinds[0].toMap().value("countLine").toString(), QStringLiteral("共 5 篇"));
        // The count covers all five proverbs while the titles stop at three, in catalogue order,
        // so the last one shown is p3.
        const QVariantList titles = kinds[0].toMap().value("titles").toList();
        QCOMPARE(titles.size(), 3);
        QCOMPARE(titles[2].toMap().value("title").toString(), QStringLiteral("Title p3"));
    }
};

// The class uses Q_OBJECT inside a source file, so the generated moc file has to be included after
// it.
KIVORA_REGISTER_TEST(ReadingPageTest)
#include "ReadingPageTest.moc"
