// The child's video side in a window, over a reward player watching for a child with a real
// training database: found and driven by its controls' screen-reader names.
#include "Kivora/RewardPlayer/VaultMovieMedia.h"
#include "KivoraCore/Foundation/KivoraError.h"
#include "LibraryMovie.h"
#include "Kivora/ChildVideoLibrary/RewardPlayerPod.h"
#include "tests/Kivora/LibraryMedia/LibraryMediaVideos.h"
#include "tests/Kivora/RewardPlayer/RewardViewingBench.h"
#include "tests/support/QuickReaderItems.h"
#include "tests/support/StandardMetaTypes.h"
#include "tests/support/TestRegistry.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QTest>
#include <QtQml/qqmlextensionplugin.h>

Q_IMPORT_QML_PLUGIN(Kivora_ChildVideoLibraryPlugin)
Q_IMPORT_QML_PLUGIN(Kivora_DesignSystemPlugin)
Q_IMPORT_QML_PLUGIN(Kivora_LibraryMediaPlugin)

using namespace kivora;
using namespace kivora::test;

namespace {

/// A web page as its player shows it to the video side.
const QByteArray fakePage = R"(
import QtQuick
Rectangle {
    property bool ready: false
    property bool presentationReady: false
    property real loadProgress: 0.3
    property string notice: ""
    color: "#204080"
    function markPresentationReady() { presentationReady = true }
}
)";

LibraryVideo webVideo()
{
    return LibraryVideo::make(QUuid::createUuid(), QStringLiteral("森林探险"), {},
                              LibraryWebPage::make(QUrl(QStringLiteral("https://video.example/forest"))), 300, true);
}

LibraryVideo vaultVideo()
{
    return LibraryVideo::make(QUuid::createUuid(), QStringLiteral("小猫钓鱼"), {},
                              VaultMedia{QUuid::createUuid(), 1000}, 2, true);
}

} // namespace

class RewardPlayerTabTest : public QObject {
    Q_OBJECT

    std::unique_ptr<RewardViewingBench> m_bench;
    std::unique_ptr<RewardPlayerPod> m_pod;
    std::unique_ptr<QQuickView> m_view;

    QQuickItem *root() const { return m_view->rootObject(); }
    QQuickItem *named(const QString &name) const { return readerNamed(root(), name); }
    int countNamed(const QString &name) const { return int(readerNamedItems(root(), name).size()); }
    /// The shown buttons a screen reader names `name`.
    QList<QQuickItem *> buttonsNamed(const QString &name) const
    {
        QList<QQuickItem *> buttons = readerNamedItems(root(), name);
        buttons.removeIf([](QQuickItem *item) {
            return QAccessible::queryAccessibleInterface(item)->role() != QAccessible::Button;
        });
        return buttons;
    }
    /// The shown item called `objectName`, else the first one of that name.
    QQuickItem *child(const char *objectName) const
    {
        const QList<QQuickItem *> items = root()->findChildren<QQuickItem *>(QLatin1String(objectName));
        for (QQuickItem *item : items) {
            if (item->isVisible())
                return item;
        }
        return items.isEmpty() ? nullptr : items.first();
    }

    /// Shows the video side of a player with `bankedSeconds` of reward time.
    void show(qint64 bankedSeconds = 3600)
    {
        m_bench = std::make_unique<RewardViewingBench>(bankedSeconds);
        m_pod = std::make_unique<RewardPlayerPod>(*m_bench->player);
        m_view = std::make_unique<QQuickView>();
        m_view->engine()->addImportPath(QStringLiteral("qrc:/qt/qml"));
        m_view->setResizeMode(QQuickView::SizeRootObjectToView);
        m_view->setInitialProperties({{QStringLiteral("pod"), QVariant::fromValue(m_pod.get())}});
        m_view->resize(900, 600);
        m_view->setSource(QUrl(QStringLiteral("qrc:/qt/qml/Kivora/ChildVideoLibrary/RewardPlayerTab.qml")));
        for (const QQmlError &error : m_view->errors())
            qWarning() << error.toString();
        QVERIFY(root());
        m_view->show();
        m_view->requestActivate();
        QVERIFY(QTest::qWaitForWindowActive(m_view.get()));
    }

    /// A fake web page made in the view's engine.
    QQuickItem *makePage()
    {
        QQmlComponent component(m_view->engine());
        component.setData(fakePage, QUrl());
        auto *page = qobject_cast<QQuickItem *>(component.create());
        if (page)
            QQmlEngine::setObjectOwnership(page, QQmlEngine::CppOwnership);
        return page;
    }

private slots:
    void cleanup()
    {
        m_view.reset();
        m_pod.reset();
        m_bench.reset();
    }

