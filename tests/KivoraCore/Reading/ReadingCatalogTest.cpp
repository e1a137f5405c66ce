/*
 * Checks the reading catalogue at three levels: decoding single works from JSON, validating a list
 * of works, and loading a file, ending with the catalogue that ships. Most validation cases start
 * from one sound list of two works and change a single thing, so a failure points at one rule.
 * Validation drops works without a review, while loading a file refuses them. A helper turns the
 * thrown error into text, which lets passing and failing rows share one comparison.
 */
#include "KivoraCore/Foundation/JsonCoding.h"
#include "KivoraCore/Foundation/JsonError.h"
#include "KivoraCore/Foundation/JsonSerialization.h"
#include "KivoraCore/Foundation/KivoraError.h"
#include "KivoraCore/Reading/ReadingCatalog.h"
#include "tests/KivoraCore/Reading/ReadingTestSupport.h"
#include "tests/support/StandardMetaTypes.h"
#include "tests/support/TestRegistry.h"

#include <QFile>
#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>

#include <functional>

using namespace kivora;
using namespace kivora::testing;

namespace {

/// A mutation that breaks (or keeps) an otherwise sound catalogue of two works.
struct CatalogCase {
    // Becomes the name of the test row, so it should be unique within the table.
    const char *name;
    // Receives the test's own copy of the sound catalogue and edits it in place. Index 0 is the
    // grammar work and index 1 the classical one.
    std::function<void(QList<ReadingWork> &)> change;
    /// The failure text expected, or empty when the catalogue passes.
    QString failure;
};

ReadingWork soundGrammar()
{
    // The tab is deliberate: the unchanged catalogue must pass, which shows that a tab is accepted
    // where the line break row is refused.
    ReadingWork grammar = work(QStringLiteral("g1"), ReadingKind::grammar,
                               {englishSegment(QStringLiteral("She is\trunning home."))});
    // Must occur in the text as a single word in the same letter case. A case that replaces the
    // text has to keep this word, or it would fail for the highlight instead of its own rule.
    grammar.segments[0].highlight = QStringLiteral("running");
    return grammar;
}

// The order matters, since the mutations and the file test address the works by index. The
// classical line has five letters and five syllables; its comma takes none.
QList<ReadingWork> soundCatalogue()
{
    return {soundGrammar(),
            work(QStringLiteral("c1"), ReadingKind::classical,
                 {chineseSegment(QStringLiteral("白日依山尽，"), {QStringLiteral("bái"), QStringLiteral("rì"),
                                                            QStringLiteral("yī"), QStringLiteral("shān"),
                                                            QStringLiteral("jìn")})},
                 ReadingCurriculum{2, 1, QStringLiteral("古诗"), QStringLiteral("第一单元")})};
}

// The failure text is this prefix followed by the id of the offending work, so an empty id leaves
// the prefix alone.
const QString fix = QStringLiteral("阅读材料需要修正：");

// The table read by both the data function and the test. Limits are probed from outside: grades 0
// and 7, term 3, three questions, and stories of two and seven sections. The story whose moral is
// only spaces passes with three sections, so three is within the limit, and only a truly empty
// moral is refused.
const QList<CatalogCase> &catalogCases()
{
    // Built once, on the first call, when the namespace-level prefix is already initialised. An
    // index taken by the data function therefore names the same case in the test.
    static const QList<CatalogCase> cases = {
        {"sound", [](QList<ReadingWork> &) {}, {}},
        {"repeated id names it", [](QList<ReadingWork> &w) { w.append(w[0]); }, fix + "g1"},
        {"empty id gives the bare prefix", [](QList<ReadingWork> &w) { w[0].id.clear(); }, fix},
        {"empty title", [](QList<ReadingWork> &w) { w[0].title.clear(); }, fix + "g1"},
        {"empty source", [](QList<ReadingWork> &w) { w[0].source.clear(); }, fix + "g1"},
        {"no sections", [](QList<ReadingWork> &w) { w[0].segments.clear(); }, fix + "g1"},
        {"grade 0", [](QList<ReadingWork> &w) { w[1].curriculum->grade = 0; }, fix + "c1"},
        {"grade 7", [](QList<ReadingWork> &w) { w[1].curriculum->grade = 7; }, fix + "c1"},
        {"term 3", [](QList<ReadingWork> &w) { w[1].curriculum->term = 3; }, fix + "c1"},
        {"no question", [](QList<ReadingWork> &w) { w[0].segments[0].quiz.clear(); }, fix + "g1"},
        {"three questions", [](QList<ReadingWork> &w) { w[0].segments[0].quiz = {question(), question(), question()}; }, fix + "g1"},
        {"typographic apostrophe", [](QList<ReadingWork> &w) { w[0].segments[0].text = QStringLiteral("She’s running."); }, fix + "g1"},
        {"em dash", [](QList<ReadingWork> &w) { w[0].segments[0].text = QStringLiteral("She is running—home."); }, fix + "g1"},
        {"accented letter", [](QList<ReadingWork> &w) { w[0].segments[0].text = QStringLiteral("She is running café."); }, fix + "g1"},
        {"line break", [](QList<ReadingWork> &w) { w[0].segments[0].text = QStringLiteral("She is\nrunning."); }, fix + "g1"},
        {"six syllables for five letters", [](QList<ReadingWork> &w) { w[1].segments[0].pinyin->append(QStringLiteral("le")); }, fix + "c1"},
        {"capitalised syllable", [](QList<ReadingWork> &w) { (*w[1].segments[0].pinyin)[0] = QStringLiteral("Bái"); }, fix + "c1"},
        {"apostrophe in a syllable", [](QList<ReadingWork> &w) { (*w[1].segments[0].pinyin)[0] = QStringLiteral("b'ai"); }, fix + "c1"},
        {"u with umlaut and tone passes", [](QList<ReadingWork> &w) { (*w[1].segments[0].pinyin)[0] = QStringLiteral("lǜ"); }, {}},
        {"letter number counts as a letter", [](QList<ReadingWork> &w) { w[1].segments[0].text = QStringLiteral("白日〇山尽"); }, {}},
        {"Chinese work without pinyin", [](QList<ReadingWork> &w) { w[1].segments[0].pinyin.reset(); }, fix + "c1"},
        {"English work with pinyin", [](QList<ReadingWork> &w) { w[0].segments[0].pinyin = QStringList{QStringLiteral("a")}; }, fix + "g1"},
        {"highlight of two words", [](QList<ReadingWork> &w) { w[0].segments[0].highlight = QStringLiteral("is running"); }, fix + "g1"},
        {"highlight in another case", [](QList<ReadingWork> &w) { w[0].segments[0].highlight = QStringLiteral("Running"); }, fix + "g1"},
        {"contraction highlight", [](QList<ReadingWork> &w) { w[0].segments[0].text = QStringLiteral("She's here."); w[0].segments[0].highlight = QStringLiteral("She's"); }, fix + "g1"},
        {"answer equals choice count", [](QList<ReadingWork> &w) { w[0].segments[0].quiz[0].answer = 3; }, fix + "g1"},
        {"negative answer", [](QList<ReadingWork> &w) { w[0].segments[0].quiz[0].answer = -1; }, fix + "g1"},
        {"repeated choices", [](QList<ReadingWork> &w) { w[0].segments[0].quiz[0].choices = {QStringLiteral("a"), QStringLiteral("a")}; }, fix + "g1"},
        {"empty choice", [](QList<ReadingWork> &w) { w[0].segments[0].quiz[0].choices = {QStringLiteral("a"), QString()}; }, fix + "g1"},
        {"one choice", [](QList<ReadingWork> &w) { w[0].segments[0].quiz[0].choices = {QStringLiteral("a")}; w[0].segments[0].quiz[0].answer = 0; }, fix + "g1"},
        {"fable of two sections", [](QList<ReadingWork> &w) { w.append(work(QStringLiteral("s1"), ReadingKind::story, {englishSegment(QStringLiteral("a")), englishSegment(QStringLiteral("b"))})); }, fix + "s1"},
        {"fable of seven sections", [](QList<ReadingWork> &w) { w.append(work(QStringLiteral("s1"), ReadingKind::story, QList<ReadingSegment>(7, englishSegment(QStringLiteral("a"))))); }, fix + "s1"},
        {"fable with empty moral", [](QList<ReadingWork> &w) { w.append(work(QStringLiteral("s1"), ReadingKind::story, QList<ReadingSegment>(3, englishSegment(QStringLiteral("a"))))); w.last().moral = QString(); }, fix + "s1"},
        {"fable with a moral of spaces", [](QList<ReadingWork> &w) { w.append(work(QStringLiteral("s1"), ReadingKind::story, QList<ReadingSegment>(3, englishSegment(QStringLiteral("a"))))); w.last().moral = QStringLiteral("  "); }, {}},
        {"only the last work broken", [](QList<ReadingWork> &w) { w.append(proverb(QStringLiteral("last"), QString())); }, fix + "last"},
    };
    // The last row breaks only the work appended at the end. It shows that validation reaches the
    // whole list and names the broken work, not the first one.
    return cases;
}

/// The choice position that holds more than half of the right answers of `works`, if one
/// does: a child who always picks that position would earn most questions' tickets.
std::optional<qint64> crowdedAnswerPosition(const QList<ReadingWork> &works)
{
    // Counts are pooled over all works, because a position can be crowded overall without standing
    // out in a single work. A position seen for the first time starts at 0.
    QHash<qint64, int> rightAnswersAt;
    int questions = 0;
    for (const ReadingWork &work : works) {
        for (const ReadingSegment &segment : work.segments) {
            for (const ReadingQuestion &question : segment.quiz) {
                ++rightAnswersAt[question.answer];
                ++questions;
            }
        }
    }
    for (auto position = rightAnswersAt.cbegin(); position != rightAnswersAt.cend(); ++position) {
        // Doubling the count avoids a rounded half: 2 of 4 gives 4 > 4, which is not crowded,
        // while 3 of 5 gives 6 > 5, which is. At most one position can hold more than half, so the
        // unordered walk of the hash does not affect the result.
        if (2 * position.value() > questions)
            return position.key();
    }
    // Also the answer for works without questions, where the loop has nothing to visit.
    return std::nullopt;
}

// Returns the message of a KivoraError, or an empty string when the action finishes. Exceptions of
// unrelated types are not caught here and so cannot pass for an expected failure.
QString validationFailureOf(const std::function<void()> &action)
{
    try {
        action();
    } catch (const KivoraError &error) {
        return error.message();
    }
    return {};
}

} // namespace

