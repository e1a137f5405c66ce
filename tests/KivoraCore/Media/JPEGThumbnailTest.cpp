/*
 * Feeds pictures made in memory to `makeJPEGThumbnail` and checks the JPEG that comes back: its
 * pixel size, its byte size, which part of the picture it shows, and the sentence of the failure
 * when there is no result. `encoded` and its sibling helpers build the input, and `decodedJPEG`
 * turns the output back into pixels. Colours are compared with `looksLike`, because JPEG does not
 * keep them exactly; the quality test alone compares bytes. Nothing is shared between the tests
 * except the two expected sentences.
 */
#include "KivoraCore/Foundation/KivoraError.h"
#include "KivoraCore/Media/JPEGThumbnail.h"
#include "tests/KivoraCore/Media/TestImages.h"
#include "tests/support/FailureMessage.h"
#include "tests/support/TestRegistry.h"

#include <QBuffer>
#include <QImage>
#include <QImageReader>
#include <QTest>

using namespace kivora;
using kivora::test::pairingFailureOf;
using namespace kivora::testing;

namespace {

// Must match the thrown text character for character, since the tests compare the whole sentence.
const QString unreadable = QStringLiteral("无法读取图片。");
const QString unsavable = QStringLiteral("图片无法保存，请换一张图片。");

// Gives a null image when the bytes are not a JPEG, so a size comparison on the result also fails
// for a thumbnail in another format.
QImage decodedJPEG(const QByteArray &bytes)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    // No format was given to the reader, so this one is detected from the bytes themselves.
    if (reader.format() != "jpeg")
        return {};
    return reader.read();
}

} // namespace

// QTest calls a `_data` slot first and then the slot of the same name once for each row it added.
class JPEGThumbnailTest : public QObject {
    Q_OBJECT

private slots:
    void sizes_data()
    {
        QTest::addColumn<QSize>("source");
        QTest::addColumn<bool>("square");
        QTest::addColumn<QSize>("expected");
        // The longer side sets the scale: 224 / 4000 = 0.056, and 3000 * 0.056 = 168.
        QTest::newRow("4000x3000 photo") << QSize(4000, 3000) << false << QSize(224, 168);
        // The square takes its side from the shorter side of the scaled picture, 168, and is not
        // enlarged to 224.
        QTest::newRow("4000x3000 photo, square") << QSize(4000, 3000) << true << QSize(168, 168);
        QTest::newRow("portrait photo") << QSize(1000, 2000) << false << QSize(112, 224);
        QTest::newRow("square photo") << QSize(600, 600) << true << QSize(224, 224);
        QTest::newRow("small picture is not enlarged") << QSize(100, 50) << false << QSize(100, 50);
        // An odd width leaves 51 columns to cut away, which cannot be split evenly; the side is
        // still exactly 50.
        QTest::newRow("small picture, square") << QSize(101, 50) << true << QSize(50, 50);
    }

    void sizes()
    {
        QFETCH(QSize, source);
        QFETCH(bool, square);
        QFETCH(QSize, expected);
        const QByteArray jpeg = makeJPEGThumbnail(encoded(quadrantImage(source.width(), source.height()), "png"),
                                                  square, 224, 32768);
        QVERIFY(jpeg.size() <= 32768);
        QCOMPARE(decodedJPEG(jpeg).size(), expected);
    }

    // 4000 px wide: 500 px stripes become 28 px in the 224 px thumbnail, exactly the part
    // the centred square cuts away on the left.
    void squareIsCutFromTheCentre()
    {
        QImage source(4000, 3000, QImage::Format_RGB32);
        source.fill(Qt::white);
        for (int y = 0; y < 3000; ++y) {
            auto *line = reinterpret_cast<QRgb *>(source.scanLine(y));
            std::fill(line, line + 500, qRgb(255, 0, 0));           // cut away
            std::fill(line + 500, line + 1000, qRgb(0, 160, 0));    // first kept columns
        }
        const QImage square = decodedJPEG(makeJPEGThumbnail(encoded(source, "png"), true, 224, 32768));
        QCOMPARE(square.size(), QSize(168, 168));
        // The cut removes 28 columns, so x = 4 is column 32 of the whole thumbnail, or about 32 /
        // 0.056 = 571 in the source. x = 23 comes from about 910, still green, and x = 40 from
        // about 1214, past the stripe at 1000. A cut from the left edge would show red at x = 4.
        QVERIFY(looksLike(square.pixel(4, 84), QColor(0, 160, 0)));
        QVERIFY(looksLike(square.pixel(23, 84), QColor(0, 160, 0)));
        QVERIFY(looksLike(square.pixel(40, 84), Qt::white));
    }