    void theMinutesLeftCountEveryStartedMinute_data()
    {
        QTest::addColumn<qint64>("banked");
        QTest::addColumn<QString>("text");
        QTest::newRow("none") << qint64(0) << QStringLiteral("0 分钟");
        QTest::newRow("one second") << qint64(1) << QStringLiteral("1 分钟");
        QTest::newRow("a minute") << qint64(60) << QStringLiteral("1 分钟");
        QTest::newRow("a minute and a second") << qint64(61) << QStringLiteral("2 分钟");
        QTest::newRow("an hour") << qint64(3600) << QStringLiteral("60 分钟");
    }

    void theMinutesLeftCountEveryStartedMinute()
    {
        QFETCH(qint64, banked);
        QFETCH(QString, text);
        show(banked);
        m_bench->watchSite();
        QCOMPARE(m_pod->minutesText(), text);
        QQuickItem *minutes = named(QStringLiteral("剩余观看时间"));
        QVERIFY(minutes);
        QCOMPARE(QAccessible::queryAccessibleInterface(minutes)->text(QAccessible::Description), text);
    }

    void aWebSiteRestsToThePlaceholderAndEnds()
    {
        show();
        QQuickItem *page = makePage();
        QVERIFY(page);
        m_bench->mediaView = page;
        m_bench->watchSite();
        QVERIFY(!m_bench->player->resting());
        QCOMPARE(m_pod->content(), QStringLiteral("website"));
        QTRY_VERIFY(page->isVisible() && page->parentItem() && root()->isAncestorOf(page));
        QCOMPARE(page->width(), page->parentItem()->width());
        QVERIFY(named(QStringLiteral("结束观看")));
        QVERIFY(!named(QStringLiteral("继续观看")));

        clickItem(*m_view, named(QStringLiteral("休息一下")));
        QVERIFY(m_bench->player->resting());
        QTRY_VERIFY(child("pausedPlaceholder")->isVisible());
        QVERIFY(!root()->isAncestorOf(page));
        QVERIFY(buttonsNamed(QStringLiteral("休息一下")).isEmpty());

        clickItem(*m_view, named(QStringLiteral("继续观看")));
        QTRY_VERIFY(!m_bench->player->resting());
        QTRY_VERIFY(root()->isAncestorOf(page));

        clickItem(*m_view, named(QStringLiteral("结束观看")));
        QVERIFY(!m_bench->player->selection());
        QTRY_VERIFY(child("pausedPlaceholder")->isVisible());
        delete page;
    }

    void aLibraryPageIsCoveredUntilItMayBeShown()
    {
        show();
        const LibraryVideo video = webVideo();
        m_bench->library.content->list = {video};
        m_bench->library.cacheOpen = true;
        QQuickItem *page = makePage();
        m_bench->mediaView = page;
        m_bench->watch(RewardSelection::library(video));
        QVERIFY2(!m_bench->player->resting(), qPrintable(m_bench->player->message()));
        QCOMPARE(m_pod->content(), QStringLiteral("libraryPage"));
        QTRY_VERIFY(named(QStringLiteral("正在加载网页")));
        QVERIFY(named(QStringLiteral("暂停播放")));
        QVERIFY(!named(QStringLiteral("结束观看")));
        QVERIFY(!named(QStringLiteral("显示网页播放器")));

        page->setProperty("notice", QStringLiteral("这个网页需要登录"));
        QTRY_VERIFY(named(QStringLiteral("这个网页需要登录")));
        page->setProperty("ready", true);
        QTRY_VERIFY(named(QStringLiteral("正在准备视频")));
        QTest::qWait(2000);
        QVERIFY(!named(QStringLiteral("显示网页播放器")));
        QTRY_VERIFY_WITH_TIMEOUT(named(QStringLiteral("显示网页播放器")), 3000);
        clickItem(*m_view, named(QStringLiteral("显示网页播放器")));
        QVERIFY(page->property("presentationReady").toBool());
        QTRY_VERIFY(!named(QStringLiteral("正在准备视频")));

        // Resting lays the overlay over the page and keeps the page.
        clickItem(*m_view, named(QStringLiteral("暂停播放")));
        QVERIFY(m_bench->player->resting());
        QCOMPARE(m_bench->player->message(), QStringLiteral("休息一下"));
        QTRY_VERIFY(child("restOverlay")->isVisible());
        QCOMPARE(buttonsNamed(QStringLiteral("继续观看")).size(), 2);   // the header's and the overlay's
        QVERIFY(root()->isAncestorOf(page));
        QQuickItem *overlay = child("restOverlay");
        QTest::mouseClick(m_view.get(), Qt::LeftButton, {}, overlay->mapToScene(QPointF(10, 10)).toPoint());
        QVERIFY(m_bench->player->resting());
        clickItem(*m_view, buttonsNamed(QStringLiteral("继续观看")).last());
        QTRY_VERIFY(!m_bench->player->resting());
        QTRY_VERIFY(!child("restOverlay")->isVisible());
        m_bench->player->stopViewing();
        m_bench->player->closeLibraryTabs();
        delete page;
    }

