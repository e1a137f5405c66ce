// The names of a QML mode in logs and tests: the enum key with a lower-case first letter.
#include "KivoraCore/Foundation/EnumKeyName.h"
#include "KivoraCore/Trainer/LearningStates.h"
#include "tests/support/TestRegistry.h"

#include <QTest>

using namespace kivora;

class EnumKeyNameTest : public QObject {
    Q_OBJECT

private slots:
    void aKeyIsWrittenWithALowerCaseFirstLetter_data()
    {
        QTest::addColumn<int>("value");
        QTest::addColumn<QString>("name");
        QTest::newRow("one word") << int(LearningStates::Page::Assistant) << QStringLiteral("assistant");
        QTest::newRow("two words") << int(LearningStates::Page::ConnectFamily) << QStringLiteral("connectFamily");
        QTest::newRow("the last key") << int(LearningStates::Page::Result) << QStringLiteral("result");
        QTest::newRow("no such value") << 99 << QString();
    }

    void aKeyIsWrittenWithALowerCaseFirstLetter()
    {
        QFETCH(int, value);
        QFETCH(QString, name);
        QCOMPARE(enumKeyName(LearningStates::Page(value)), name);
    }
};

KIVORA_REGISTER_TEST(EnumKeyNameTest)
#include "EnumKeyNameTest.moc"