class ReadingCatalogTest : public QObject {
    Q_OBJECT

private slots:
    void contentRules_data()
    {
        QTest::addColumn<int>("index");
        // A row carries only the index; the test looks up the mutation and the expected text
        // itself.
        for (int i = 0; i < catalogCases().size(); ++i)
            QTest::newRow(catalogCases().at(i).name) << i;
    }

    void contentRules()
    {
        QFETCH(int, index);
        const CatalogCase &check = catalogCases().at(index);
        // A fresh catalogue for each row, so that one mutation cannot reach the next.
        QList<ReadingWork> works = soundCatalogue();
        check.change(works);
        QCOMPARE(validationFailureOf([&works] { ReadingCatalog::validate(works); }), check.failure);
    }

    void answerPositionsAreChecked_data()
    {
        QTest::addColumn<QList<qint64>>("answers");
        QTest::addColumn<std::optional<qint64>>("crowded");
        QTest::newRow("always the first") << QList<qint64>{0, 0, 0} << std::optional<qint64>(0);
        QTest::newRow("spread") << QList<qint64>{0, 1, 2, 1, 0, 2} << std::optional<qint64>();
        // Two of four is the boundary: exactly half is still accepted, and the next row goes one
        // answer beyond it.
        QTest::newRow("exactly half") << QList<qint64>{2, 2, 0, 1} << std::optional<qint64>();
        QTest::newRow("one more than half") << QList<qint64>{2, 2, 2, 0, 1} << std::optional<qint64>(2);
    }

