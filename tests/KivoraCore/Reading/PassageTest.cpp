/*
 * Checks how typed text is scored against a passage and how a passage is cut into windows for
 * typing. Both parts are table-driven: a data function lists inputs with expected results, and its
 * test makes one call per row. Windows are reduced to text and range before comparison, with a
 * printer so that a failure shows readable lists. The syllables left out by that reduction get a
 * test of their own.
 */
#include "KivoraCore/Reading/PassageComparison.h"
#include "KivoraCore/Reading/PassageWindow.h"
#include "tests/KivoraCore/Reading/ReadingTestSupport.h"
#include "tests/support/TestRegistry.h"

#include <QTest>

using namespace kivora;
using namespace kivora::testing;

using Positions = QList<qsizetype>;

namespace {

// The part of a window the split table compares. The range is half open, and its unit depends on
// the mode: typed pinyin letters, or characters of the text for English and input method typing.
struct WindowShape {
    QString text;
    qsizetype start;
    qsizetype end;
    bool operator==(const WindowShape &) const = default;
};

QList<WindowShape> shapes(const QList<PassageWindow> &windows)
{
    QList<WindowShape> result;
    for (const PassageWindow &window : windows)
        result.append({window.text, window.start, window.end});
    return result;
}

} // namespace

namespace QTest {
// QTEST compares the lists whole: a failure prints them whole.
template <>
char *toString(const QList<WindowShape> &shapes)
{
    QStringList shown;
    for (const WindowShape &shape : shapes)
        shown.append(QStringLiteral("%1 (%2-%3)").arg(shape.text).arg(shape.start).arg(shape.end));
    // Qt Test releases the result with delete[], so it must be a heap copy, not a pointer into the
    // temporary string.
    return qstrdup(qPrintable(shown.join(QStringLiteral(", "))));
}
} // namespace QTest

class PassageTest : public QObject {
    Q_OBJECT

private slots:
    // In these rows attempts is the sum of correct, wrong, missing and extra characters.
    // Differences are positions in the expected text, not in the typed one.
    void comparison_data()
    {
        QTest::addColumn<QString>("expected");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<qsizetype>("correct");
        QTest::addColumn<qsizetype>("attempts");
        QTest::addColumn<Positions>("differences");
        QTest::addColumn<qsizetype>("extras");
        // Width, the ideographic stop and outer spaces are evened out before comparing, so all six
        // characters count as correct.
        QTest::newRow("full width and ideographic stop") << QStringLiteral("Ｈｅｌｌｏ。") << QStringLiteral(" Hello. ")
                                                          << qsizetype(6) << qsizetype(6) << Positions{} << qsizetype(0);
        // The extra x is reported at 2, the position of the expected c before which it was typed:
        // 3 correct plus 1 extra makes 4 attempts.
        QTest::newRow("extra inside") << "abc" << "abxc" << qsizetype(3) << qsizetype(4) << Positions{2} << qsizetype(1);
        QTest::newRow("missing") << "abc" << "ac" << qsizetype(2) << qsizetype(3) << Positions{1} << qsizetype(0);
        QTest::newRow("wrong") << "abc" << "axc" << qsizetype(2) << qsizetype(3) << Positions{1} << qsizetype(0);
        // An extra after the last character gets position 2, one past the end of "ab". Code that
        // marks differences must accept an index equal to the length.
        QTest::newRow("extra at the end") << "ab" << "abz" << qsizetype(2) << qsizetype(3) << Positions{2} << qsizetype(1);
        // One extra, one match and one missing would also take two edits. The row fixes the tie in
        // favour of two substitutions, hence 0 correct.
        QTest::newRow("swapped is two substitutions") << "ab" << "ba" << qsizetype(0) << qsizetype(2) << Positions{0, 1}
                                                      << qsizetype(0);
        QTest::newRow("nothing typed") << "abc" << "" << qsizetype(0) << qsizetype(3) << Positions{0, 1, 2} << qsizetype(0);
        QTest::newRow("letter case counts") << "a" << "A" << qsizetype(0) << qsizetype(1) << Positions{0} << qsizetype(0);
        QTest::newRow("Chinese with a wrong character") << QStringLiteral("山高水长。") << QStringLiteral("山高水常.")
                                                        << qsizetype(4) << qsizetype(5) << Positions{3} << qsizetype(0);
        // The typed form has five code units because the accent is separate, but it must count as
        // four characters.
        QTest::newRow("decomposed equals composed") << QStringLiteral("café") << QStringLiteral("cafe\u0301")
                                                    << qsizetype(4) << qsizetype(4) << Positions{} << qsizetype(0);
    }

