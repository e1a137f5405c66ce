/*
 * Paints round avatar portraits straight into off-screen images and checks their pixels, so no
 * window is needed. Drawings go through one helper that hands the avatar and gradient to a fresh
 * picture item and paints it at 120 × 120. Expected colours come from the sheet, read again at the
 * matching scale, or from small PNGs encoded in memory. Sampled points keep clear of the disc's
 * rim, where edge pixels could mix with the transparent surroundings.
 */
#include "Kivora/DesignSystem/AvatarPortraitPicture.h"
#include "tests/support/TestRegistry.h"

#include <QBuffer>
#include <QImageReader>
#include <QPainter>
#include <QTest>

using namespace kivora;

namespace {

// Divisible by 4, so that a cell of 1.5 times the side (180) and its centring offset (30) are both
// whole pixels.
constexpr int side = 120;

QImage render(const ChildAvatar &avatar, const QVariantList &gradient = {})
{
    AvatarPortraitPicture picture;
    picture.setSize(QSizeF(side, side));
    picture.setAvatar(ChildAvatarValue(avatar));
    picture.setGradient(gradient);
    QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds undefined pixels; clearing it lets the tests read alpha 0 wherever the
    // picture paints nothing, as in the corners.
    image.fill(Qt::transparent);
    QPainter painter(&image);
    picture.paint(&painter);
    return image;
}

// A picture of horizontal bands, one per colour, each `bandHeight` high.
QByteArray bandedPng(const QList<QColor> &bands, int width, int bandHeight)
{
    QImage image(width, bandHeight * int(bands.size()), QImage::Format_ARGB32);
    // Painting a transparent band over the image changes nothing, so without this fill such a band
    // would keep undefined pixels.
    image.fill(Qt::transparent);
    QPainter painter(&image);
    for (int i = 0; i < bands.size(); ++i)
        painter.fillRect(0, i * bandHeight, width, bandHeight, bands.at(i));
    painter.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// Measures from the pixel's centre, hence the 0.5. The margin shortens the radius: with 3, only
// pixels less than 57 from the middle count.
bool insideDisc(int x, int y, int margin)
{
    const double dx = x + 0.5 - side / 2.0;
    const double dy = y + 0.5 - side / 2.0;
    return dx * dx + dy * dy < (side / 2.0 - margin) * (side / 2.0 - margin);
}

// Alpha is held to the same inclusive tolerance, so a see-through pixel can't pass for an opaque
// one of the same colour.
bool near(QRgb actual, QRgb expected, int tolerance)
{
    return qAbs(qRed(actual) - qRed(expected)) <= tolerance && qAbs(qGreen(actual) - qGreen(expected)) <= tolerance
        && qAbs(qBlue(actual) - qBlue(expected)) <= tolerance && qAbs(qAlpha(actual) - qAlpha(expected)) <= tolerance;
}

} // namespace

class AvatarPortraitPictureTest : public QObject {
    Q_OBJECT

private slots:
    // The disc shows the horizontally centred top of the row's first cell, with cells 1.5
    // times the disc: the sheet drawn at 3c × 4c from (−c/6, −row × c) for c = 180.
    void aPresetShowsTheTopOfItsRowsFirstCell_data()
    {
        // The number is used twice: cast to a Preset, and as the row of the sheet where that
        // preset's cell is expected.
        QTest::addColumn<int>("preset");
        QTest::newRow("rabbit") << 0;
        QTest::newRow("bear") << 1;
        QTest::newRow("fox") << 2;
        QTest::newRow("cat") << 3;
    }

