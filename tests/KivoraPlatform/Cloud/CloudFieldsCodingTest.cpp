// The stored form of a record's bytes fields: what is written reads back byte for byte, and
// Base64 written some other way reads as Qt's lenient decoder reads it.
#include "KivoraPlatform/Cloud/CloudFieldsCoding.h"
#include "tests/support/TestRegistry.h"

#include <QJsonObject>
#include <QTest>

using namespace kivora;

namespace {

QByteArray bytesOf(const QJsonObject &tagged)
{
    return std::get<QByteArray>(CloudFieldsCoding::decodeValue(tagged, QString()));
}

} // namespace

class CloudFieldsCodingTest : public QObject {
    Q_OBJECT

private slots:
    void bytesReadBackAsWritten_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QByteArray everyByte;
        for (int value = 0; value < 256; ++value)
            everyByte.append(char(value));
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("one byte") << QByteArray("\xff");
        QTest::newRow("two bytes") << QByteArray("\x00\x80", 2);
        QTest::newRow("three bytes") << QByteArray("abc");
        QTest::newRow("four bytes") << QByteArray("abcd");
        QTest::newRow("every byte value") << everyByte;
        QTest::newRow("every byte value but one") << everyByte.left(255);
    }

    void bytesReadBackAsWritten()
    {
        QFETCH(QByteArray, bytes);
        QCOMPARE(bytesOf(CloudFieldsCoding::encodeValue(bytes)), bytes);
    }

    void otherBase64ReadsAsQtReadsIt_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("without padding") << QStringLiteral("QUI");
        QTest::newRow("a space inside") << QStringLiteral("QU JD");
        QTest::newRow("the URL alphabet") << QStringLiteral("-_8=");
        QTest::newRow("padding inside") << QStringLiteral("QQ==QUJD");
        QTest::newRow("padding not at the end of a group") << QStringLiteral("QQ=A");
        QTest::newRow("loose bits after the last byte") << QStringLiteral("QR==");
        QTest::newRow("a letter beyond Latin-1") << QStringLiteral("QUJ\u00e9");
        QTest::newRow("three padding signs") << QStringLiteral("Q===");
    }

    void otherBase64ReadsAsQtReadsIt()
    {
        QFETCH(QString, text);
        const QJsonObject tagged{{QStringLiteral("t"), QStringLiteral("bytes")}, {QStringLiteral("v"), text}};
        QCOMPARE(bytesOf(tagged), QByteArray::fromBase64(text.toLatin1()));
    }
};

KIVORA_REGISTER_TEST(CloudFieldsCodingTest)
#include "CloudFieldsCodingTest.moc"