    // Stored landscape, shown turned 90° clockwise: the stored top-left (red) is shown
    // top-right and the stored bottom-left (blue) top-left.
    void exifOrientationIsApplied()
    {
        const QByteArray photo = jpegWithOrientation(quadrantImage(4000, 3000), 6);
        const QImage upright = decodedJPEG(makeJPEGThumbnail(photo, false, 224, 32768));
        // The turn swaps the sides: 4000x3000 is shown as 3000x4000, which scales to 168x224.
        QCOMPARE(upright.size(), QSize(168, 224));

        const QByteArray jpeg = makeJPEGThumbnail(photo, true, 224, 32768);
        QVERIFY(jpeg.size() <= 32768);
        const QImage square = decodedJPEG(jpeg);
        QCOMPARE(square.size(), QSize(168, 168));
        // The samples lie about 10 px inside each corner, well away from the middle lines where
        // JPEG mixes neighbouring quadrants. All four corners are checked, so a mirrored picture
        // fails as well as one turned the wrong way.
        QVERIFY(looksLike(square.pixel(10, 10), Qt::blue));
        QVERIFY(looksLike(square.pixel(157, 10), Qt::red));
        QVERIFY(looksLike(square.pixel(157, 157), Qt::green));
        QVERIFY(looksLike(square.pixel(10, 157), Qt::white));
    }

    void qualityStepsDownUntilTheBytesFit_data()
    {
        QTest::addColumn<int>("budget"); // which size the budget is set to: 75, 50 or 30; negative: below 30
        QTest::addColumn<int>("expectedQuality");
        QTest::newRow("fits at 75") << 75 << 75;
        QTest::newRow("fits at 50 only") << 50 << 50;
        QTest::newRow("fits at 30 only") << 30 << 30;
        QTest::newRow("fits at none") << -1 << 0;
    }

    void qualityStepsDownUntilTheBytesFit()
    {
        QFETCH(int, budget);
        QFETCH(int, expectedQuality);
        // Noise needs far more bytes at 75 than at 30. Measured on the picture as the
        // thumbnail maker decodes it, so the sizes are exactly those it will see.
        const QByteArray png = encoded(noiseImage(200, 200, 7), "png");
        // At 200x200 the picture is below the 224 limit and is not scaled, which is why encoding
        // it directly can give the same bytes as the thumbnail.
        const QImage decoded = QImage::fromData(png);
        const int size75 = int(encoded(decoded, "jpeg", 75).size());
        const int size50 = int(encoded(decoded, "jpeg", 50).size());
        const int size30 = int(encoded(decoded, "jpeg", 30).size());
        // The budgets below only select one quality each if the three sizes really differ.
        QVERIFY(size30 < size50 && size50 < size75);
        // One byte less than a size rules that quality out: with `size75 - 1` the 75 version no
        // longer fits, but the 50 version does, as it is smaller. `size30 - 1` leaves nothing that
        // fits.
        const qint64 maxBytes = budget == 75 ? size75 : budget == 50 ? size75 - 1 : budget == 30 ? size50 - 1 : size30 - 1;

        if (expectedQuality == 0) {
            QCOMPARE(pairingFailureOf([&] { makeJPEGThumbnail(png, false, 224, maxBytes); }), unsavable);
            return;
        }
        const QByteArray jpeg = makeJPEGThumbnail(png, false, 224, maxBytes);
        // Equal bytes prove which quality was used; a size check would also accept a lower quality
        // than necessary.
        QCOMPARE(jpeg, encoded(decoded, "jpeg", expectedQuality));
    }

    void unreadablePictures_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("text") << QByteArray("not a picture at all");
        QTest::newRow("PNG signature, nothing else") << QByteArray("\x89PNG\r\n\x1a\n", 8);
        // The first 20 bytes still begin like a JPEG, so the format can be recognised although
        // there is no picture to decode.
        QTest::newRow("JPEG header cut short") << encoded(quadrantImage(64, 64), "jpeg").left(20);
    }

    void unreadablePictures()
    {
        QFETCH(QByteArray, bytes);
        QCOMPARE(pairingFailureOf([&] { makeJPEGThumbnail(bytes, true, 224, 32768); }), unreadable);
    }

    void readsFromADevice()
    {
        QByteArray png = encoded(quadrantImage(300, 200), "png");
        // The buffer refers to `png` and does not copy it, so `png` must outlive it. It is handed
        // over without being opened here.
        QBuffer device(&png);
        const QByteArray jpeg = makeJPEGThumbnail(device, false, 96, 6144);
        QCOMPARE(decodedJPEG(jpeg).size(), QSize(96, 64));
    }
};

// The include that follows brings in the meta object code for the class; it is needed because a
// `Q_OBJECT` class is declared in a .cpp file.
KIVORA_REGISTER_TEST(JPEGThumbnailTest)
#include "JPEGThumbnailTest.moc"