    void aFailedOpeningShowsTheMessagePanelAndRetries()
    {
        show();
        const LibraryVideo video = vaultVideo();
        m_bench->library.content->list = {video};
        bool fail = true;
        m_bench->makeMedia = [&fail](const RewardSelection &) -> std::unique_ptr<ViewingMedia> {
            if (fail)
                throw PairingFailure(QStringLiteral("无法载入视频。"));
            return nullptr;
        };
        m_bench->watch(RewardSelection::library(video));
        QVERIFY(m_bench->player->resting());
        QCOMPARE(m_pod->content(), QStringLiteral("messagePanel"));
        QTRY_VERIFY(child("messagePanel")->isVisible());
        QCOMPARE(countNamed(QStringLiteral("无法载入视频。")), 2);   // the header's and the panel's

        fail = false;
        clickItem(*m_view, named(QStringLiteral("重试")));
        QTRY_VERIFY(!m_bench->player->resting());
        QTRY_VERIFY(!child("messagePanel")->isVisible());
        m_bench->player->closeLibraryTabs();
    }

    void aVaultMovieHasItsControlBarAndEnds()
    {
        show();
        QTemporaryDir folder;
        const QString source = folder.filePath(QStringLiteral("movie.mp4"));
        QVERIFY(makeMovingVideo(source, QStringLiteral("320x240"), 2));
        const QByteArray key = Crypto::randomBytes(32);
        const VaultInput input = sealVideo(source, folder.path(), key);
        const LibraryVideo video = vaultVideo();
        m_bench->library.content->list = {video};
        VaultMovieMedia *made = nullptr;
        m_bench->makeMedia = [&](const RewardSelection &selection) -> std::unique_ptr<ViewingMedia> {
            auto media = std::make_unique<VaultMovieMedia>(m_bench->library.content, *selection.video(),
                                                           m_bench->child.id, 0, input, 2.0, QUuid::createUuid());
            made = media.get();
            return media;
        };
        m_bench->player->setHostWindow(m_view.get());
        m_bench->watch(RewardSelection::library(video));
        QVERIFY2(!m_bench->player->resting(), qPrintable(m_bench->player->message()));
        QCOMPARE(m_pod->content(), QStringLiteral("movie"));
        QVERIFY(made);

        // The header has no rest button: the control bar has it.
        QTRY_VERIFY(named(QStringLiteral("播放位置")));
        QVERIFY(named(QStringLiteral("音量")));
        QCOMPARE(buttonsNamed(QStringLiteral("暂停播放")).size(), 1);
        QCOMPARE(child("movieLength")->property("text").toString(), QStringLiteral("0:02"));

        // Full screen hides the header; Escape leaves it.
        clickItem(*m_view, named(QStringLiteral("全屏观看")));
        QVERIFY(m_bench->player->movieFullscreen());
        QTRY_VERIFY(!named(QStringLiteral("剩余观看时间")));
        QVERIFY(named(QStringLiteral("退出全屏")));
        QTest::keyClick(m_view.get(), Qt::Key_Escape);
        QVERIFY(!m_bench->player->movieFullscreen());
        QTRY_VERIFY(named(QStringLiteral("剩余观看时间")));

        // A pause from the bar, a resume from it, and the end.
        clickItem(*m_view, named(QStringLiteral("暂停播放")));
        QVERIFY(m_bench->player->resting());
        QTRY_VERIFY(child("restOverlay")->isVisible());
        QCOMPARE(buttonsNamed(QStringLiteral("继续观看")).size(), 2);   // the bar's and the overlay's
        clickItem(*m_view, named(QStringLiteral("继续观看")));
        QTRY_VERIFY(!m_bench->player->resting());
        QTRY_VERIFY_WITH_TIMEOUT(m_bench->player->reachedEnd(), 15000);
        QCOMPARE(m_bench->player->message(), QStringLiteral("已看完"));
        QVERIFY(m_bench->player->libraryTabs().contains(video.id));
        QTRY_COMPARE(buttonsNamed(QStringLiteral("重新播放")).size(), 2);   // the bar's and the overlay's
        m_bench->player->setHostWindow(nullptr);
        m_bench->player->closeLibraryTabs();
    }
};

KIVORA_REGISTER_TEST(RewardPlayerTabTest)
#include "RewardPlayerTabTest.moc"
