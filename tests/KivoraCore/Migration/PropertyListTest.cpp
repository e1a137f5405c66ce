/*
 * Checks that the binary property list reader refuses damaged input with a DecodingError. Each
 * test encodes a small dictionary with the program's own writer and then spoils the bytes, either
 * by turning the last character of one string into NUL or by cutting off the end.
 */
#include "KivoraCore/Foundation/JsonError.h"
#include "KivoraCore/Migration/PropertyList.h"
#include "tests/support/PropertyListNul.h"
#include "tests/support/TestRegistry.h"

#include <QTest>

using namespace kivora;

class PropertyListTest : public QObject {
    Q_OBJECT

private slots:
    void textWithNulIsRefused_data()
    {
        QTest::addColumn<QVariantMap>("dictionary");
        QTest::addColumn<QString>("text");
        const QVariantMap plain{{"name", QStringLiteral("孩子的电脑")}, {"port", qint64(52000)}};
        // Binary property lists store ASCII strings in one byte per character and others as
        // UTF-16, so both forms are tried, as values and as keys.
        QTest::newRow("UTF-16 value") << plain << QStringLiteral("孩子的电脑");
        QTest::newRow("ASCII value") << QVariantMap{{"host", QStringLiteral("kivora-host")}} << QStringLiteral("kivora-host");
        QTest::newRow("UTF-16 key") << QVariantMap{{QStringLiteral("名字键"), qint64(1)}} << QStringLiteral("名字键");
        QTest::newRow("ASCII key") << QVariantMap{{QStringLiteral("snapshotKey"), true}} << QStringLiteral("snapshotKey");
        QTest::newRow("key of a nested dictionary")
            << QVariantMap{{"entries", QVariantList{QVariantMap{{QStringLiteral("路径名"), QByteArray("x")}}}}}
            << QStringLiteral("路径名");
    }

    void textWithNulIsRefused()
    {
        QFETCH(QVariantMap, dictionary);
        QFETCH(QString, text);
        const QByteArray encoded = PropertyList::encodeBinary(dictionary);
        // The undamaged bytes must read back unchanged, so that the later refusal can only come
        // from the NUL.
        QCOMPARE(PropertyList::decodeDictionary(encoded), dictionary);
        const QByteArray damaged = test::withLastCharacterNul(encoded, text);
        // An empty result would mean there is no damaged copy to test, and a refusal of it would
        // prove nothing about NUL.
        QVERIFY(!damaged.isEmpty());
        try {
            PropertyList::decodeDictionary(damaged);
            QFAIL("A string with a NUL character was read.");
        } catch (const DecodingError &error) {
            // Only the start of the message is compared, which leaves room for details after the
            // fixed sentence.
            QCOMPARE(QString::fromUtf8(error.what()).left(DecodingError::sentence.size()), DecodingError::sentence);
        }
    }

    void truncatedBinaryIsRefused_data()
    {
        // A positive number is how many bytes stay at the front, a negative one how many are cut
        // from the end: 8 keeps the first eight, -32 drops the last thirty-two. Zero would cut
        // nothing.
        QTest::addColumn<int>("kept");
        QTest::newRow("header only") << 8;
        QTest::newRow("without its trailer") << -32;
        QTest::newRow("one byte short") << -1;
    }

    void truncatedBinaryIsRefused()
    {
        QFETCH(int, kept);
        const QByteArray encoded = PropertyList::encodeBinary({{"name", QStringLiteral("旧电脑")}});
        const QByteArray cut = kept > 0 ? encoded.left(kept) : encoded.chopped(-kept);
        QVERIFY_THROWS_EXCEPTION(DecodingError, PropertyList::decode(cut));
    }
};

KIVORA_REGISTER_TEST(PropertyListTest)
#include "PropertyListTest.moc"
