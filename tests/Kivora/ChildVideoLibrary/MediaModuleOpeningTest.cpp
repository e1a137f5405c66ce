// The media module as the learning window's videos page opens it, in a process of its own
// (the module, once open, stays): not for the page's opening, only once the child points at
// a video card.
#include "Kivora/ChildVideoLibrary/VideosPageTabs.h"
#include "Kivora/LibraryMedia/LibraryCoverProvider.h"
#include "Kivora/MediaModule/MediaModuleLoader.h"
#include "tests/Kivora/ChildVideoLibrary/LibraryPageFixture.h"
#include "tests/support/QuickReaderItems.h"
#include "tests/support/TestRegistry.h"

#include <QFile>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QTest>
#include <QThreadPool>

using namespace kivora;
using namespace kivora::test;

namespace {

/// Whether this process has the media module's file mapped.
bool mediaModuleLoaded()
{
    QFile maps(QStringLiteral("/proc/self/maps"));
    return maps.open(QIODevice::ReadOnly) && maps.readAll().contains(MediaModuleLoader::fileName);
}

} // namespace

class MediaModuleOpeningTest : public QObject {
    Q_OBJECT

private slots:
    void theModuleOpensWhenACardIsPointedAt()
    {
        QVERIFY(!mediaModuleLoaded());
        LibraryPageFixture fixture;
        fixture.bankMinutes(5);
        fixture.add({ownVaultVideo(QStringLiteral("小猫钓鱼"))});
        fixture.window.state.setLibrarySection(VideoLibrarySection::Rewards);
        VideosPageTabs tabs(*fixture.player, MacVideoLibrary::shared());
        tabs.setViewState(&fixture.window.state);
        QQuickView view;
        view.engine()->addImportPath(QStringLiteral("qrc:/qt/qml"));
        LibraryCoverProvider::installIn(view.engine());
        view.setResizeMode(QQuickView::SizeRootObjectToView);
        view.setInitialProperties({{QStringLiteral("viewState"), QVariant::fromValue(&fixture.window.state)},
                                   {QStringLiteral("tabs"), QVariant::fromValue(&tabs)}});
        view.resize(1000, 760);
        view.setSource(QUrl(QStringLiteral("qrc:/qt/qml/Kivora/ChildVideoLibrary/VideosPage.qml")));
        QVERIFY(view.rootObject());
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        QQuickItem *card = nullptr;
        QTRY_VERIFY((card = readerNamed(view.rootObject(), QStringLiteral("小猫钓鱼"))) && card->isEnabled());

        // Whatever the page started in the background has ended: the module is not among it.
        QThreadPool::globalInstance()->waitForDone();
        QVERIFY2(!mediaModuleLoaded(), "the page's opening loaded libmpv, FFmpeg and OpenCV");

        QTest::mouseMove(&view, card->mapToScene(QPointF(card->width() / 2, card->height() / 2)).toPoint());
        QTRY_VERIFY(card->property("hovered").toBool());
        QThreadPool::globalInstance()->waitForDone();
        QVERIFY(mediaModuleLoaded());
    }
};

KIVORA_REGISTER_TEST(MediaModuleOpeningTest)
#include "MediaModuleOpeningTest.moc"
