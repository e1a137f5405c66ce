/*
 * Checks the dictionary in its two forms: the text, read into one map per language, and the
 * compact bytes built from it. Most tests write a small sample to a temporary file, read it, build
 * the compact form and look terms up in that. Others damage the built bytes on purpose, or compare
 * the shipped text with the dictionary the program carries. The text's maps serve as the reference
 * that the compact form has to match.
 */
#include "KivoraCore/Vocabulary/BilingualDictionary.h"
#include "KivoraCore/Vocabulary/CompactDictionary.h"
#include "KivoraCore/Vocabulary/DictionaryText.h"
#include "tests/support/TestRegistry.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <cstring>
#include <functional>

using namespace kivora;

namespace {

using DictionaryDamage = std::function<void(QByteArray &)>;

// Each line is there for a case in the tests below: both kinds of line ending, an empty line, a
// traditional and a simplified headword, two readings of one word, classifier notes, a Latin
// headword, and lines too short to be entries.
const char *const sampleDictionary = "# CC-CEDICT sample\r\n"
                                     "\r\n"
                                     "中國 中国 [Zhong1 guo2] /China/\r\n"
                                     "吃 吃 [chi1] /to eat/to consume/to eat (a meal)/CL:頓|顿[dun4]/\n"
                                     "蘋果 苹果 [ping2 guo3] /apple/CL:個|个[ge4]/\n"
                                     "蘋果 苹果 [Ping2 guo3] /Apple (company)/apple/\n"
                                     "DNA DNA [D N A] /deoxyribonucleic acid/\n"
                                     "脫氧核糖核酸 脱氧核糖核酸 [tuo1 yang3] /DNA/\n"
                                     "個 个 [ge4] /CL:個|个[ge4]/\n"
                                     "broken line without senses\n"
                                     " # 井 [jing3] /well/\n"
                                     "只有兩個字段\n";

// Puts the given bytes in a file of its own temporary folder, which is removed with the object.
// The object therefore has to live until the text has been read.
class DictionaryFile {
public:
    // `m_folder` is constructed before this body runs, so `path()` can already be used here.
    explicit DictionaryFile(const QByteArray &text)
    {
        QFile file(path());
        if (file.open(QIODevice::WriteOnly))
            file.write(text);
    }
    QString path() const { return m_folder.filePath(QStringLiteral("cedict.txt")); }

private:
    QTemporaryDir m_folder;
};

/// The compact dictionary of the sample text, as the build makes the program's.
QByteArray sampleCompactDictionary()
{
    const DictionaryFile file(sampleDictionary);
    return CompactDictionary::build(DictionaryText::read(file.path()));
}

/// Writes `number` over the 32-bit number at `offset`.
void overwriteNumber(QByteArray &bytes, qsizetype offset, quint32 number)
{
    // The number is copied byte by byte because its place in the array need not be aligned for a
    // 32-bit access. It is written in the machine's own byte order, as `numberAt` reads it.
    std::memcpy(bytes.data() + offset, &number, sizeof number);
}

quint32 numberAt(const QByteArray &bytes, qsizetype offset)
{
    quint32 number = 0;
    std::memcpy(&number, bytes.constData() + offset, sizeof number);
    return number;
}

/// Points every key of both tables at `offset` in the text.
void moveEveryKey(QByteArray &bytes, quint32 offset)
{
    // The counts of Chinese and English keys stand at bytes 8 and 12 of a 20-byte header. The
    // Chinese table follows it with 2n + 1 numbers for n keys, and only the first n are key
    // offsets. With 3 Chinese keys the English table starts at 20 + 4 * 7 = 48.
    const quint32 chineseKeys = numberAt(bytes, 8);
    const quint32 englishKeys = numberAt(bytes, 12);
    constexpr qsizetype header = 20;
    for (quint32 i = 0; i < chineseKeys; ++i)
        overwriteNumber(bytes, header + 4 * qsizetype(i), offset);
    const qsizetype englishTable = header + 4 * (2 * qsizetype(chineseKeys) + 1);
    for (quint32 i = 0; i < englishKeys; ++i)
        overwriteNumber(bytes, englishTable + 4 * qsizetype(i), offset);
}

} // namespace

