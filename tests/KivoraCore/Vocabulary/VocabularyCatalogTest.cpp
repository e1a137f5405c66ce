/*
 * Checks how the nine grade lists are loaded, shared and refused, and how a word is blanked out of
 * its example. Most loader tests write a complete set of made-up lists to a temporary folder,
 * damage one spot and compare the failure's text; starting from a valid set is what ties the
 * failure to that spot. The shipped lists are reached through the shared catalogue, where sizes,
 * sample words and ambiguous spelling questions are examined. That last check has a helper with
 * test rows of its own.
 */
#include "KivoraCore/Foundation/KivoraError.h"
#include "KivoraCore/Vocabulary/VocabularyCatalog.h"
#include "tests/support/TestRegistry.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QTemporaryDir>
#include <QTest>

#include <memory>
#include <thread>
#include <vector>

using namespace kivora;

namespace {

/// A folder of nine word lists of the right sizes, with made-up cards "wN_i".
class WordListFolder {
public:
    // Writes as many cards as the loader expects for each grade, so that its size check passes
    // until a test changes a file.
    WordListFolder()
    {
        for (int grade = 1; grade <= 9; ++grade) {
            QStringList lines;
            // Grade and index together make the spelling unique, for example "w3x12", because the
            // loader refuses a word that appears twice, even in different grades.
            for (int i = 0; i < VocabularyCatalog::gradeSizes[grade - 1]; ++i)
                lines.append(card(QStringLiteral("w%1x%2").arg(grade).arg(i)));
            write(grade, lines.join(u'\n').toUtf8() + '\n');
        }
    }

    // A card is four fields parted by tabs: spelling, meaning, example and translation. The
    // example holds the spelling as a whole word, as the loader demands.
    static QString card(const QString &spelling)
    {
        return spelling + QStringLiteral("\t意思\tI like ") + spelling + QStringLiteral(" a lot.\t我很喜欢。");
    }

    /// Replaces the file of `grade` with `bytes`.
    void write(int grade, const QByteArray &bytes) const
    {
        QFile file(path(grade));
        // On failure QVERIFY returns without a value, so helpers that use it must be void.
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes);
    }

    /// Replaces the first line of `grade` with `line`.
    void replaceFirstLine(int grade, const QString &line) const
    {
        QFile file(path(grade));
        QVERIFY(file.open(QIODevice::ReadOnly));
        QStringList lines = QString::fromUtf8(file.readAll()).split(u'\n');
        // Closed here because write() opens the same file again and empties it.
        file.close();
        // Swapping a line keeps the number of cards, so the loader meets the planted card and not
        // a list of the wrong size.
        lines[0] = line;
        write(grade, lines.join(u'\n').toUtf8());
    }

    QString path(int grade) const { return m_folder.filePath(QStringLiteral("grade-%1.tsv").arg(grade)); }
    QString folder() const { return m_folder.path(); }

private:
    // Deletes the folder with this object, which must therefore outlive the loading of its lists.
    QTemporaryDir m_folder;
};

/// Pairs of words ("a/b", in spelling order) whose spelling questions look alike: the same
/// meaning shown with the same number of letters, so the other word is equally right.
QStringList spellingTwins(const QList<VocabularyWord> &words)
{
    QHash<std::pair<QString, qsizetype>, QStringList> spellingsByPrompt;
    // Letters are counted as code points; UTF-16 units would count a character outside the basic
    // plane twice.
    for (const VocabularyWord &word : words)
        spellingsByPrompt[{word.meaning, word.spelling.toUcs4().size()}].append(word.spelling);
    QStringList twins;
    for (QStringList spellings : std::as_const(spellingsByPrompt)) {
        // Sorting a copy of the list fixes the order within a pair. Pairs are made of neighbours,
        // so marks, point and score give "marks/point" and "point/score" but no "marks/score".
        spellings.sort();
        for (qsizetype i = 1; i < spellings.size(); ++i)
            twins.append(spellings[i - 1] + u'/' + spellings[i]);
    }
    // A hash has no fixed order, so the pairs are sorted before a test compares them.
    twins.sort();
    return twins;
}

