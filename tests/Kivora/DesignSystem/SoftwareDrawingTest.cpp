/*
 * Checks what is drawn without a graphics card and how that way of drawing is chosen. Shadows are
 * rendered straight to pictures and read pixel by pixel, their blur is compared with a slow
 * reference sum, and a real window of the software renderer is grabbed and held against the
 * picture its shadow item reports. The gradient fill is painted into a picture without a window.
 * The backend tests pass in the override, device folder and renderer name, so their results do not
 * depend on the machine.
 */
#include "Kivora/DesignSystem/DiagonalGradientFill.h"
#include "Kivora/DesignSystem/SceneGraphBackend.h"
#include "Kivora/DesignSystem/ShadowBlur.h"
#include "Kivora/DesignSystem/SoftShadow.h"
#include "tests/support/TestImages.h"
#include "tests/support/TestRegistry.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPainter>
#include <QQuickWindow>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

#include <malloc.h>

using namespace kivora;
using kivora::test::pixelsDiffering;

namespace {

const QColor shadowTestColour(20, 40, 60, 128);

// The shadow of an 80 × 40 rectangle with 10-pixel corners in a picture 12 pixels wider on
// every side.
QImage shadowOfCard(qreal blur, qreal offset)
{
    // The last argument is the margin: the picture is 80 + 2 × 12 = 104 by 40 + 2 × 12 = 64
    // pixels. Without an offset the shape covers columns 12 to 91 and rows 12 to 51, which the
    // pixel positions in the tests below rely on.
    return SoftShadow::render(QSize(80, 40), 10, blur, offset, shadowTestColour, 12);
}

int alphaAt(const QImage &image, int x, int y)
{
    return qAlpha(image.pixel(x, y));
}

/// A shadow alone on a white window of the software renderer, off the window's corner.
class ShadowWindow {
public:
    ShadowWindow()
    {
        m_window.setColor(Qt::white);
        m_window.resize(240, 160);
        shadow = new SoftShadow(m_window.contentItem());
        shadow->setPosition(QPointF(14, 9));
        shadow->setSize(QSizeF(150, 90));
        shadow->setCornerRadius(12);
        shadow->setBlurRadius(3);
        shadow->setVerticalOffset(2);
        shadow->setColor(shadowTestColour);
        m_window.show();
    }

    // False if the window is not exposed within Qt Test's default wait, so tests verify this
    // before they grab.
    bool exposed() { return QTest::qWaitForWindowExposed(&m_window); }
    /// What the window shows now (grabbing renders it).
    QImage shown() { return m_window.grabWindow().convertToFormat(QImage::Format_RGB32); }
    /// What it should show: the shadow's picture at its place on white.
    QImage expected() const
    {
        // The same size and format as shown() gives, so that the two can be compared pixel by
        // pixel.
        QImage picture(m_window.size(), QImage::Format_RGB32);
        picture.fill(Qt::white);
        QPainter painter(&picture);
        painter.drawImage(shadow->position(), shadow->picture(1));
        return picture;
    }

    // Made under the window's content item, so use it no longer than this object lives. Tests
    // change the shadow through it, and expected() reads its current state.
    SoftShadow *shadow = nullptr;

private:
    QQuickWindow m_window;
};

/// The blur summed tap by tap for every sample, rows first, then columns.
std::vector<float> blurredTapByTap(std::vector<float> coverage, int width, int height,
                                   const std::vector<float> &weights)
{
    // The weights must be odd in number, with the middle one for the sample itself: 7 weights give
    // a radius of 3, and k runs from -3 to 3.
    const int radius = int(weights.size() / 2);
    for (const bool rows : {true, false}) {
        // Each pass reads from a copy. Summing in place would feed samples that are already
        // blurred into their neighbours.
        const std::vector<float> before = coverage;
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                float value = 0;
                for (int k = -radius; k <= radius; ++k) {
                    const int at = (rows ? x : y) + k;
                    // Taps beyond the map count as empty, and the remaining weights are not scaled
                    // up, so samples near the border lose that share.
                    if (at < 0 || at >= (rows ? width : height))
                        continue;
                    // The map is stored row after row. In a map 60 wide, the tap k = -1 for x = 5,
                    // y = 2 reads index 2 × 60 + 4 = 124 in the row pass and 1 × 60 + 5 = 65 in
                    // the column pass.
                    value += before[std::size_t(rows ? y * width + at : at * width + x)] * weights[std::size_t(k + radius)];
                }
                coverage[std::size_t(y * width + x)] = value;
            }
        }
    }
    return coverage;
}