class BilingualDictionaryTest : public QObject {
    Q_OBJECT

private slots:
    // Each row gives a term as a user might type it and the full answer in order, so an extra,
    // repeated or reordered translation fails as well.
    void lookups_data()
    {
        QTest::addColumn<QString>("term");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("traditional") << "中國" << QStringList{"China"};
        QTest::newRow("simplified") << "中国" << QStringList{"China"};
        // The term is trimmed and its case ignored for English look-ups.
        QTest::newRow("english any case with spaces") << "  CHINA \n" << QStringList{"中国"};
        // "to eat" can be found with or without its "to", but a longer phrase is not broken into
        // words: "eat something" finds nothing.
        QTest::newRow("sense after to") << "eat" << QStringList{"吃"};
        QTest::newRow("whole sense with to") << "To Eat" << QStringList{"吃"};
        QTest::newRow("other sense") << "consume" << QStringList{"吃"};
        QTest::newRow("no single words") << "eat something" << QStringList{};
        QTest::newRow("bracketed sense whole") << "eat (a meal)" << QStringList{"吃"};
        QTest::newRow("classifiers left out") << "吃" << QStringList{"to eat", "to consume", "to eat (a meal)"};
        QTest::newRow("classifier never found") << "CL:頓|顿[dun4]" << QStringList{};
        // Both readings are merged under one headword. The second line brings "Apple (company)"
        // and "apple" again, and the repeated sense is dropped.
        QTest::newRow("two readings, each sense once") << "苹果" << QStringList{"apple", "Apple (company)"};
        QTest::newRow("english headword once") << "apple" << QStringList{"苹果"};
        // "DNA" is a headword as written and also an English sense. The headword answers first,
        // while "dna" matches no headword and so reaches the English side.
        QTest::newRow("latin headword") << "DNA" << QStringList{"deoxyribonucleic acid"};
        QTest::newRow("latin sense") << "dna" << QStringList{"脱氧核糖核酸"};
        // The only sense of this line is a classifier note, and with that left out there is
        // nothing to show.
        QTest::newRow("line of classifiers only") << "个" << QStringList{};
        QTest::newRow("no pinyin") << "guo2" << QStringList{};
        QTest::newRow("space before hash is no comment") << "#" << QStringList{"well"};
        QTest::newRow("unknown") << "香蕉" << QStringList{};
        // This row and the next look past either end of the keys, where a search must stop without
        // touching a neighbouring string.
        QTest::newRow("before every key") << "!" << QStringList{};
        QTest::newRow("after every key") << "\U0002A6D6" << QStringList{};
        QTest::newRow("empty") << "  " << QStringList{};
    }

    void lookups()
    {
        QFETCH(QString, term);
        QFETCH(QStringList, expected);
        const CompactDictionary dictionary(sampleCompactDictionary());
        QVERIFY(dictionary.isValid());
        QCOMPARE(dictionary.translations(term), expected);
    }

    // The compact form answers exactly as the maps of the text it was made from, for every
    // key of both maps.
    void compactFormAnswersLikeTheText()
    {
        const DictionaryFile file(sampleDictionary);
        const DictionaryText text = DictionaryText::read(file.path());
        const CompactDictionary dictionary(CompactDictionary::build(text));
        for (auto entry = text.chineseIndex.cbegin(); entry != text.chineseIndex.cend(); ++entry)
            QCOMPARE(dictionary.translations(entry.key()), entry.value());
        for (auto entry = text.englishIndex.cbegin(); entry != text.englishIndex.cend(); ++entry) {
            // A term that is a key of both maps is answered from the Chinese one, so its English
            // value cannot be expected here.
            if (!text.chineseIndex.contains(entry.key()))
                QCOMPARE(dictionary.translations(entry.key()), entry.value());
        }
    }

    // A zero character cannot be written among strings that end at a zero byte: such a sense
    // or headword is left out, and the rest of the line's entries stay.
    void zeroCharactersAreLeftOut()
    {
        // The length is given explicitly because the text holds zero bytes, at which a plain C
        // string would end. `sizeof lines - 1` drops only the zero the compiler adds at the end.
        static const char lines[] = "甲 甲 [jia3] /first/a\0b/\n乙\0 乙\0 [yi3] /second/\n";
        const DictionaryFile file(QByteArray(lines, sizeof lines - 1));
        const CompactDictionary dictionary(CompactDictionary::build(DictionaryText::read(file.path())));
        QVERIFY(dictionary.isValid());
        QCOMPARE(dictionary.translations(QStringLiteral("甲")), QStringList{"first"});
        QCOMPARE(dictionary.translations(QStringLiteral("first")), QStringList{"甲"});
        // The character takes three bytes in UTF-8 and the zero one more, hence 4. The headword
        // must not be found with its zero, and its sense "second" must not lead to it either.
        QCOMPARE(dictionary.translations(QString::fromUtf8("乙\0", 4)), QStringList{});
        QCOMPARE(dictionary.translations(QStringLiteral("second")), QStringList{});
        // The sense "a\0b" is dropped whole and not cut to "a" at its zero.
        QCOMPARE(dictionary.translations(QStringLiteral("a")), QStringList{});
    }

    // Every tenth key of each map of the shipped text, through the dictionary the build made
    // of it: strings that end others share their bytes, and each still reads whole.
    void shippedDictionaryAnswersLikeTheShippedText()
    {
        const DictionaryText text = DictionaryText::read(qEnvironmentVariable("KIVORA_TEST_SOURCE_DIR")
                                                         + QStringLiteral("/resources/Dictionary/cedict.txt"));
        // Proves that the text was really loaded. If the environment variable were unset, the path
        // would be wrong, the maps empty and the loops below would compare nothing.
        QVERIFY(text.chineseIndex.size() > 100000);
        // Look-ups trim the term, so keys with spaces at their ends are out of their reach.
        qsizetype compared = 0;
        const auto compareSample = [&](const QHash<QString, QStringList> &map, bool english) {
            qsizetype index = 0;
            for (auto entry = map.cbegin(); entry != map.cend(); ++entry) {
                // The counter comes first in the condition so that it advances for every key,
                // including those skipped for another reason. Keys 0, 10, 20 and so on are the
                // candidates.
                if (index++ % 10 != 0 || entry.key() != entry.key().trimmed()
                    || (english && text.chineseIndex.contains(entry.key())))
                    continue;
                QCOMPARE(BilingualDictionary::translations(entry.key()), entry.value());
                ++compared;
            }
        };
        compareSample(text.chineseIndex, false);
        compareSample(text.englishIndex, true);
        // The count covers both calls and guards against a sample that was filtered down to almost
        // nothing.
        QVERIFY(compared > 30000);
    }