// Turns the loader's failure into its text, and a successful load into an empty string, which no
// expected message equals. An exception of another type passes through and fails the test.
QString loadFailure(const QString &folder)
{
    try {
        VocabularyCatalog::load(folder);
    } catch (const PairingFailure &failure) {
        return QString::fromUtf8(failure.what());
    }
    return QString();
}

} // namespace

class VocabularyCatalogTest : public QObject {
    Q_OBJECT

private slots:
    // The lists the program ships pass the loader's checks and hold words of every grade.
    void shippedListsLoad()
    {
        // This pointer has to stay in scope: the reference below points into a catalogue that is
        // freed with its last holder.
        const std::shared_ptr<const VocabularyCatalog> held = VocabularyCatalog::shared();
        const VocabularyCatalog &catalog = *held;
        QCOMPARE(catalog.grades.keys(), (QList<int>{1, 2, 3, 4, 5, 6, 7, 8, 9}));
        // Grades count from 1 and the size table from 0.
        for (int grade = 1; grade <= 9; ++grade)
            QCOMPARE(catalog.grades[grade].size(), VocabularyCatalog::gradeSizes[grade - 1]);
        QCOMPARE(catalog.words.size(), 1500);
        const VocabularyWord apple = catalog.words.value(QStringLiteral("apple"));
        QCOMPARE(apple.meaning, QStringLiteral("苹果"));
        QCOMPARE(apple.grade, 1);
        // Words are looked up in lower case, while the card keeps its capital letter.
        QCOMPARE(catalog.words.value(QStringLiteral("t-shirt")).spelling, QStringLiteral("T-shirt"));
        // A grade without a list gives a null pointer, which callers must check for.
        QVERIFY(catalog.gradeWords(10) == nullptr);
        QCOMPARE(spellingTwins(catalog.words.values()), QStringList());
    }

    // One catalogue for everyone while anyone holds it, from any thread; freed once nobody
    // does, and loaded again, the same, by the next caller.
    void theSharedListsAreKeptWhileHeldOnly()
    {
        std::shared_ptr<const VocabularyCatalog> first = VocabularyCatalog::shared();
        const std::weak_ptr<const VocabularyCatalog> watched = first;
        // Sized before the threads start, so the references they hold stay valid. Each thread
        // writes its own element, and the elements are read after the joins, so no lock is needed.
        std::vector<std::shared_ptr<const VocabularyCatalog>> others(4);
        std::vector<std::thread> threads;
        for (auto &other : others)
            threads.emplace_back([&other] { other = VocabularyCatalog::shared(); });
        for (std::thread &thread : threads)
            thread.join();
        for (const auto &other : others)
            QCOMPARE(other.get(), first.get());
        // One holder is left, and that is enough to keep the catalogue alive.
        others.clear();
        QVERIFY(!watched.expired());

        // Copied before the reset, since the old catalogue is gone afterwards. The comparison goes
        // by content: a new catalogue's address would prove nothing.
        const QHash<QString, VocabularyWord> words = first->words;
        const QList<VocabularyWord> lastGrade = first->grades.value(9);
        first.reset();
        // Shows that shared() itself keeps no owning pointer.
        QVERIFY(watched.expired());
        const std::shared_ptr<const VocabularyCatalog> again = VocabularyCatalog::shared();
        QCOMPARE(again->words.size(), 1500);
        QCOMPARE(again->words.value(QStringLiteral("apple")).meaning, QStringLiteral("苹果"));
        QVERIFY(again->words == words);
        QVERIFY(again->grades.value(9) == lastGrade);
    }

