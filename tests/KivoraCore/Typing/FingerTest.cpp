/*
 * Checks the fixed table of ten fingers from both sides: from a raw value to name, home key and
 * keys, and from a key back to its finger. One table-driven test holds the expected rows, and the
 * others cover what rows cannot show, such as raw values outside 0 to 9, keys without a finger and
 * keys listed twice.
 */
#include "KivoraCore/Typing/Finger.h"
#include "tests/support/TestRegistry.h"

#include <QSet>
#include <QTest>

using namespace kivora;

class FingerTest : public QObject {
    Q_OBJECT

private slots:
    void fingerTable_data()
    {
        QTest::addColumn<int>("raw");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("homeKey");
        QTest::addColumn<QString>("keys");
        QTest::newRow("leftLittle") << 0 << QStringLiteral("左手小指") << "a" << "qaz";
        QTest::newRow("leftRing") << 1 << QStringLiteral("左手无名指") << "s" << "wsx";
        QTest::newRow("leftMiddle") << 2 << QStringLiteral("左手中指") << "d" << "edc";
        QTest::newRow("leftIndex") << 3 << QStringLiteral("左手食指") << "f" << "rfvtgb";
        // Both thumbs rest on the space bar, but only the right one types it. The left thumb
        // therefore has a home key and an empty key list.
        QTest::newRow("leftThumb") << 4 << QStringLiteral("左手拇指") << " " << "";
        QTest::newRow("rightThumb") << 5 << QStringLiteral("右手拇指") << " " << " ";
        QTest::newRow("rightIndex") << 6 << QStringLiteral("右手食指") << "j" << "yhnujm";
        QTest::newRow("rightMiddle") << 7 << QStringLiteral("右手中指") << "k" << "ik";
        QTest::newRow("rightRing") << 8 << QStringLiteral("右手无名指") << "l" << "ol";
        QTest::newRow("rightLittle") << 9 << QStringLiteral("右手小指") << ";" << "p;";
    }
    void fingerTable()
    {
        QFETCH(int, raw);
        QFETCH(QString, name);
        QFETCH(QString, homeKey);
        QFETCH(QString, keys);

        const std::optional<Finger> finger = Finger::fromRawValue(raw);
        // QVERIFY leaves the slot when the optional is empty, so the dereferences below never run
        // without a finger.
        QVERIFY(finger);
        QCOMPARE(finger->rawValue(), raw);
        // A raw value is also the position in `allCases`, so reordering the fingers there would
        // break this line.
        QCOMPARE(Finger::allCases()[std::size_t(raw)], *finger);
        QCOMPARE(finger->name(), name);
        QCOMPARE(finger->homeKey(), homeKey);
        QCOMPARE(finger->keys().join(QString()), keys);
        for (const QString &key : finger->keys())
            QCOMPARE(Finger::forKey(key), finger);
    }

    void rawValuesOutsideTheTableGiveNoFinger()
    {
        QCOMPARE(Finger::fromRawValue(-1), std::nullopt);
        QCOMPARE(Finger::fromRawValue(10), std::nullopt);
    }

    void homeKeysReadByRawValue()
    {
        QString homeKeys;
        for (const Finger finger : Finger::allCases())
            homeKeys += finger.homeKey();
        // The two spaces in the middle are the home keys of the two thumbs.
        QCOMPARE(homeKeys, QStringLiteral("asdf  jkl;"));
    }

    // Every printable ASCII key: exactly the 26 lower-case letters, ";" and the space have a
    // finger, each exactly one, and the left thumb types none of them.
    void keyMapCoversLettersSemicolonAndSpace()
    {
        QSet<QString> mapped;
        // The range runs from the space, 0x20, to the tilde, 0x7e; 0x7f is a control character and
        // stays out.
        for (char16_t code = 0x20; code < 0x7f; ++code) {
            const QString key(QChar{code});
            const bool expected = (code >= u'a' && code <= u'z') || code == u';' || code == u' ';
            const std::optional<Finger> finger = Finger::forKey(key);
            QVERIFY2(finger.has_value() == expected, qPrintable(key));
            if (finger) {
                QVERIFY(*finger != Finger::leftThumb);
                mapped.insert(key);
            }
        }
        QCOMPARE(mapped.size(), 28);

        // The set above cannot reveal a key listed twice, so the list lengths are added up:
        // 3+3+3+6+0+1+6+2+2+2 = 28, the same as the number of mapped keys.
        qsizetype listed = 0;
        for (const Finger finger : Finger::allCases())
            listed += finger.keys().size();
        QCOMPARE(listed, 28); // no key is listed under two fingers
    }

    void keysOutsideTheMapGiveNoFinger_data()
    {
        QTest::addColumn<QString>("key");
        // The lookup does not fold case, so a caller with a capital letter has to lower it first.
        QTest::newRow("upper case") << "F";
        QTest::newRow("digit") << "1";
        QTest::newRow("comma") << ",";
        QTest::newRow("full stop") << ".";
        QTest::newRow("empty") << "";
        QTest::newRow("two keys") << "fj";
        QTest::newRow("accented letter") << QStringLiteral("\u00e9");
    }
    void keysOutsideTheMapGiveNoFinger()
    {
        QFETCH(QString, key);
        QCOMPARE(Finger::forKey(key), std::nullopt);
    }

    void spaceBelongsToTheRightThumb()
    {
        QCOMPARE(Finger::forKey(" "), Finger(Finger::rightThumb));
        QCOMPARE(Finger(Finger::leftThumb).homeKey(), QStringLiteral(" "));
        QVERIFY(Finger(Finger::leftThumb).keys().isEmpty());
    }
};

KIVORA_REGISTER_TEST(FingerTest)
#include "FingerTest.moc"
