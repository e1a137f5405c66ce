/*
 * Checks how text is cut into the keys a typist sees and when two keys count as equal. Both work
 * on whole characters, not on UTF-16 units, so accents and symbols outside the basic plane behave
 * as one key.
 */
#include "KivoraCore/Typing/TypingKeys.h"
#include "tests/support/TestRegistry.h"

#include <QTest>

using namespace kivora;

class TypingKeysTest : public QObject {
    Q_OBJECT

private slots:
    void splitsIntoUserPerceivedCharacters_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("keys");
        // Empty text gives no keys, not one empty key.
        QTest::newRow("empty") << QString() << QStringList();
        QTest::newRow("letters and space") << QStringLiteral("ab ;") << QStringList{"a", "b", " ", ";"};
        QTest::newRow("combining mark stays with its letter")
            << QStringLiteral("e\u0301x") << QStringList{QStringLiteral("e\u0301"), "x"};
        // The text holds three UTF-16 units, since the symbol takes two, but gives two keys.
        QTest::newRow("surrogate pair is one key")
            << QStringLiteral("a\U0001F600") << QStringList{"a", QStringLiteral("\U0001F600")};
    }
    void splitsIntoUserPerceivedCharacters()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, keys);
        QCOMPARE(TypingKeys::split(text), keys);
    }

    void comparesCharactersExactlyUpToCanonicalEquivalence_data()
    {
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("second");
        QTest::addColumn<bool>("same");
        QTest::newRow("equal") << "f" << "f" << true;
        QTest::newRow("case differs") << "f" << "F" << false;
        QTest::newRow("different keys") << ";" << "," << false;
        // The strings have one and two code units, so a plain string comparison would call them
        // different.
        QTest::newRow("precomposed and decomposed") << QStringLiteral("\u00e9") << QStringLiteral("e\u0301") << true;
        QTest::newRow("accent differs") << QStringLiteral("\u00e9") << "e" << false;
    }
    void comparesCharactersExactlyUpToCanonicalEquivalence()
    {
        QFETCH(QString, first);
        QFETCH(QString, second);
        QFETCH(bool, same);
        QCOMPARE(TypingKeys::same(first, second), same);
        // Swapping the arguments must not change the answer.
        QCOMPARE(TypingKeys::same(second, first), same);
    }
};

KIVORA_REGISTER_TEST(TypingKeysTest)
#include "TypingKeysTest.moc"
