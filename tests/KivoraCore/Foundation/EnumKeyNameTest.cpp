// The names of a QML mode in logs and tests: the enum key with a lower-case first letter.
#include "KivoraCore/Foundation/EnumKeyName.h"
#include "KivoraCore/Trainer/LearningStates.h"
#include "tests/support/TestRegistry.h"

#include <QTest>

using namespace kivora;

class EnumKeyNameTest : public QObject {
    Q_OBJECT

private slots:
    // The value column is an int, not a Page, so that a row can hold a number that no key has.
    void aKeyIsWrittenWithALowerCaseFirstLetter_data()
    {
        QTest::addColumn<int>("value");
        QTest::addColumn<QString>("name");
        QTest::newRow("one word") << int(LearningStates::Page::Assistant) << QStringLiteral("assistant");
        QTest::newRow("two words") << int(LearningStates::Page::ConnectFamily) << QStringLiteral("connectFamily");
        QTest::newRow("the last key") << int(LearningStates::Page::Result) << QStringLiteral("result");
        // A value without a key gives an empty string rather than a made-up name.
        QTest::newRow("no such value") << 99 << QString();
    }

    void aKeyIsWrittenWithALowerCaseFirstLetter()
    {
        QFETCH(int, value);
        QFETCH(QString, name);
        QCOMPARE(enumKeyName(LearningStates::Page(value)), name);
    }

    // Reading is the strict reverse of writing: only the exact written form gives a value. The
    // expected -1 stands for an empty optional.
    void aNameIsReadBackOnlyAsItIsWritten_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("value");
        QTest::newRow("one word") << QStringLiteral("assistant") << int(LearningStates::Page::Assistant);
        QTest::newRow("two words") << QStringLiteral("connectFamily") << int(LearningStates::Page::ConnectFamily);
        QTest::newRow("the last key") << QStringLiteral("result") << int(LearningStates::Page::Result);
        // The upper-case first letter of the enum key is refused, although the key itself exists.
        QTest::newRow("the key itself") << QStringLiteral("Assistant") << -1;
        // The case of the inner letters counts too, so the lookup must not ignore case.
        QTest::newRow("another case inside") << QStringLiteral("connectfamily") << -1;
        QTest::newRow("unknown") << QStringLiteral("garden") << -1;
        QTest::newRow("empty") << QString() << -1;
        // Text outside Latin has to end in no value as well, without being altered into something
        // that could match.
        QTest::newRow("not Latin") << QStringLiteral("助手") << -1;
    }

    void aNameIsReadBackOnlyAsItIsWritten()
    {
        QFETCH(QString, name);
        QFETCH(int, value);
        const std::optional<LearningStates::Page> page = enumOfKeyName<LearningStates::Page>(name);
        // Folds the optional into one int, so found and not found share a single comparison.
        QCOMPARE(page ? int(*page) : -1, value);
    }
};

KIVORA_REGISTER_TEST(EnumKeyNameTest)
#include "EnumKeyNameTest.moc"