/// A `width` × `height` coverage map: a covered rectangle with soft edges inside an empty
/// margin, or (`noisy`) runs of equal samples broken by random ones.
std::vector<float> coverageMap(int width, int height, bool noisy)
{
    std::vector<float> map(std::size_t(width) * std::size_t(height), 0.0f);
    // The fixed seed gives the same noise on each run, so a failing sample can be found again.
    QRandomGenerator random(7);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            float &sample = map[std::size_t(y * width + x)];
            if (noisy) {
                const int pick = random.bounded(6);
                // Of the six picks, two give 0, two give 1, one gives 0.25 and one a random value.
                // Equal neighbours are therefore frequent, but the runs are short and broken at
                // irregular places.
                sample = pick < 2 ? 0.0f : pick < 4 ? 1.0f : pick == 4 ? 0.25f : float(random.generateDouble());
            } else {
                // A quarter of the size stays empty on each side: 60 × 40 is covered in columns 15
                // to 44 and rows 10 to 29. With a height of 1 the margin is 0 rows, and the single
                // row counts as edge, so its covered samples are all 0.5.
                const bool inside = x >= width / 4 && x < width - width / 4 && y >= height / 4 && y < height - height / 4;
                const bool edge = x == width / 4 || x == width - width / 4 - 1 || y == height / 4 || y == height - height / 4 - 1;
                sample = inside ? (edge ? 0.5f : 1.0f) : 0.0f;
            }
        }
    }
    return map;
}

} // namespace

// Qt Quick takes the graphics API when its first window starts drawing, so initTestCase must
// choose the software renderer before any test here makes a ShadowWindow.
class SoftShadowTest : public QObject {
    Q_OBJECT

private slots:
    // The renderer the program uses where there is no graphics card (and in these tests).
    void initTestCase() { QQuickWindow::setGraphicsApi(QSGRendererInterface::Software); }

    void theShadowIsTheColourUnderTheShapeAndFadesOutside_data()
    {
        QTest::addColumn<qreal>("blur");
        QTest::addColumn<qreal>("offset");
        QTest::newRow("card at rest") << qreal(3) << qreal(2);
        // The largest case still fits the margin of 12: a blur of 7 and an offset of 4 reach 11
        // pixels below the shape, which keeps the last row clear.
        QTest::newRow("highlighted card") << qreal(7) << qreal(4);
        QTest::newRow("hard edge") << qreal(0) << qreal(0);
    }