    /// The check the shipped catalogue must pass finds a position that holds more than half
    /// of the right answers, counted over every question of every work.
    void answerPositionsAreChecked()
    {
        QFETCH(QList<qint64>, answers);
        QFETCH(std::optional<qint64>, crowded);
        QList<ReadingWork> works;
        // Spreads the answers over works of two questions each, so the count has to cross work
        // borders. Five answers give works w0, w2 and w4 with 2, 2 and 1 questions.
        for (qsizetype i = 0; i < answers.size(); i += 2) {
            // The minimum keeps an odd last answer from asking for a second question, for which
            // `answers` would have no entry.
            ReadingSegment segment = englishSegment(QStringLiteral("ab"), int(std::min<qsizetype>(2, answers.size() - i)));
            for (qsizetype q = 0; q < segment.quiz.size(); ++q)
                segment.quiz[q].answer = answers[i + q];
            works.append(work(QStringLiteral("w%1").arg(i), ReadingKind::poem, {segment}));
        }
        QCOMPARE(crowdedAnswerPosition(works), crowded);
    }

    void validationKeepsOnlyReviewedWorks()
    {
        QList<ReadingWork> works = soundCatalogue();
        // A review of nothing but white space counts as none. The work is left out of the result
        // without an error, so a caller sees a shorter list instead of a failure.
        works[0].reviewedBy = QStringLiteral(" \n ");
        const QList<ReadingWork> reviewed = ReadingCatalog::validate(works);
        QCOMPARE(reviewed.size(), 1);
        QCOMPARE(reviewed.first().id, QStringLiteral("c1"));
    }