    void missingOrInvalidTextGivesNothing()
    {
        const DictionaryText missing = DictionaryText::read(QStringLiteral("/nonexistent/cedict.txt"));
        QVERIFY(missing.chineseIndex.isEmpty() && missing.englishIndex.isEmpty());
        // The byte 0xff cannot occur in UTF-8. One such byte rejects the whole text, so even the
        // well-formed first line is not kept.
        const DictionaryFile invalid(QByteArray("中國 中国 [x] /China/\n") + char(0xff) + "\n");
        QVERIFY(DictionaryText::read(invalid.path()).chineseIndex.isEmpty());
    }

    // Damaged bytes find nothing and never read outside them.
    void damagedBytesFindNothing_data()
    {
        // `valid` is what `isValid` must report after the damage. The rows that stay valid keep
        // the header and sizes right and spoil only the key offsets, so there the look-up itself
        // has to cope.
        QTest::addColumn<DictionaryDamage>("damage");
        QTest::addColumn<bool>("valid");
        QTest::newRow("empty") << DictionaryDamage([](QByteArray &bytes) { bytes.clear(); }) << false;
        // Only the header is left, and it still announces keys and text that are no longer there.
        QTest::newRow("header only") << DictionaryDamage([](QByteArray &bytes) { bytes.truncate(20); })
                                     << false;
        QTest::newRow("other magic") << DictionaryDamage([](QByteArray &bytes) { bytes[0] = 'X'; })
                                     << false;
        // One byte too few or, in the next row, too many is refused: the length has to match the
        // header exactly.
        QTest::newRow("cut short") << DictionaryDamage([](QByteArray &bytes) { bytes.chop(1); })
                                   << false;
        QTest::newRow("one byte more") << DictionaryDamage([](QByteArray &bytes) { bytes.append('x'); })
                                       << false;
        // 4,294,967,295 English keys would need almost 16 GiB at four bytes each, a size that does
        // not fit in 32 bits.
        QTest::newRow("counts beyond the bytes")
            << DictionaryDamage([](QByteArray &bytes) { overwriteNumber(bytes, 12, 0xffffffffu); })
            << false;
        // The text has to end in a zero byte, or a search for the end of its last string could run
        // past the array.
        QTest::newRow("text without its last end") << DictionaryDamage([](QByteArray &bytes) {
            bytes.back() = 'x';
        }) << false;
        QTest::newRow("keys beyond the text") << DictionaryDamage([](QByteArray &bytes) {
            moveEveryKey(bytes, 0x7fffffffu);
        }) << true;
        // The text's last byte ends the last string: the search for its end stops there.
        QTest::newRow("keys at the text's last byte") << DictionaryDamage([](QByteArray &bytes) {
            // The number at byte 4 is the length of the text, so one less is the offset of its
            // final zero. Each key then reads as an empty string, which equals none of the terms.
            moveEveryKey(bytes, numberAt(bytes, 4) - 1);
        }) << true;
    }

    void damagedBytesFindNothing()
    {
        QFETCH(DictionaryDamage, damage);
        QFETCH(bool, valid);
        QByteArray bytes = sampleCompactDictionary();
        damage(bytes);
        const CompactDictionary dictionary(bytes);
        QCOMPARE(dictionary.isValid(), valid);
        // The look-ups run on refused bytes too: an invalid dictionary must answer with an empty
        // list. The terms cover both tables.
        for (const char *term : {"中国", "苹果", "apple", "eat", "DNA"})
            QCOMPARE(dictionary.translations(QString::fromUtf8(term)), QStringList{});
    }

    // The dictionary the build made from the shipped text answers both ways, and again after
    // its pages were given back.
    void shippedDictionary()
    {
        QVERIFY(BilingualDictionary::translations(QStringLiteral("苹果")).contains(QStringLiteral("apple")));
        QVERIFY(BilingualDictionary::translations(QStringLiteral("apple")).contains(QStringLiteral("苹果")));
        // The test does nothing to load the dictionary again, so the next look-up has to work on
        // its own after the release.
        BilingualDictionary::releaseMemory();
        QVERIFY(BilingualDictionary::translations(QStringLiteral("中国")).contains(QStringLiteral("China")));
    }
};

KIVORA_REGISTER_TEST(BilingualDictionaryTest)
#include "BilingualDictionaryTest.moc"