    void theShadowIsTheColourUnderTheShapeAndFadesOutside()
    {
        QFETCH(qreal, blur);
        QFETCH(qreal, offset);
        const QImage shadow = shadowOfCard(blur, offset);
        QCOMPARE(shadow.size(), QSize(104, 64));
        // Under the middle of the shape: the colour itself.
        const QColor middle = QColor::fromRgba(qUnpremultiply(shadow.pixel(52, 32)));
        // The pixel is the picture's centre, further inside the shape than the widest blur
        // reaches, so the alpha must match exactly. The colours get a tolerance because
        // premultiplying rounds them: a blue of 60 at alpha 128 is kept as 30 and comes back as
        // about 59.8.
        QCOMPARE(middle.alpha(), shadowTestColour.alpha());
        QVERIFY(qAbs(middle.red() - shadowTestColour.red()) <= 2);
        QVERIFY(qAbs(middle.blue() - shadowTestColour.blue()) <= 2);
        // The picture's edges stay clear, so nothing is cut off.
        for (int x = 0; x < shadow.width(); ++x) {
            QCOMPARE(alphaAt(shadow, x, 0), 0);
            QCOMPARE(alphaAt(shadow, x, shadow.height() - 1), 0);
        }
        // Moved down: more shadow below the shape than above it.
        if (offset > 0)
            QVERIFY(alphaAt(shadow, 52, 12 + 40 + 1) > alphaAt(shadow, 52, 12 - 2));
        // Blurred: the edge is soft, fading out over the blur's width.
        if (blur > 0) {
            // The first row below the moved shape: with an offset of 2 the shape covers rows 14 to
            // 53, and this is row 54.
            const int belowEdge = 12 + 40 + int(offset);
            QVERIFY(alphaAt(shadow, 52, belowEdge) > 0);
            QVERIFY(alphaAt(shadow, 52, belowEdge) < shadowTestColour.alpha());
        }
    }

