#include "Kivora/Practice/KeyboardPicture.h"

#include "tests/support/TestRegistry.h"

#include <QQuickWindow>
#include <QSGImageNode>
#include <QSGRendererInterface>
#include <QSGTexture>
#include <QTest>

using namespace kivora;

namespace {

// The keyboard picture as the window's scene graph takes it: the node it gives is kept.
class ProbedKeyboardPicture : public KeyboardPicture {
public:
    using KeyboardPicture::KeyboardPicture;

    QSGNode *root = nullptr;

protected:
    QSGNode *updatePaintNode(QSGNode *oldNode, UpdatePaintNodeData *data) override
    {
        root = KeyboardPicture::updatePaintNode(oldNode, data);
        return root;
    }
};

const QColor windowColour(200, 0, 0);

} // namespace

// What the keyboard lies on: an opaque backdrop is painted into its pictures, which then
// have no alpha channel (the software renderer draws nothing beneath an opaque node).
class KeyboardPictureTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { QQuickWindow::setGraphicsApi(QSGRendererInterface::Software); }

    void anOpaqueBackdropIsPaintedUnderTheKeyboard_data()
    {
        QTest::addColumn<QColor>("backdrop");
        QTest::addColumn<bool>("opaque");
        QTest::newRow("none") << QColor(Qt::transparent) << false;
        QTest::newRow("translucent") << QColor(255, 255, 255, 128) << false;
        QTest::newRow("opaque") << QColor(250, 246, 238) << true;
    }

    void anOpaqueBackdropIsPaintedUnderTheKeyboard()
    {
        QFETCH(QColor, backdrop);
        QFETCH(bool, opaque);
        QQuickWindow window;
        window.setColor(windowColour);
        window.resize(320, 180);
        auto *keyboard = new ProbedKeyboardPicture(window.contentItem());
        keyboard->setSize(QSizeF(300, 150));
        keyboard->setBody(QRectF(10, 10, 280, 130));
        keyboard->setCaps({QVariantMap{{QStringLiteral("title"), QStringLiteral("f")},
                                       {QStringLiteral("label"), QStringLiteral("F")},
                                       {QStringLiteral("x"), 50}, {QStringLiteral("y"), 50},
                                       {QStringLiteral("width"), 40}, {QStringLiteral("height"), 40}}});
        keyboard->setShownKey(QStringLiteral("f"));
        keyboard->setBodyColour(QColor(236, 230, 220));
        keyboard->setCapColour(Qt::white);
        keyboard->setAccent(QColor(40, 110, 220));
        keyboard->setBackdrop(backdrop);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QTRY_VERIFY(keyboard->root && keyboard->root->childCount() >= 2);

        // The keyboard's strips and the shown cap over them.
        for (QSGNode *child = keyboard->root->firstChild(); child; child = child->nextSibling())
            QCOMPARE(static_cast<QSGImageNode *>(child)->texture()->hasAlphaChannel(), !opaque);
        // Outside the body's rounded corner: the backdrop, or what lies under the keyboard.
        const QImage shown = window.grabWindow();
        QCOMPARE(shown.pixelColor(1, 1), opaque ? backdrop : windowColour);
    }
};

KIVORA_REGISTER_TEST(KeyboardPictureTest)
#include "KeyboardPictureTest.moc"
