#include "Kivora/Practice/PictureTilesNode.h"

#include "tests/support/TestRegistry.h"

#include <QPainter>
#include <QQuickWindow>
#include <QSGImageNode>
#include <QSGRendererInterface>
#include <QSignalSpy>
#include <QTest>

#include <map>
#include <memory>

using namespace kivora;

namespace {

using TileTextures = std::map<std::pair<int, int>, QSGTexture *>;

// The texture each tile node shows, by the tile's top-left pixel.
TileTextures tilesOf(const PictureTilesNode &node)
{
    TileTextures tiles;
    for (QSGNode *child = node.firstChild(); child; child = child->nextSibling()) {
        auto *tile = static_cast<QSGImageNode *>(child);
        tiles[{int(tile->rect().x()), int(tile->rect().y())}] = tile->texture();
    }
    return tiles;
}

void paint(QImage &picture, const QRect &area, const QColor &colour)
{
    QPainter painter(&picture);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.fillRect(area, colour);
}

} // namespace

// The tiles of a hand's picture: what the renderer gets to draw again after a change.
class PictureTilesNodeTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
        m_window = std::make_unique<QQuickWindow>();
        m_window->resize(200, 200);
        QSignalSpy initialized(m_window.get(), &QQuickWindow::sceneGraphInitialized);
        m_window->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
        QVERIFY(m_window->isSceneGraphInitialized() || initialized.wait());
    }

    void cleanupTestCase() { m_window.reset(); }

    // Tiles of t pixels over a (3t + 4) × (2t + 6) picture: 4 columns (the last 4 pixels
    // wide) and 3 rows (the last 6 high). A clear tile has no node; a change replaces the
    // texture of only the tiles whose pixels it changed, however large the area it names.
    void onlyTilesWhosePixelsChangedAreReplaced()
    {
        constexpr int t = PictureTilesNode::tileSize;
        QImage picture(3 * t + 4, 2 * t + 6, QImage::Format_ARGB32_Premultiplied);
        picture.fill(Qt::transparent);
        // Across the corner where the first four tiles meet.
        paint(picture, QRect(t / 2, t / 2, t, t), Qt::red);
        PictureTilesNode node;
        node.show(*m_window, picture, picture.rect());
        const TileTextures first = tilesOf(node);
        QCOMPARE(first.size(), std::size_t(4));
        for (const auto &corner : {std::pair(0, 0), std::pair(t, 0), std::pair(0, t), std::pair(t, t)})
            QVERIFY(first.count(corner));

        // One pixel changes, in the tile from (t, t); the change names the whole picture.
        paint(picture, QRect(t + 8, t + 4, 1, 1), Qt::blue);
        node.show(*m_window, picture, picture.rect());
        TileTextures second = tilesOf(node);
        QCOMPARE(second.size(), std::size_t(4));
        QVERIFY(second.at({t, t}) != first.at({t, t}));
        second.erase({t, t});
        for (const auto &[corner, texture] : second)
            QCOMPARE(texture, first.at(corner));

        // The corner tile, 4 × 6 pixels, gets a node once it shows something.
        paint(picture, QRect(3 * t + 2, 2 * t + 4, 1, 1), Qt::green);
        node.show(*m_window, picture, QRect(3 * t - 6, 2 * t - 4, 10, 10));
        QCOMPARE(tilesOf(node).size(), std::size_t(5));
        QVERIFY(tilesOf(node).count({3 * t, 2 * t}));
        auto *corner = static_cast<QSGImageNode *>(node.lastChild());
        QCOMPARE(corner->rect(), QRectF(3 * t, 2 * t, 4, 6));
        QCOMPARE(corner->texture()->textureSize(), QSize(4, 6));

        // Tiles cleared again lose their nodes; a tile outside the named area keeps its own.
        picture.fill(Qt::transparent);
        node.show(*m_window, picture, QRect(0, 0, 2 * t, 2 * t));
        QCOMPARE(tilesOf(node).size(), std::size_t(1));
        QVERIFY(tilesOf(node).count({3 * t, 2 * t}));
    }

private:
    std::unique_ptr<QQuickWindow> m_window;
};

KIVORA_REGISTER_TEST(PictureTilesNodeTest)
#include "PictureTilesNodeTest.moc"