    void theBlurIsTheTapByTapSum_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        QTest::addColumn<bool>("noisy");
        QTest::addColumn<int>("radius");
        QTest::newRow("card, soft") << 60 << 40 << false << 3;
        QTest::newRow("card, wide") << 60 << 40 << false << 7;
        // The blur reaches 7 samples to both sides of a map only 6 wide and 5 high, so taps fall
        // outside at every sample.
        QTest::newRow("card narrower than the blur") << 6 << 5 << false << 7;
        // In the column pass only the middle weight meets a sample; the others lie above or below
        // the single row.
        QTest::newRow("one row") << 40 << 1 << false << 2;
        QTest::newRow("noise") << 50 << 30 << true << 3;
        QTest::newRow("noise, one tap") << 50 << 30 << true << 1;
    }

    void theBlurIsTheTapByTapSum()
    {
        QFETCH(int, width);
        QFETCH(int, height);
        QFETCH(bool, noisy);
        QFETCH(int, radius);
        // The second argument grows with the radius: a radius of 3 gives about 1.2 and a radius of
        // 7 about 2.4.
        const std::vector<float> weights = ShadowBlur::kernel(radius, (radius + 1) / 3.3333);
        std::vector<float> map = coverageMap(width, height, noisy);
        // The reference works on its own copy and must run first, because ShadowBlur::blur
        // overwrites the map.
        const std::vector<float> expected = blurredTapByTap(map, width, height, weights);
        ShadowBlur::blur(map, width, height, weights);
        // Float sums depend on the order of the additions, so a faster blur passes only if its
        // shortcuts round exactly as the plain sum does. Nine digits in the message are enough to
        // tell any two different floats apart.
        for (std::size_t i = 0; i < map.size(); ++i) {
            // The very same number, not merely a close one.
            if (map[i] != expected[i])
                QFAIL(qPrintable(QStringLiteral("sample %1: %2 instead of %3").arg(i).arg(map[i], 0, 'g', 9).arg(expected[i], 0, 'g', 9)));
        }
    }

    void aWiderBlurSpreadsFurther()
    {
        const QImage soft = shadowOfCard(3, 0);
        const QImage wide = shadowOfCard(7, 0);
        // Without an offset the shape ends at row 51. Row 55 is four rows below that, where the
        // wider blur must leave more colour than the narrow one.
        QVERIFY(alphaAt(wide, 52, 12 + 40 + 3) > alphaAt(soft, 52, 12 + 40 + 3));
    }

    void anEmptyShapeOrColourCastsNothing_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QColor>("colour");
        QTest::newRow("no width") << QSize(0, 40) << shadowTestColour;
        QTest::newRow("transparent") << QSize(80, 40) << QColor(Qt::transparent);
    }

    void anEmptyShapeOrColourCastsNothing()
    {
        QFETCH(QSize, size);
        QFETCH(QColor, colour);
        const QImage shadow = SoftShadow::render(size, 10, 3, 2, colour, 6);
        // A picture without any pixels passes as well, since the loops then have nothing to
        // compare.
        for (int y = 0; y < shadow.height(); ++y) {
            for (int x = 0; x < shadow.width(); ++x)
                QCOMPARE(alphaAt(shadow, x, y), 0);
        }
    }

    void theItemReachesFarEnoughForItsBlurAndOffset()
    {
        SoftShadow shadow;
        shadow.setBlurRadius(3);
        shadow.setVerticalOffset(2);
        // The reach is one pixel more than blur and offset together: 3 + 2 + 1.
        QCOMPARE(shadow.reach(), 6.0);
        // A negative radius is taken as zero; the earlier 3 is not kept.
        shadow.setBlurRadius(-4);
        QCOMPARE(shadow.blurRadius(), 0.0);
    }

    void theWindowShowsTheShadowAndFollowsItsChanges_data()
    {
        QTest::addColumn<QString>("change");
        // An empty key changes nothing, so this row checks that a second grab still shows the same
        // shadow.
        QTest::newRow("unchanged") << QString();
        QTest::newRow("wider blur") << QStringLiteral("blur");
        QTest::newRow("moved further down") << QStringLiteral("offset");
        QTest::newRow("resized") << QStringLiteral("size");
        QTest::newRow("another colour") << QStringLiteral("colour");
        QTest::newRow("transparent") << QStringLiteral("transparent");
    }

    void theWindowShowsTheShadowAndFollowsItsChanges()
    {
        QFETCH(QString, change);
        ShadowWindow window;
        QVERIFY(window.exposed());
        const QImage before = window.shown();
        QCOMPARE(pixelsDiffering(before, window.expected(), 1), 0);
        // Something of the shadow shows, under the shape and past its lower edge.
        QVERIFY(qRed(before.pixel(14 + 75, 9 + 45)) < 240);
        if (change == QLatin1String("blur"))
            window.shadow->setBlurRadius(7);
        else if (change == QLatin1String("offset"))
            window.shadow->setVerticalOffset(5);
        else if (change == QLatin1String("size"))
            window.shadow->setSize(QSizeF(200, 60));
        else if (change == QLatin1String("colour"))
            window.shadow->setColor(QColor(120, 20, 20, 200));
        else if (change == QLatin1String("transparent"))
            window.shadow->setColor(Qt::transparent);
        const QImage after = window.shown();
        // expected() is asked again because it draws the item's picture and position as they are
        // after the change.
        QCOMPARE(pixelsDiffering(after, window.expected(), 1), 0);
        // Without this, a setter ignored by both the item's picture and the window would go
        // unnoticed.
        if (!change.isEmpty())
            QVERIFY(pixelsDiffering(after, before, 1) > 0);
        // Compared with plain white, not just with expected(), so the check does not rest on the
        // item's own picture.
        if (change == QLatin1String("transparent")) {
            QImage white(after.size(), QImage::Format_RGB32);
            white.fill(Qt::white);
            QCOMPARE(pixelsDiffering(after, white, 0), 0);
        }
    }

    // A shadow that changes on every frame (a card's highlight easing in) swaps its picture
    // each time: the replaced ones are freed, the heap does not grow with the changes.
    void changingTheShadowKeepsOnePicture()
    {
        ShadowWindow window;
        QVERIFY(window.exposed());
        window.shadow->setSize(QSizeF(200, 140));
        // glibc counts blocks from its arenas and large blocks mapped on their own separately. A
        // picture of this size may land in either, so both are added.
        const auto heapInUse = [] {
            const struct mallinfo2 heap = mallinfo2();
            return heap.uordblks + heap.hblkhd;
        };
        // One frame is drawn before measuring, so that what the renderer allocates once is part of
        // the starting figure.
        window.shown();
        const std::size_t before = heapInUse();
        // Each picture is about 220 × 160 × 4 bytes (140 KiB): kept, 60 would take 8 MiB.
        for (int change = 0; change < 60; ++change) {
            // Even steps set 3 and odd steps 7. The window starts with 3, so step 0 changes
            // nothing and the other 59 need a new picture.
            window.shadow->setBlurRadius(change % 2 ? 7 : 3);
            window.shown();
        }
        const std::size_t after = heapInUse();
        // The limit of 2 MiB leaves room for ordinary variation but not for the 8 MiB of kept
        // pictures. The message subtracts signed numbers, because the heap may also have shrunk
        // and an unsigned difference would wrap.
        QVERIFY2(after < before + 2 * 1024 * 1024, qPrintable(QStringLiteral("the heap grew by %1 KiB")
                                                                   .arg((qint64(after) - qint64(before)) / 1024)));
        // The picture freed must be the replaced one: the window still has to show the current
        // shadow.
        QCOMPARE(pixelsDiffering(window.shown(), window.expected(), 1), 0);
    }

    void theGradientRunsCornerToCornerInsideTheRoundedShape()
    {
        DiagonalGradientFill fill;
        fill.setSize(QSizeF(100, 100));
        // A radius of half the side turns the square into a disc, which leaves the corners at (2,
        // 2) and (97, 97) outside.
        fill.setCornerRadius(50);
        fill.setColors({QColor(Qt::red), QColor(Qt::blue)});
        QImage image(100, 100, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        fill.paint(&painter);
        painter.end();
        // Outside the disc: nothing.
        QCOMPARE(qAlpha(image.pixel(2, 2)), 0);
        QCOMPARE(qAlpha(image.pixel(97, 97)), 0);
        // Red towards the top-left, blue towards the bottom-right.
        const QColor topLeft = image.pixelColor(25, 25);
        // The two points lie about 35 pixels from the centre, inside the disc. An even blend a
        // quarter of the way from red to blue has about 191 red and 64 blue, well within the
        // limits below.
        const QColor bottomRight = image.pixelColor(75, 75);
        QVERIFY(topLeft.red() > 150 && topLeft.blue() < 100);
        QVERIFY(bottomRight.blue() > 150 && bottomRight.red() < 100);
    }
};

