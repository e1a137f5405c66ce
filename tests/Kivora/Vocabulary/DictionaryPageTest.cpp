#include "Kivora/Vocabulary/DictionaryPageModel.h"
#include "tests/support/TestRegistry.h"

#include <QAtomicInt>
#include <QCoreApplication>
#include <QSignalSpy>
#include <QTest>
#include <QThreadPool>

using namespace kivora;

namespace {

using State = DictionaryPageModel::State;

/// Lets every look-up started so far finish and deliver its answer.
void settle(DictionaryPageModel &page)
{
    for (int pass = 0; pass < 3; ++pass) {
        QThreadPool::globalInstance()->waitForDone();
        page.waitForDefinitionQueue();
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }
}

/// A definition source that counts its questions and answers `answer`.
struct CountingDefinitions {
    QAtomicInt asked;
    std::optional<QString> answer;

    CountingDefinitions()
    {
        DictionaryPageModel::setDefinitionSource([this](const QString &) {
            asked.fetchAndAddRelaxed(1);
            return answer;
        });
    }
    ~CountingDefinitions() { DictionaryPageModel::setDefinitionSource({}); }
};

State lookUp(DictionaryPageModel &page, const QString &term)
{
    page.setInput(term);
    page.submit();
    settle(page);
    return page.state();
}

} // namespace

class DictionaryPageTest : public QObject {
    Q_OBJECT

private slots:
    void hanMarksAChineseTerm_data()
    {
        QTest::addColumn<QString>("term");
        QTest::addColumn<bool>("chinese");
        QTest::newRow("English") << "apple" << false;
        QTest::newRow("Chinese") << "苹果" << true;
        QTest::newRow("mixed") << "apple苹果" << true;
        QTest::newRow("empty") << "" << false;
        QTest::newRow("kana only") << "りんご" << false;
    }

    void hanMarksAChineseTerm()
    {
        QFETCH(QString, term);
        QTEST(DictionaryPageModel::containsHan(term), "chinese");
    }

    // The word lists answer first: a spelling in any case, or a Chinese meaning (cards
    // sorted by spelling).
    void theWordListsAnswerFirst_data()
    {
        QTest::addColumn<QString>("term");
        QTest::addColumn<QString>("firstSpelling");
        QTest::newRow("Chinese meaning") << "苹果" << "apple";
        QTest::newRow("spelling in capitals") << "  Apple " << "apple";
    }

    void theWordListsAnswerFirst()
    {
        QFETCH(QString, term);
        DictionaryPageModel page;
        page.setInput(term);
        page.submit();
        // Answered at once on the GUI thread, without waiting for the dictionary.
        QCOMPARE(page.state(), State::Words);
        QCOMPARE(page.term(), term.trimmed());
        QCOMPARE(page.input(), term);
        QTEST(page.words().first().toMap().value("spelling").toString(), "firstSpelling");
        QVERIFY(!page.words().first().toMap().value("example").toString().isEmpty());
    }

    // Terms the lists lack go to the bilingual dictionary in the background; Chinese terms
    // it lacks end there, English ones ask the definition source.
    void theDictionaryAndDefinitionsAnswerTheRest()
    {
        CountingDefinitions definitions;
        DictionaryPageModel page;
        page.setInput(QStringLiteral("deoxyribonucleic acid"));
        page.submit();
        QCOMPARE(page.state(), State::LookingUp);
        settle(page);
        QCOMPARE(page.state(), State::Translations);
        QVERIFY(page.shownTranslations().contains(QStringLiteral("去氧核糖核酸")));
        QVERIFY(!page.termIsChinese());

        QCOMPARE(lookUp(page, QStringLiteral("龘龘不存在")), State::NoMatch);
        QCOMPARE(definitions.asked.loadRelaxed(), 0);

        QCOMPARE(lookUp(page, QStringLiteral("qwxzv")), State::NoMatch);
        QCOMPARE(definitions.asked.loadRelaxed(), 1);

        definitions.answer = QStringLiteral("  first • second  ");
        QCOMPARE(lookUp(page, QStringLiteral("qwxzv")), State::Definition);
        QCOMPARE(page.definition(), QStringLiteral("first\n• second"));
        QCOMPARE(page.definitionToggle(), QStringLiteral("展开完整释义"));
        QCOMPARE(page.definitionLines(), 5);
        page.toggleExpanded();
        QCOMPARE(page.definitionToggle(), QStringLiteral("收起释义"));
        QCOMPARE(page.definitionLines(), 0);
        // A new submission folds the answer again.
        QCOMPARE(lookUp(page, QStringLiteral("qwxzv")), State::Definition);
        QVERIFY(!page.expanded());
    }

    // Six entries show before the list opens; the button counts all of them.
    void longAnswersFoldAfterSix()
    {
        DictionaryPageModel page;
        QCOMPARE(lookUp(page, QStringLiteral("开")), State::Translations);
        QVERIFY(page.termIsChinese());
        QCOMPARE(page.shownTranslations().size(), 6);
        const QString toggle = page.translationsToggle();
        QVERIFY(toggle.startsWith(QStringLiteral("查看全部释义（")));
        page.toggleExpanded();
        const int all = int(page.shownTranslations().size());
        QVERIFY(all >= 7);
        QCOMPARE(toggle, QStringLiteral("查看全部释义（%1）").arg(all));
        QCOMPARE(page.translationsToggle(), QStringLiteral("收起"));
    }

    void definitionsExpandWhenLongOrBulleted_data()
    {
        QTest::addColumn<QString>("definition");
        QTest::addColumn<bool>("expands");
        QTest::newRow("160 characters") << QString(160, u'a') << false;
        QTest::newRow("161 characters") << QString(161, u'a') << true;
        QTest::newRow("bullet") << "a • b" << true;
        QTest::newRow("line break") << "a\nb" << true;
        QTest::newRow("short") << "a fruit" << false;
    }

    void definitionsExpandWhenLongOrBulleted()
    {
        QFETCH(QString, definition);
        QTEST(DictionaryPageModel::definitionExpands(definition), "expands");
    }

    // Only the newest submission's answer is shown, even when an older one arrives later;
    // a blank field submits nothing.
    void onlyTheNewestAnswerCounts()
    {
        DictionaryPageModel page;
        QSignalSpy changes(&page, &DictionaryPageModel::resultChanged);
        page.setInput(QStringLiteral(" \n "));
        QVERIFY(!page.canSubmit());
        page.submit();
        QCOMPARE(page.state(), State::Empty);
        QCOMPARE(changes.count(), 0);

        page.setInput(QStringLiteral("deoxyribonucleic acid"));
        page.submit();
        page.setInput(QStringLiteral("苹果"));
        page.submit();
        settle(page);
        QCOMPARE(page.state(), State::Words);
        QCOMPARE(page.term(), QStringLiteral("苹果"));
        QVERIFY(page.shownTranslations().isEmpty());
    }
};

KIVORA_REGISTER_TEST(DictionaryPageTest)
#include "DictionaryPageTest.moc"