    void aPresetShowsTheTopOfItsRowsFirstCell()
    {
        QFETCH(int, preset);
        const ChildAvatar avatar = ChildAvatar::preset(ChildAvatar::Preset(preset));
        const QImage portrait = render(avatar).convertToFormat(QImage::Format_ARGB32);

        const int cell = side * 3 / 2;
        QImageReader reader(AvatarPortraitPicture::sheetPath);
        reader.setScaledSize(QSize(3 * cell, 4 * cell));
        const QImage sheet = reader.read().convertToFormat(QImage::Format_ARGB32);
        QVERIFY2(!sheet.isNull(), qPrintable(reader.errorString()));

        int compared = 0;
        for (int y = 0; y < side; y += 3) {
            for (int x = 0; x < side; x += 3) {
                if (!insideDisc(x, y, 3))
                    continue;
                // The 120-wide disc sits centred in a 180-wide cell, so x shifts by 30, while y
                // starts at the row's top: for the fox (2), pixel (60, 0) is compared with (90,
                // 360) of the sheet.
                const QRgb expected = sheet.pixel(x + (cell - side) / 2, y + preset * cell);
                QVERIFY2(near(portrait.pixel(x, y), expected, 8),
                         qPrintable(QStringLiteral("pixel %1,%2").arg(x).arg(y)));
                ++compared;
            }
        }
        // The grid has 40 × 40 points, of which roughly 1,130 fall within the radius of 57; the
        // count proves that the loop really compared most of the disc.
        QVERIFY(compared > 1000);
        QCOMPARE(qAlpha(portrait.pixel(1, 1)), 0);
    }

    void aPhotoThatIsNoPictureShowsTheRabbit()
    {
        // The data opens with the two bytes that start a JPEG, so looking at the first bytes alone
        // would not reveal that it can't be decoded.
        const ChildAvatar damaged = ChildAvatar::photo(QByteArrayLiteral("\xff\xd8 not a JPEG"));
        const QVariantList gradient{QColor(Qt::yellow), QColor(Qt::magenta)};
        QCOMPARE(render(damaged, gradient), render(ChildAvatar::preset(ChildAvatar::Preset::rabbit), gradient));
        // Guards the equality above: it would also hold if each avatar were drawn alike.
        QVERIFY(render(damaged, gradient) != render(ChildAvatar::preset(ChildAvatar::Preset::cat), gradient));

        // This picture gets no size and is never painted: the fallback must already be known once
        // the avatar is set.
        AvatarPortraitPicture picture;
        picture.setAvatar(ChildAvatarValue(damaged));
        QVERIFY(!picture.showsPhoto());
        QCOMPARE(picture.sheetRow(), 0);
    }

    // A tall photo fills the disc by its centred square: only the middle band shows.
    void aPhotoFillsTheDiscCroppedToItsCentre()
    {
        const QByteArray png = bandedPng({Qt::red, Qt::green, Qt::blue}, 40, 40);
        const QImage portrait = render(ChildAvatar::photo(png)).convertToFormat(QImage::Format_ARGB32);
        // The photo is 40 × 120, so its centred square is rows 40 to 79, exactly the green band.
        // Points near the top (6), middle (60) and bottom (113) of the disc must therefore all be
        // green.
        for (const QPoint point : {QPoint(side / 2, 6), QPoint(side / 2, side / 2), QPoint(side / 2, side - 7)})
            QVERIFY2(near(portrait.pixel(point), qRgb(0, 255, 0), 3), qPrintable(QString::number(point.y())));
        QCOMPARE(qAlpha(portrait.pixel(2, 2)), 0);
    }

    // Behind a transparent photo the gradient runs from the top-left to the bottom-right.
    void theGradientRunsFromTopLeftToBottomRight()
    {
        const QByteArray clear = bandedPng({Qt::transparent}, 10, 10);
        const QImage portrait = render(ChildAvatar::photo(clear), {QColor(Qt::red), QColor(Qt::white), QColor(Qt::blue)})
                                    .convertToFormat(QImage::Format_ARGB32);
        // The points mirror each other on the diagonal: 28 and 91 both lie 31.5 from the middle on
        // each axis, about 44.5 away in all, well inside the radius of 60.
        const QRgb topLeft = portrait.pixel(28, 28);
        const QRgb centre = portrait.pixel(side / 2, side / 2);
        const QRgb bottomRight = portrait.pixel(side - 29, side - 29);
        QVERIFY(qRed(topLeft) > 200 && qBlue(topLeft) < 150);
        QVERIFY(near(centre, qRgb(255, 255, 255), 6));
        QVERIFY(qBlue(bottomRight) > 200 && qRed(bottomRight) < 150);
        QCOMPARE(qAlpha(portrait.pixel(side - 2, side - 2)), 0);
    }
};

KIVORA_REGISTER_TEST(AvatarPortraitPictureTest)
#include "AvatarPortraitPictureTest.moc"