    void spellingTwinsAreFound_data()
    {
        QTest::addColumn<QList<VocabularyWord>>("words");
        QTest::addColumn<QStringList>("twins");
        // Example and translation stay empty because the twin search looks at meaning and spelling
        // alone.
        const auto word = [](const char *spelling, const char *meaning) {
            return VocabularyWord{QString::fromUtf8(spelling), QString::fromUtf8(meaning), QString(), QString(), 8};
        };
        QTest::newRow("same meaning, same length")
            << QList<VocabularyWord>{word("graph", "图表"), word("chart", "图表")} << QStringList{"chart/graph"};
        QTest::newRow("same meaning, other length")
            << QList<VocabularyWord>{word("bike", "自行车"), word("bicycle", "自行车")} << QStringList();
        QTest::newRow("same length, other meaning")
            << QList<VocabularyWord>{word("graph", "曲线图"), word("chart", "图表")} << QStringList();
        QTest::newRow("three alike")
            << QList<VocabularyWord>{word("score", "分数"), word("marks", "分数"), word("point", "分数")}
            << QStringList{"marks/point", "point/score"};
    }

    // The check the shipped lists must pass: a spelling question shows the meaning and the
    // number of letters, which must point at one word only.
    void spellingTwinsAreFound()
    {
        QFETCH(QList<VocabularyWord>, words);
        QFETCH(QStringList, twins);
        QCOMPARE(spellingTwins(words), twins);
    }

    void faultyListsFail_data()
    {
        QTest::addColumn<int>("grade");
        QTest::addColumn<QString>("firstLine");
        QTest::addColumn<QString>("failure");
        const QString incomplete = QStringLiteral("词卡内容不完整。");
        QTest::newRow("three fields") << 4 << "cat\t猫\tA cat." << incomplete;
        QTest::newRow("five fields") << 4 << "cat\t猫\tA cat.\t一只猫。\textra" << incomplete;
        QTest::newRow("empty meaning") << 4 << "cat\t\tA cat.\t一只猫。" << incomplete;
        // Spaces around a spelling or meaning are refused, not trimmed away.
        QTest::newRow("padded spelling") << 4 << " cat\t猫\tA cat.\t一只猫。" << incomplete;
        QTest::newRow("padded meaning") << 4 << "cat\t猫 \tA cat.\t一只猫。" << incomplete;
        // "Apples" does not count as "apple", just as "category" below does not contain "cat". A
        // missing word and a repeated one share a message, so the repeat row's example does hold
        // its word, leaving the repetition as its sole fault.
        QTest::newRow("example without the word") << 2 << "apple\t苹果\tApples are red.\t苹果是红的。"
                                                   << QStringLiteral("词条重复或例句缺少目标词：apple");
        QTest::newRow("part of a longer word") << 2 << "cat\t猫\tA category.\t一个类别。"
                                               << QStringLiteral("词条重复或例句缺少目标词：cat");
        // The card of grade 1 is "w1x0"; the same word in capitals in grade 5 repeats it.
        QTest::newRow("repeat across grades") << 5 << "W1X0\t意思\tSay W1X0.\t说。"
                                              << QStringLiteral("词条重复或例句缺少目标词：W1X0");
    }

    // One faulty card makes the whole catalogue unavailable with the card's problem.
    void faultyListsFail()
    {
        QFETCH(int, grade);
        QFETCH(QString, firstLine);
        QFETCH(QString, failure);
        WordListFolder lists;
        lists.replaceFirstLine(grade, firstLine);
        QCOMPARE(loadFailure(lists.folder()), failure);
    }

    void missingOrShortListFails()
    {
        WordListFolder lists;
        QVERIFY(QFile::remove(lists.path(7)));
        QCOMPARE(loadFailure(lists.folder()), QStringLiteral("缺少7 年级词库。"));

        // A new set is needed, as the first one would go on failing for its missing grade 7.
        WordListFolder shortList;
        // The one card is valid in itself, so the number of cards is what fails.
        shortList.write(3, WordListFolder::card(QStringLiteral("only")).toUtf8());
        QCOMPARE(loadFailure(shortList.folder()), QStringLiteral("年级词库不完整。"));
    }

