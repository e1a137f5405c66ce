/*
 * Feeds preparePicture with encoded files and with in-memory images, then decodes what comes back
 * and looks at its size and a few pixels. The inputs are drawn with a red strip along one edge, so
 * a sample near each end shows whether the picture was turned as well as resized. Refused input is
 * reported by a PairingFailure, which a helper turns into its sentence so that tests can compare
 * text.
 */
#include "KivoraAI/Pictures/PicturePreparation.h"
#include "KivoraCore/Foundation/KivoraError.h"
#include "tests/support/TestRegistry.h"

#include <QBuffer>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>
#include <QTest>

using namespace kivora;

namespace {

// Shared by empty, undecodable and oversized data. The comparison is exact, so rewording the
// message means changing it here too.
const QString unreadable = QStringLiteral("无法读取图片，请选择小于 50 MB 的图片。");

QByteArray encodedAs(const QImage &image, const char *format)
{
    QByteArray bytes;
    // The buffer writes straight into bytes through a pointer, so bytes has to be declared first
    // and outlive it.
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    writer.setQuality(90);
    writer.write(image);
    return bytes;
}

// A picture whose left quarter is red and the rest blue.
QImage markedPicture(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::blue);
    for (int y = 0; y < height; ++y) {
        // Integer division sets the strip's width: 4000 pixels across give red columns 0 to 999.
        for (int x = 0; x < width / 4; ++x)
            image.setPixel(x, y, qRgb(255, 0, 0));
    }
    return image;
}

// `jpeg` with an Exif segment whose orientation tag says "turn 90° clockwise to show".
QByteArray withOrientationSix(const QByteArray &jpeg)
{
    // The explicit lengths matter because the literals contain NUL bytes, at which a plain C
    // string would end.
    const QByteArray tiff = QByteArray("MM\0*\0\0\0\x08", 8) + QByteArray("\0\x01", 2)
                            + QByteArray("\x01\x12\0\x03\0\0\0\x01\0\x06\0\0", 12) + QByteArray("\0\0\0\0", 4);
    const QByteArray payload = QByteArray("Exif\0\0", 6) + tiff;
    // A JPEG segment's length counts its own two bytes but not the marker before it. Here the
    // payload is 6 + 26 = 32 bytes, so 34 is written, high byte first.
    const int length = int(payload.size()) + 2;
    const QByteArray segment = QByteArray("\xff\xe1", 2) + char(length >> 8) + char(length & 0xff) + payload;
    // The segment goes directly behind the two-byte start marker, so the input must begin as a
    // JPEG does.
    return jpeg.left(2) + segment + jpeg.mid(2);
}

QImage decoded(const QByteArray &jpeg)
{
    QBuffer buffer;
    buffer.setData(jpeg);
    buffer.open(QIODevice::ReadOnly);
    // QImageReader does not apply orientation unless told to, so the tests see the pixels as
    // stored.
    QImageReader reader(&buffer);
    return reader.read();
}

// Gives an empty string when the data is accepted. Exceptions of other types pass through and fail
// the test.
QString preparationFailure(const QByteArray &data)
{
    try {
        preparePicture(data);
    } catch (const PairingFailure &failure) {
        return failure.message();
    }
    return QString();
}

bool isRed(QRgb pixel)
{
    // The limits are loose because JPEG compression shifts colours slightly.
    return qRed(pixel) > 200 && qBlue(pixel) < 60;
}

} // namespace

class PicturePreparationTest : public QObject {
    Q_OBJECT

private slots:
    void photographIsScaledDown()
    {
        const QByteArray jpeg = preparePicture(encodedAs(markedPicture(4000, 3000), "jpeg"));
        const QImage result = decoded(jpeg);
        // The longer side becomes 2048, a factor of 0.512, which makes 3000 into 1536 and puts the
        // red edge near column 512.
        QCOMPARE(result.size(), QSize(2048, 1536));
        QVERIFY(isRed(result.pixel(10, 10)));
        QVERIFY(!isRed(result.pixel(2000, 10)));
    }

    void smallPictureKeepsItsSize()
    {
        QCOMPARE(decoded(preparePicture(encodedAs(markedPicture(640, 480), "png"))).size(), QSize(640, 480));
    }

    // Stored sideways with an orientation tag: comes out upright, scaled, without the tag.
    void sidewaysPortraitComesOutUpright()
    {
        const QByteArray source = withOrientationSix(encodedAs(markedPicture(3000, 1000), "jpeg"));
        const QByteArray jpeg = preparePicture(source);
        QVERIFY(!jpeg.contains("Exif"));
        const QImage result = decoded(jpeg);
        // Turned upright the picture is 1000 by 3000. Scaling by 2048/3000 gives a width of
        // 682.67, and the fraction is dropped.
        QCOMPARE(result.size(), QSize(682, 2048));
        // The stored left quarter is now the top quarter.
        QVERIFY(isRed(result.pixel(340, 10)));
        QVERIFY(!isRed(result.pixel(340, 2000)));
    }

    void sourceTextsStayBehind()
    {
        QImage image = markedPicture(300, 200);
        image.setText(QStringLiteral("Comment"), QStringLiteral("secret-note"));
        QVERIFY(!preparePicture(encodedAs(image, "png")).contains("secret-note"));
        QVERIFY(!preparePicture(image).contains("secret-note"));
    }

    void sizeOfTheSourceFile()
    {
        // Trailing bytes after the image's end are ignored by the decoder.
        QByteArray padded = encodedAs(markedPicture(64, 64), "jpeg");
        // Fills the file to exactly the maximum, which is still accepted; the single byte added
        // below tips it over.
        padded.append(QByteArray(PicturePreparation::maximumSourceBytes - padded.size(), '\0'));
        QCOMPARE(preparationFailure(padded), QString());
        padded.append('\0');
        QCOMPARE(preparationFailure(padded), unreadable);
    }

    void unreadableData_data()
    {
        QTest::addColumn<QByteArray>("data");
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("text") << QByteArray("这不是图片，只是一段文字。");
        // The first 40 bytes still start like a JPEG, so a check of the opening bytes alone would
        // not catch this.
        QTest::newRow("broken jpeg") << encodedAs(markedPicture(200, 200), "jpeg").left(40);
    }

    void unreadableData()
    {
        QFETCH(QByteArray, data);
        QCOMPARE(preparationFailure(data), unreadable);
    }

    // A pasted screenshot larger than 50 MiB as pixels passes as the image itself.
    void pastedScreenshot()
    {
        // At four bytes a pixel this is 58,982,400 bytes, so the limit on source files must not be
        // applied to images handed over directly.
        const QImage screenshot = markedPicture(5120, 2880);
        QVERIFY(screenshot.sizeInBytes() > PicturePreparation::maximumSourceBytes);
        const QImage result = decoded(preparePicture(screenshot));
        QCOMPARE(result.size(), QSize(2048, 1152));
        QVERIFY_THROWS_EXCEPTION(PairingFailure, preparePicture(QImage()));
    }
};

KIVORA_REGISTER_TEST(PicturePreparationTest)
#include "PicturePreparationTest.moc"