    void comparison()
    {
        QFETCH(QString, expected);
        QFETCH(QString, typed);
        const PassageComparison comparison = PassageComparison::compare(expected, typed);
        // QTEST fetches the expected value from the column of that name, so these strings must
        // match those in the data function.
        QTEST(comparison.correct, "correct");
        QTEST(comparison.attempts, "attempts");
        QTEST(comparison.differences, "differences");
        QTEST(comparison.extraCharacters, "extras");
    }

    void split_data()
    {
        QTest::addColumn<ReadingSegment>("segment");
        QTest::addColumn<qsizetype>("size");
        QTest::addColumn<bool>("inputMethod");
        QTest::addColumn<QList<WindowShape>>("windows");
        const ReadingSegment mountains =
            chineseSegment(QStringLiteral("山水。"), {QStringLiteral("shān"), QStringLiteral("shuǐ")});
        QTest::newRow("English") << englishSegment(QStringLiteral("I am.")) << qsizetype(3) << false
                                 << QList<WindowShape>{{"I a", 0, 3}, {"m.", 3, 5}};
        // Each syllable weighs its four letters and the stop weighs nothing. 4 + 4 exceeds 6, so
        // the second character opens a new window, and the stop joins it without moving the end
        // past 8.
        QTest::newRow("pinyin letters") << mountains << qsizetype(6) << false
                                        << QList<WindowShape>{{QStringLiteral("山"), 0, 4}, {QStringLiteral("水。"), 4, 8}};
        // With an input method each character weighs 1, so the same text fits whole: 3 is within
        // 6.
        QTest::newRow("input method") << mountains << qsizetype(6) << true
                                      << QList<WindowShape>{{QStringLiteral("山水。"), 0, 3}};
        QTest::newRow("one long window") << englishSegment(QString(250, u'a')) << qsizetype(300) << true
                                         << QList<WindowShape>{{QString(250, u'a'), 0, 250}};
        // A character is not divided. Weighing 4 against a size of 2, it still gets a window to
        // itself, so the split moves forward.
        QTest::newRow("heavy character alone") << mountains << qsizetype(2) << false
                                               << QList<WindowShape>{{QStringLiteral("山"), 0, 4},
                                                                     {QStringLiteral("水。"), 4, 8}};
        QTest::newRow("empty text") << englishSegment(QString()) << qsizetype(30) << false << QList<WindowShape>{};
        // One syllable for two letters: the second has no weight in pinyin mode, so 4 + 0 fits a
        // size of 4.
        const ReadingSegment shortPinyin = chineseSegment(QStringLiteral("山水"), {QStringLiteral("shān")});
        QTest::newRow("letters past the pinyin weigh nothing") << shortPinyin << qsizetype(4) << false
                                                               << QList<WindowShape>{{QStringLiteral("山水"), 0, 4}};
        QTest::newRow("but one each in input method") << shortPinyin << qsizetype(1) << true
                                                      << QList<WindowShape>{{QStringLiteral("山"), 0, 1},
                                                                            {QStringLiteral("水"), 1, 2}};
    }

    void split()
    {
        QFETCH(ReadingSegment, segment);
        QFETCH(qsizetype, size);
        QFETCH(bool, inputMethod);
        QTEST(shapes(PassageWindow::split(segment, size, inputMethod)), "windows");
    }

    void windowsCarryTheirSyllables()
    {
        const ReadingSegment mountains =
            chineseSegment(QStringLiteral("山水。"), {QStringLiteral("shān"), QStringLiteral("shuǐ")});
        const QList<PassageWindow> windows = PassageWindow::split(mountains, 6, false);
        QCOMPARE(windows[0].pinyin, QStringList{QStringLiteral("shān")});
        QCOMPARE(windows[1].pinyin, QStringList{QStringLiteral("shuǐ")});
        // English text has no syllable list at all, which is different from an empty list.
        QCOMPARE(PassageWindow::split(englishSegment(QStringLiteral("ab")), 5, false)[0].pinyin, std::nullopt);
    }
};


KIVORA_REGISTER_TEST(PassageTest)
#include "PassageTest.moc"