    void loadRefusesMissingOrUnreviewedCatalogues_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QString>("failure");
        // Builds a file of two works in which only the second has its review changed; a single
        // unreviewed work must be enough to refuse the whole file. An undefined value stands for
        // removing the key, which keeps that case apart from a review of null.
        const auto withReview = [](const QJsonValue &review) {
            QJsonArray works;
            for (const ReadingWork &work : soundCatalogue())
                works.append(work.toJson());
            QJsonObject last = works.last().toObject();
            if (review.isUndefined())
                last.remove(QStringLiteral("reviewedBy"));
            else
                last.insert(QStringLiteral("reviewedBy"), review);
            // toObject() returned a copy, so the edited work has to be put back into the array.
            works[1] = last;
            return Json::serialize(works);
        };
        // A file without works is valid: loading sets no minimum, and there is nothing that lacks
        // a review.
        QTest::newRow("empty array loads") << QByteArray("[]") << QString();
        QTest::newRow("all reviewed") << withReview(QStringLiteral("审读：编辑组")) << QString();
        QTest::newRow("review missing") << withReview(QJsonValue::Undefined) << QStringLiteral("正式内容包缺少审核记录。");
        QTest::newRow("review null") << withReview(QJsonValue::Null) << QStringLiteral("正式内容包缺少审核记录。");
        QTest::newRow("review empty") << withReview(QString()) << QStringLiteral("正式内容包缺少审核记录。");
        QTest::newRow("review of spaces") << withReview(QStringLiteral("  ")) << QStringLiteral("正式内容包缺少审核记录。");
    }

    void loadRefusesMissingOrUnreviewedCatalogues()
    {
        QFETCH(QByteArray, file);
        QFETCH(QString, failure);
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("works.json"));
        QFile out(path);
        QVERIFY(out.open(QIODevice::WriteOnly));
        out.write(file);
        // Closing flushes the buffered bytes. Without it the loader could open the file before its
        // content is there.
        out.close();
        QCOMPARE(validationFailureOf([&path] { ReadingCatalog::load(path); }), failure);
    }

    void loadWithoutFileFails()
    {
        // The folder is new and nothing is written to it, so the path is certain not to exist.
        QTemporaryDir folder;
        QCOMPARE(validationFailureOf([&folder] { ReadingCatalog::load(folder.filePath(QStringLiteral("works.json"))); }),
                 QStringLiteral("找不到已审核阅读内容包。"));
    }

    // Each row sets one key on a sound work. Known keys must have the right type and exact
    // spelling, while an unlisted key is ignored and a null moral reads as no moral.
    void decodingIsStrict_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QJsonValue>("value");
        QTest::addColumn<bool>("decodes");
        QTest::newRow("kind in another case") << "kind" << QJsonValue(QStringLiteral("Grammar")) << false;
        QTest::newRow("unknown kind") << "kind" << QJsonValue(QStringLiteral("novel")) << false;
        QTest::newRow("title not text") << "title" << QJsonValue(3) << false;
        QTest::newRow("unlisted key ignored") << "colour" << QJsonValue(QStringLiteral("red")) << true;
        QTest::newRow("moral null is absent") << "moral" << QJsonValue(QJsonValue::Null) << true;
    }

    void decodingIsStrict()
    {
        QFETCH(QString, key);
        QFETCH(QJsonValue, value);
        QFETCH(bool, decodes);
        QJsonObject object = soundGrammar().toJson().toObject();
        // Replaces the key if the work already has it and adds it otherwise, so one statement
        // serves both the wrong values and the unlisted key.
        object.insert(key, value);
        bool decoded = true;
        try {
            // The decoded work is not needed; only whether a DecodingError is thrown counts.
            ReadingWork::fromJson(object);
        } catch (const DecodingError &) {
            decoded = false;
        }
        QCOMPARE(decoded, decodes);
    }

    void fractionalAnswerFailsDecoding()
    {
        // The namespace is required here: the variable being declared already hides the function
        // of the same name inside its own initialiser.
        QJsonObject question = testing::question().toJson().toObject();
        // Half a position must be refused, not cut down to 0, which would quietly make the first
        // choice the right one.
        question.insert(QStringLiteral("answer"), 0.5);
        QVERIFY_THROWS_EXCEPTION(DecodingError, ReadingQuestion::fromJson(question));
    }

    void derivedTexts()
    {
        const ReadingSegment green = chineseSegment(QStringLiteral("绿水"), {QStringLiteral("lǜ"), QStringLiteral("shuǐ")});
        // The typed form drops the tone marks and writes ü as v, so the two syllables become "lv"
        // and "shui", joined without a space.
        QCOMPARE(green.typingText(), QStringLiteral("lvshui"));
        QCOMPARE(englishSegment(QStringLiteral("I am.")).typingText(), QStringLiteral("I am."));
        QCOMPARE((ReadingCurriculum{3, 1, QStringLiteral("t"), QStringLiteral("r")}.label()), QStringLiteral("3 年级上册"));
        QCOMPARE((ReadingCurriculum{3, 2, QStringLiteral("t"), QStringLiteral("r")}.label()), QStringLiteral("3 年级下册"));
        // The values sit on the edges of the steps: 0 earns nothing, 1 and 20 both earn one point,
        // and 21 is the first to earn two.
        QCOMPARE(ReadingPoints::points(0), 0);
        QCOMPARE(ReadingPoints::points(1), 1);
        QCOMPARE(ReadingPoints::points(20), 1);
        QCOMPARE(ReadingPoints::points(21), 2);
        QCOMPARE(ReadingKinds::fromRawValue(QStringLiteral("textbookEnglish")), ReadingKind::textbookEnglish);
        QCOMPARE(ReadingKinds::fromRawValue(QStringLiteral("Grammar")), std::nullopt);
    }

    /// The catalogue the program ships loads through the real loader and covers what the
    /// reading pages offer: every kind, and every grade with both terms.
    void shippedCatalogueLoads()
    {
        const QList<ReadingWork> &works = ReadingCatalog::works();
        // Loads the resource afresh and compares it with what works() hands out, so both ways in
        // must agree.
        QCOMPARE(ReadingCatalog::load(ReadingCatalog::resourcePath()), works);
        QSet<ReadingKind> kinds;
        // Pairs of grade and term. Keeping them together matters: a grade present in one term only
        // must still fail the loop at the end.
        QSet<std::pair<qint64, qint64>> gradeTerms;
        for (const ReadingWork &work : works) {
            kinds.insert(work.kind);
            if (work.curriculum)
                gradeTerms.insert({work.curriculum->grade, work.curriculum->term});
            // The limit of six sections is checked here for works of all kinds, and the id in the
            // message tells which one is too long.
            QVERIFY2(work.segments.size() <= 6, qPrintable(work.id));
        }
        // Choices are shown in file order: the right answers must not gather at one place.
        const std::optional<qint64> crowded = crowdedAnswerPosition(works);
        // The message reads the position through value_or, so building it is valid even when no
        // position is crowded.
        QVERIFY2(!crowded, qPrintable(QStringLiteral("choice %1 holds most right answers").arg(crowded.value_or(-1))));
        // The set holds each kind once, so equal sizes mean that no kind lacks a work.
        QCOMPARE(kinds.size(), qsizetype(ReadingKinds::all.size()));
        // Six grades with two terms each make twelve pairs, and a failure names the missing one,
        // such as 4/2.
        for (qint64 grade = 1; grade <= 6; ++grade) {
            for (qint64 term = 1; term <= 2; ++term)
                QVERIFY2(gradeTerms.contains({grade, term}), qPrintable(QStringLiteral("%1/%2").arg(grade).arg(term)));
        }
    }
};

KIVORA_REGISTER_TEST(ReadingCatalogTest)
#include "ReadingCatalogTest.moc"