class SceneGraphBackendTest : public QObject {
    Q_OBJECT

private slots:
    void softwareRasterizersAreRecognised_data()
    {
        QTest::addColumn<QByteArray>("renderer");
        QTest::addColumn<bool>("software");
        QTest::newRow("llvmpipe") << QByteArray("llvmpipe (LLVM 15.0.6, 256 bits)") << true;
        QTest::newRow("softpipe") << QByteArray("softpipe") << true;
        QTest::newRow("swrast") << QByteArray("Mesa X11 swrast") << true;
        QTest::newRow("old Mesa") << QByteArray("Software Rasterizer") << true;
        QTest::newRow("Intel") << QByteArray("Mesa Intel(R) UHD Graphics 620 (KBL GT2)") << false;
        // A hardware renderer may name LLVM too, as llvmpipe does, so that word alone must not
        // decide.
        QTest::newRow("AMD") << QByteArray("AMD Radeon RX 6600 (navi23, LLVM 15.0.6, DRM 3.49, 6.1.0)") << false;
        QTest::newRow("NVIDIA") << QByteArray("NVIDIA GeForce GTX 1060/PCIe/SSE2") << false;
        QTest::newRow("no OpenGL") << QByteArray() << false;
    }

    void softwareRasterizersAreRecognised()
    {
        QFETCH(QByteArray, renderer);
        QFETCH(bool, software);
        QCOMPARE(SceneGraphBackend::isSoftwareRasterizer(renderer), software);
    }