    // Every newline character ends a card; blank lines and a missing final line end do not
    // matter, and CR LF leaves nothing behind in the translation.
    void lineEndsAndBlankLines()
    {
        WordListFolder lists;
        // The eight ends take turns, so all of them occur among the 60 cards.
        const QStringList ends{QStringLiteral("\r\n"), QStringLiteral("\r"),       QStringLiteral("\n\n\n"),
                               QStringLiteral("\v"),   QStringLiteral("\f"),       QString(QChar(0x85)),
                               QString(QChar(0x2028)), QString(QChar(0x2029))};
        QString text;
        for (int i = 0; i < VocabularyCatalog::gradeSizes[0]; ++i)
            text += WordListFolder::card(QStringLiteral("w1x%1").arg(i)) + ends[i % ends.size()];
        // Removes the end of the last card. With 60 cards that is ends[59 % 8], or ends[3], the
        // single "\v".
        text.chop(ends[(VocabularyCatalog::gradeSizes[0] - 1) % ends.size()].size());
        lists.write(1, text.toUtf8());
        const VocabularyCatalog catalog = VocabularyCatalog::load(lists.folder());
        // The triple newline leaves blank lines between cards, which must not add to the 60.
        QCOMPARE(catalog.grades[1].size(), 60);
        // The translation is the last field, where a leftover carriage return would show.
        for (const VocabularyWord &word : catalog.grades[1])
            QCOMPARE(word.translation, QStringLiteral("我很喜欢。"));
    }

    // A translation of spaces only is not empty and passes the field check.
    void spacesOnlyTranslationIsAField()
    {
        WordListFolder lists;
        // Unlike a padded meaning, the spaces are accepted, and they come back untrimmed.
        lists.replaceFirstLine(6, QStringLiteral("kite\t风筝\tFly a kite.\t  "));
        QCOMPARE(VocabularyCatalog::load(lists.folder()).words.value(QStringLiteral("kite")).translation,
                 QStringLiteral("  "));
    }

    void cloze_data()
    {
        QTest::addColumn<QString>("spelling");
        QTest::addColumn<QString>("example");
        QTest::addColumn<QString>("expected");
        // The blank has four underscores whatever the word's length, and capitals in the example
        // do not matter.
        QTest::newRow("every case") << "cat" << "The cat sat on the Cat mat." << "The ____ sat on the ____ mat.";
        QTest::newRow("longer word untouched") << "cat" << "A category." << "A category.";
        QTest::newRow("apostrophe literal") << "o'clock" << "It is seven o'clock." << "It is seven ____.";
        QTest::newRow("hyphen literal") << "T-shirt" << "This t-shirt is small." << "This ____ is small.";
        QTest::newRow("phrase") << "ice cream" << "I like ice cream." << "I like ____.";
        // The spelling is matched as plain text: read as a pattern, "T.V" would blank out "TxV" as
        // well.
        QTest::newRow("dot is no wildcard") << "T.V" << "A T.V set, not a TxV set." << "A ____ set, not a TxV set.";
        // A comma right after the word ends it as a space would, so both places are blanked.
        QTest::newRow("start of sentence") << "run" << "Run, run, as fast as you can!"
                                           << "____, ____, as fast as you can!";
    }

    void cloze()
    {
        QFETCH(QString, spelling);
        QFETCH(QString, example);
        QFETCH(QString, expected);
        // The values follow the card's field order with the grade last. The outer parentheses keep
        // the macro from splitting at the commas in the braces.
        QCOMPARE((VocabularyWord{spelling, QStringLiteral("意思"), example, QStringLiteral("译文"), 1}.cloze()), expected);
    }
};

KIVORA_REGISTER_TEST(VocabularyCatalogTest)
#include "VocabularyCatalogTest.moc"
