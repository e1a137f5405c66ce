#include "Kivora/Practice/PictureStripsNode.h"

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

using StripTextures = std::map<int, QSGTexture *>;

// The texture each strip node shows, by the strip's top line.
StripTextures stripsOf(const PictureStripsNode &node)
{
    StripTextures strips;
    for (QSGNode *child = node.firstChild(); child; child = child->nextSibling()) {
        auto *strip = static_cast<QSGImageNode *>(child);
        strips[int(strip->rect().y())] = strip->texture();
    }
    return strips;
}

void paint(QImage &picture, const QRect &area, const QColor &colour)
{
    QPainter painter(&picture);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.fillRect(area, colour);
}

} // namespace

// The strips of a hand's picture: what the renderer gets to draw again after a change.
class PictureStripsNodeTest : public QObject {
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

    // Strips of s lines over a 150 × (3s + 6) picture: 4 strips, the last 6 lines high,
    // each the picture's whole width. A clear strip has no node; a change replaces the
    // texture of only the strips whose pixels it changed, however large the area it names.
    void onlyStripsWhosePixelsChangedAreReplaced()
    {
        constexpr int s = PictureStripsNode::stripHeight;
        QImage picture(150, 3 * s + 6, QImage::Format_ARGB32_Premultiplied);
        picture.fill(Qt::transparent);
        // Across the line where the first two strips meet, at the right-hand end.
        paint(picture, QRect(120, s / 2, 30, s), Qt::red);
        PictureStripsNode node;
        node.show(*m_window, picture, picture.rect());
        const StripTextures first = stripsOf(node);
        QCOMPARE(first.size(), std::size_t(2));
        QVERIFY(first.count(0) && first.count(s));
        for (QSGNode *child = node.firstChild(); child; child = child->nextSibling())
            QCOMPARE(static_cast<QSGImageNode *>(child)->rect().width(), 150.);

        // One pixel changes, in the second strip; the change names the whole picture.
        paint(picture, QRect(8, s + 4, 1, 1), Qt::blue);
        node.show(*m_window, picture, picture.rect());
        const StripTextures second = stripsOf(node);
        QCOMPARE(second.size(), std::size_t(2));
        QVERIFY(second.at(s) != first.at(s));
        QCOMPARE(second.at(0), first.at(0));

        // The last strip, 150 × 6 pixels, gets a node once it shows something.
        paint(picture, QRect(2, 3 * s + 4, 1, 1), Qt::green);
        node.show(*m_window, picture, QRect(0, 3 * s - 4, 10, 10));
        QCOMPARE(stripsOf(node).size(), std::size_t(3));
        auto *last = static_cast<QSGImageNode *>(node.lastChild());
        QCOMPARE(last->rect(), QRectF(0, 3 * s, 150, 6));
        QCOMPARE(last->texture()->textureSize(), QSize(150, 6));

        // Strips cleared again lose their nodes; a strip outside the named area keeps its own.
        picture.fill(Qt::transparent);
        node.show(*m_window, picture, QRect(0, 0, 150, 2 * s));
        QCOMPARE(stripsOf(node).size(), std::size_t(1));
        QVERIFY(stripsOf(node).count(3 * s));
    }

private:
    std::unique_ptr<QQuickWindow> m_window;
};

KIVORA_REGISTER_TEST(PictureStripsNodeTest)
#include "PictureStripsNodeTest.moc"