    void theOverrideWinsThenTheDevicesThenTheRenderer_data()
    {
        QTest::addColumn<QByteArray>("overrideValue");
        QTest::addColumn<bool>("graphicsDevice");
        QTest::addColumn<QByteArray>("renderer");
        QTest::addColumn<bool>("software");
        // Whether the callback may be called at all: an override or a missing graphics device has
        // to settle the choice without it.
        QTest::addColumn<bool>("asksRenderer");
        QTest::newRow("auto, llvmpipe") << QByteArray() << true << QByteArray("llvmpipe") << true << true;
        QTest::newRow("auto, graphics card") << QByteArray("auto") << true << QByteArray("Mesa Intel(R) Xe") << false
                                             << true;
        // An empty renderer name does not count as software, so with a device present the choice
        // stays with the GPU.
        QTest::newRow("auto, no OpenGL") << QByteArray() << true << QByteArray() << false << true;
        QTest::newRow("auto, no graphics device") << QByteArray() << false << QByteArray("NVIDIA") << true << false;
        // Spaces around the override and its letter case are ignored.
        QTest::newRow("forced software") << QByteArray(" Software ") << true << QByteArray("NVIDIA") << true << false;
        QTest::newRow("forced GPU") << QByteArray("gpu") << true << QByteArray("llvmpipe") << false << false;
        QTest::newRow("forced GPU, no graphics device") << QByteArray("GPU") << false << QByteArray() << false << false;
    }

    void theOverrideWinsThenTheDevicesThenTheRenderer()
    {
        QFETCH(QByteArray, overrideValue);
        QFETCH(bool, graphicsDevice);
        QFETCH(QByteArray, renderer);
        QFETCH(bool, software);
        QFETCH(bool, asksRenderer);
        bool asked = false;
        // The callback notes that it was called, so the test sees the order of the decisions and
        // not just their result.
        const auto choice = SceneGraphBackend::choose(overrideValue, graphicsDevice, [&] {
            asked = true;
            return renderer;
        });
        QCOMPARE(choice == SceneGraphBackend::Choice::software, software);
        QCOMPARE(asked, asksRenderer);
    }

    void graphicsDevicesAreFoundByTheirNodes_data()
    {
        QTest::addColumn<QStringList>("nodes");
        QTest::addColumn<bool>("found");
        QTest::newRow("no device") << QStringList{QStringLiteral("null"), QStringLiteral("tty0")} << false;
        // The trailing slash makes a folder without a file in it; the folder alone is no device.
        QTest::newRow("empty dri folder") << QStringList{QStringLiteral("dri/")} << false;
        QTest::newRow("DRM card") << QStringList{QStringLiteral("dri/card0")} << true;
        QTest::newRow("render node only") << QStringList{QStringLiteral("dri/renderD128")} << true;
        QTest::newRow("NVIDIA") << QStringList{QStringLiteral("nvidia0"), QStringLiteral("nvidiactl")} << true;
        QTest::newRow("NVIDIA control alone") << QStringList{QStringLiteral("nvidiactl")} << false;
    }

    void graphicsDevicesAreFoundByTheirNodes()
    {
        QFETCH(QStringList, nodes);
        QFETCH(bool, found);
        QTemporaryDir devices;
        QVERIFY(devices.isValid());
        for (const QString &node : nodes) {
            const QString path = devices.filePath(node);
            // For "dri/" and "dri/card0" alike, path() ends in "dri", so the folder is made in
            // both cases and a file is added only for the second.
            QVERIFY(QDir().mkpath(QFileInfo(path).path()));
            if (!node.endsWith(QLatin1Char('/'))) {
                // The nodes are ordinary empty files, so hasGraphicsDevice must go by their names
                // and not by their file type.
                QFile file(path);
                QVERIFY(file.open(QIODevice::WriteOnly));
            }
        }
        QCOMPARE(SceneGraphBackend::hasGraphicsDevice(devices.path()), found);
    }
};

// The .moc file is included because these Q_OBJECT classes are defined in a source file, and their
// meta-object code needs the full definitions above it.
KIVORA_REGISTER_TEST(SoftShadowTest)
KIVORA_REGISTER_TEST(SceneGraphBackendTest)
#include "SoftwareDrawingTest.moc"
