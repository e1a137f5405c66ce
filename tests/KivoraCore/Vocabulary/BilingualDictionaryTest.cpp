#include "KivoraCore/Vocabulary/BilingualDictionary.h"
#include "tests/support/TestRegistry.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace kivora;

namespace {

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

class DictionaryFile {
public:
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

} // namespace

class BilingualDictionaryTest : public QObject {
    Q_OBJECT

private slots:
    void lookups_data()
    {
        QTest::addColumn<QString>("term");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("traditional") << "中國" << QStringList{"China"};
        QTest::newRow("simplified") << "中国" << QStringList{"China"};
        QTest::newRow("english any case with spaces") << "  CHINA \n" << QStringList{"中国"};
        QTest::newRow("sense after to") << "eat" << QStringList{"吃"};
        QTest::newRow("whole sense with to") << "To Eat" << QStringList{"吃"};
        QTest::newRow("other sense") << "consume" << QStringList{"吃"};
        QTest::newRow("no single words") << "eat something" << QStringList{};
        QTest::newRow("bracketed sense whole") << "eat (a meal)" << QStringList{"吃"};
        QTest::newRow("classifiers left out") << "吃" << QStringList{"to eat", "to consume", "to eat (a meal)"};
        QTest::newRow("classifier never found") << "CL:頓|顿[dun4]" << QStringList{};
        QTest::newRow("two readings, each sense once") << "苹果" << QStringList{"apple", "Apple (company)"};
        QTest::newRow("english headword once") << "apple" << QStringList{"苹果"};
        QTest::newRow("latin headword") << "DNA" << QStringList{"deoxyribonucleic acid"};
        QTest::newRow("latin sense") << "dna" << QStringList{"脱氧核糖核酸"};
        QTest::newRow("line of classifiers only") << "个" << QStringList{};
        QTest::newRow("no pinyin") << "guo2" << QStringList{};
        QTest::newRow("space before hash is no comment") << "#" << QStringList{"well"};
        QTest::newRow("unknown") << "香蕉" << QStringList{};
    }

    void lookups()
    {
        QFETCH(QString, term);
        QFETCH(QStringList, expected);
        const DictionaryFile file(sampleDictionary);
        QCOMPARE(BilingualDictionary::translations(BilingualDictionary::loadIndex(file.path()), term), expected);
    }

    void missingOrInvalidTextGivesNothing()
    {
        const BilingualDictionary::Index missing = BilingualDictionary::loadIndex(QStringLiteral("/nonexistent/cedict.txt"));
        QVERIFY(missing.chineseIndex.isEmpty() && missing.englishIndex.isEmpty());
        const DictionaryFile invalid(QByteArray("中國 中国 [x] /China/\n") + char(0xff) + "\n");
        QVERIFY(BilingualDictionary::loadIndex(invalid.path()).chineseIndex.isEmpty());
    }

    // The shipped dictionary answers both ways.
    void shippedDictionary()
    {
        QVERIFY(BilingualDictionary::translations(QStringLiteral("苹果")).contains(QStringLiteral("apple")));
        QVERIFY(BilingualDictionary::translations(QStringLiteral("apple")).contains(QStringLiteral("苹果")));
    }
};

KIVORA_REGISTER_TEST(BilingualDictionaryTest)
#include "BilingualDictionaryTest.moc"
