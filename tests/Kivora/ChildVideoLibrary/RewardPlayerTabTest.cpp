// The child's video side in a window, over a reward player watching for a child with a real
// training database: found and driven by its controls' screen-reader names.
#include "Kivora/RewardPlayer/VaultMovieMedia.h"
#include "KivoraCore/Foundation/KivoraError.h"
#include "Kivora/LibraryMedia/LibraryMovie.h"
#include "Kivora/ChildVideoLibrary/RewardPlayerPod.h"
#include "tests/Kivora/LibraryMedia/LibraryMediaVideos.h"
#include "tests/Kivora/RewardPlayer/RewardViewingBench.h"
#include "tests/support/QuickReaderItems.h"
#include "tests/support/StandardMetaTypes.h"
#include "tests/support/TestRegistry.h"

#include <QAccessibleValueInterface>
#include <QElapsedTimer>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QTest>
#include <QtQml/qqmlextensionplugin.h>

// Drives the tab in a real window and checks that the pod, the player and the shown items tell the
// same story. A test calls show() for a bench with a given amount of reward time, sets what the
// bench's media factory returns or throws, then starts a viewing and works the controls. State
// read from the player or the pod is mostly compared directly, while what QML shows is waited for
// with the QTRY macros. Vault movies are really made, sealed and played, so their tests run in
// real time. The factories often refer to a test's local variables, so viewings are closed before
// the test returns.
Q_IMPORT_QML_PLUGIN(Kivora_ChildVideoLibraryPlugin)
Q_IMPORT_QML_PLUGIN(Kivora_DesignSystemPlugin)
Q_IMPORT_QML_PLUGIN(Kivora_LibraryMediaPlugin)

using namespace kivora;
using namespace kivora::test;

namespace {

/// The item of an allowed web site's page, which the video side only places.
const QByteArray sitePage = R"(
import QtQuick
Rectangle {
    color: "#204080"
}
)";

// A new id on each call, so a test must keep the returned video and use the same one for the
// library's list and the selection.
LibraryVideo vaultVideo()
{
    return LibraryVideo::make(QUuid::createUuid(), QStringLiteral("小猫钓鱼"), {},
                              VaultMedia{QUuid::createUuid(), 1000}, 2, true);
}

} // namespace

// The view is declared last and so destroyed first, before the pod it shows and the bench whose
// player the pod was built on.
class RewardPlayerTabTest : public QObject {
    Q_OBJECT

    std::unique_ptr<RewardViewingBench> m_bench;
    std::unique_ptr<RewardPlayerPod> m_pod;
    std::unique_ptr<QQuickView> m_view;

    QQuickItem *root() const { return m_view->rootObject(); }
    QQuickItem *named(const QString &name) const { return readerNamed(root(), name); }
    /// The least and the largest value a screen reader is given for the control `name`.
    std::pair<double, double> readerRange(const QString &name) const
    {
        QAccessibleValueInterface *value = QAccessible::queryAccessibleInterface(named(name))->valueInterface();
        // A control without a value interface gives -1 to -1, which matches neither range the
        // tests expect, so the comparison fails instead of the test crashing.
        return value ? std::pair(value->minimumValue().toDouble(), value->maximumValue().toDouble())
                     : std::pair(-1.0, -1.0);
    }
    // Counts items of any role, labels included; buttonsNamed counts buttons alone.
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
        // Falling back to a hidden item lets a test ask whether it is visible; null means that no
        // item has this name.
        return items.isEmpty() ? nullptr : items.first();
    }

    /// Shows the video side of a player with `bankedSeconds` of reward time.
    void show(qint64 bankedSeconds = 3600)
    {
        // The order matters: the pod is built on the bench's player, and the view is given the pod
        // as an initial property before its source is loaded.
        m_bench = std::make_unique<RewardViewingBench>(bankedSeconds);
        m_pod = std::make_unique<RewardPlayerPod>(*m_bench->player);
        m_view = std::make_unique<QQuickView>();
        m_view->engine()->addImportPath(QStringLiteral("qrc:/qt/qml"));
        m_view->setResizeMode(QQuickView::SizeRootObjectToView);
        m_view->setInitialProperties({{QStringLiteral("pod"), QVariant::fromValue(m_pod.get())}});
        m_view->resize(900, 600);
        m_view->setSource(QUrl(QStringLiteral("qrc:/qt/qml/Kivora/ChildVideoLibrary/RewardPlayerTab.qml")));
        // Printed before the check on the root, since a failed load leaves no root and these
        // errors are what explains it.
        for (const QQmlError &error : m_view->errors())
            qWarning() << error.toString();
        QVERIFY(root());
        m_view->show();
        m_view->requestActivate();
        QVERIFY(QTest::qWaitForWindowActive(m_view.get()));
    }

    /// A web site's page item made in the view's engine.
    QQuickItem *makePage()
    {
        // The view's own engine is used so that the item can be placed in that window. The caller
        // owns the result, as QML is told to leave it alone, and gets null if creation fails.
        QQmlComponent component(m_view->engine());
        component.setData(sitePage, QUrl());
        auto *page = qobject_cast<QQuickItem *>(component.create());
        if (page)
            QQmlEngine::setObjectOwnership(page, QQmlEngine::CppOwnership);
        return page;
    }

    /// Lets the real movie play while the clock keeps pace with it, until `done` holds.
    template<typename Condition>
    bool playUntil(Condition done, int timeout = 15000)
    {
        QElapsedTimer spent;
        spent.start();
        // Each round plays for about 100 ms and then moves the bench's clock by 0.1 s, so a movie
        // of two seconds takes some twenty rounds. Without the second step the movie would run
        // while the watched time stood still.
        while (!done() && spent.elapsed() < timeout) {
            QTest::qWait(100);
            m_bench->watchFor(0.1);
        }
        // Asked once more, so a condition that came true in the last round before the timeout
        // still counts.
        return done();
    }

private slots:
    void cleanup()
    {
        // The reverse of the order in show(): the items go before the pod they read, and the pod
        // before the player.
        m_view.reset();
        m_pod.reset();
        m_bench.reset();
    }

    // Minutes are rounded up, so a child with any time left never reads zero: 60 seconds are one
    // minute, 61 are already two.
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
        // The label's name says what is counted and its description carries the value, so a screen
        // reader gets the same text as the pod gives.
        QCOMPARE(QAccessible::queryAccessibleInterface(minutes)->text(QAccessible::Description), text);
    }

    // Each content the pod names shows its own picture and none of the others, with the
    // header's button of that state; the content's name for logs is the enum's key.
    void eachContentShowsItsOwnPicture_data()
    {
        // A word the test itself interprets: "site" watches a web site, "failing" makes the
        // opening throw, and with "none" nothing is started.
        QTest::addColumn<QString>("selection");
        QTest::addColumn<RewardPlayerPod::Content>("content");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("picture");
        QTest::addColumn<RewardPlayerPod::HeaderAction>("action");
        QTest::newRow("nothing selected") << QStringLiteral("none") << RewardPlayerPod::Content::Placeholder
                                          << QStringLiteral("placeholder") << QStringLiteral("pausedPlaceholder")
                                          << RewardPlayerPod::HeaderAction::None;
        QTest::newRow("a web site") << QStringLiteral("site") << RewardPlayerPod::Content::Website
                                    << QStringLiteral("website") << QStringLiteral("websitePicture")
                                    << RewardPlayerPod::HeaderAction::Rest;
        QTest::newRow("a failed opening") << QStringLiteral("failing") << RewardPlayerPod::Content::MessagePanel
                                          << QStringLiteral("messagePanel") << QStringLiteral("messagePanel")
                                          << RewardPlayerPod::HeaderAction::Continue;
    }

    void eachContentShowsItsOwnPicture()
    {
        QFETCH(QString, selection);
        QFETCH(RewardPlayerPod::Content, content);
        QFETCH(QString, name);
        QFETCH(QString, picture);
        QFETCH(RewardPlayerPod::HeaderAction, action);
        show();
        // Owned by the test, so it is also freed when a check fails and leaves the function early.
        // Only the web site row places it in the window.
        std::unique_ptr<QQuickItem> page(makePage());
        QVERIFY(page);
        if (selection == QLatin1String("site")) {
            m_bench->mediaView = page.get();
            m_bench->watchSite();
        } else if (selection == QLatin1String("failing")) {
            const LibraryVideo video = vaultVideo();
            m_bench->library.content->list = {video};
            // The exception is the failure under test: its text becomes the player's message, and
            // the pod answers with the message panel.
            m_bench->makeMedia = [](const RewardSelection &) -> std::unique_ptr<ViewingMedia> {
                throw PairingFailure(QStringLiteral("无法载入视频。"));
            };
            m_bench->watch(RewardSelection::library(video));
        }
        QCOMPARE(m_pod->shownContent(), content);
        QCOMPARE(m_pod->content(), name);
        // The permission surface is no row's expected picture, so it is checked to stay hidden in
        // all of them.
        const QStringList pictures{QStringLiteral("pausedPlaceholder"), QStringLiteral("websitePicture"),
                                   QStringLiteral("messagePanel"), QStringLiteral("permissionSurface")};
        for (const QString &each : pictures) {
            // Looks the item up whether shown or not: all four must exist for every content, and
            // only their visibility changes.
            auto *item = root()->findChild<QQuickItem *>(each);
            QVERIFY2(item, qPrintable(each));
            QTRY_COMPARE(item->isVisible(), each == picture);
        }
        QCOMPARE(m_pod->headerAction(), action);
        // The header offers at most one of the two buttons. For "none" both counts must be zero.
        QCOMPARE(buttonsNamed(QStringLiteral("休息一下")).size(), action == RewardPlayerPod::HeaderAction::Rest ? 1 : 0);
        QCOMPARE(buttonsNamed(QStringLiteral("继续观看")).size(), action == RewardPlayerPod::HeaderAction::Continue ? 1 : 0);
        // The bench lets go of the page and the viewing ends before the unique_ptr frees the item
        // at the end of the function.
        m_bench->mediaView = nullptr;
        m_bench->player->stopViewing();
        m_bench->player->closeLibraryTabs();
    }

    // A rest takes the site's page out of the window and shows the placeholder, resuming puts the
    // same item back, and ending drops the selection.
    void aWebSiteRestsToThePlaceholderAndEnds()
    {
        show();
        QQuickItem *page = makePage();
        QVERIFY(page);
        m_bench->mediaView = page;
        m_bench->watchSite();
        QVERIFY(!m_bench->player->resting());
        QCOMPARE(m_pod->content(), QStringLiteral("website"));
        // The page is placed from outside the tab's QML, so the test waits until it is visible and
        // really under the root.
        QTRY_VERIFY(page->isVisible() && page->parentItem() && root()->isAncestorOf(page));
        // The tab must stretch the page over the place it is given; the item sets no size of its
        // own.
        QCOMPARE(page->width(), page->parentItem()->width());
        QVERIFY(named(QStringLiteral("结束观看")));
        QVERIFY(!named(QStringLiteral("继续观看")));

        clickItem(*m_view, named(QStringLiteral("休息一下")));
        QVERIFY(m_bench->player->resting());
        QTRY_VERIFY(child("pausedPlaceholder")->isVisible());
        // Not merely hidden: the page no longer belongs to the tab's item tree during the rest.
        QVERIFY(!root()->isAncestorOf(page));
        QVERIFY(buttonsNamed(QStringLiteral("休息一下")).isEmpty());

        clickItem(*m_view, named(QStringLiteral("继续观看")));
        QTRY_VERIFY(!m_bench->player->resting());
        QTRY_VERIFY(root()->isAncestorOf(page));

        clickItem(*m_view, named(QStringLiteral("结束观看")));
        // Ending clears the selection as well, whereas a rest keeps it so that the viewing can go
        // on.
        QVERIFY(!m_bench->player->selection());
        QTRY_VERIFY(child("pausedPlaceholder")->isVisible());
        // The test owns the page, since makePage keeps the QML engine from deleting it. It is
        // freed once the viewing has ended.
        delete page;
    }

    void aFailedOpeningShowsTheMessagePanelAndRetries()
    {
        show();
        const LibraryVideo video = vaultVideo();
        m_bench->library.content->list = {video};
        // The factory reads this by reference, so changing it later decides how the retry turns
        // out without a new factory.
        bool fail = true;
        m_bench->makeMedia = [&fail](const RewardSelection &) -> std::unique_ptr<ViewingMedia> {
            if (fail)
                throw PairingFailure(QStringLiteral("无法载入视频。"));
            // Media may be null: the retry then counts as a successful opening, which is enough to
            // see the panel go.
            return nullptr;
        };
        m_bench->watch(RewardSelection::library(video));
        QVERIFY(m_bench->player->resting());
        QCOMPARE(m_pod->content(), QStringLiteral("messagePanel"));
        QTRY_VERIFY(child("messagePanel")->isVisible());
        QCOMPARE(countNamed(QStringLiteral("无法载入视频。")), 2);   // the header's and the panel's

        fail = false;
        // Opens the same selection again through the factory, which no longer throws.
        clickItem(*m_view, named(QStringLiteral("重试")));
        QTRY_VERIFY(!m_bench->player->resting());
        QTRY_VERIFY(!child("messagePanel")->isVisible());
        m_bench->player->closeLibraryTabs();
    }

    // A replay after the end plays, pauses, resumes where it stood and ends like the first
    // viewing, and counts on the free-video time and in the journal as one.
    void aReplayIsAViewingOfItsOwn()
    {
        // No reward time is banked, so the viewing can start only on free-video time.
        show(0);
        QTemporaryDir folder;
        const QString source = folder.filePath(QStringLiteral("movie.mp4"));
        QVERIFY(makeMovingVideo(source, QStringLiteral("320x240"), 2));
        // The sealed movie lies in the temporary folder, so the folder must outlive the playback.
        const VaultInput input = sealVideo(source, folder.path(), Crypto::randomBytes(32));
        const QUuid family = QUuid::createUuid();
        m_bench->child.family = family;
        LibraryVideo video = vaultVideo();
        // The video is shared from the child's own family and the rules below grant free minutes;
        // the check of freeVideo() confirms that the viewing counts as free.
        video.sharedFamily = family;
        m_bench->library.content->list = {video};
        // A copy is changed and stored, which leaves the bench's other rules as they were.
        RewardRules rules = m_bench->rules;
        rules.freeVideoLimitMinutes = 30;
        m_bench->storeRules(rules);
        VaultMovieMedia *made = nullptr;
        // Captures locals by reference, so no media may be made through it after the test returns.
        m_bench->makeMedia = [&](const RewardSelection &selection) -> std::unique_ptr<ViewingMedia> {
            // The length of 2.0 given here matches the two seconds of the movie made above.
            auto media = std::make_unique<VaultMovieMedia>(m_bench->library.content, *selection.video(),
                                                           m_bench->child.id, 0,
                                                           CachedPlayback{QUuid::createUuid(), input, 2.0});
            made = media.get();
            return media;
        };
        m_bench->player->setHostWindow(m_view.get());
        m_bench->watch(RewardSelection::library(video));
        QVERIFY2(!m_bench->player->resting(), qPrintable(m_bench->player->message()));
        QVERIFY(m_pod->freeVideo());
        // Reads the journal anew on each call, so it also sees records written since the last one.
        const auto watchedRecords = [this] { return m_bench->journal.videoRecords(m_bench->child.id).result(); };

        QVERIFY(playUntil([&] { return m_bench->player->reachedEnd(); }));
        QCOMPARE(m_bench->player->message(), QStringLiteral("已看完"));
        // The bar stands at the whole length.
        QTRY_COMPARE(child("moviePosition")->property("text").toString(), QStringLiteral("0:02"));
        const qint64 firstViewing = m_bench->player->freeWatchedSeconds().value_or(0);
        // The movie lasts two seconds and the time is counted in whole seconds, so one second
        // either way is allowed. A missing count becomes 0 and fails here.
        QVERIFY2(firstViewing >= 1 && firstViewing <= 3, qPrintable(QString::number(firstViewing)));
        QCOMPARE(watchedRecords().size(), 1);

        // At the end both the bar and the overlay have a replay button, so one has to be picked.
        clickItem(*m_view, buttonsNamed(QStringLiteral("重新播放")).last());
        QTRY_VERIFY(!m_bench->player->resting());
        // Well past the start but short of the two-second end, so the pause falls within the
        // replay and reachedEnd() must be false again.
        QVERIFY(playUntil([&] { return made->movie().position() > 0.8; }));
        clickItem(*m_view, named(QStringLiteral("暂停播放")));
        QVERIFY(m_bench->player->resting());
        QVERIFY(!m_bench->player->reachedEnd());
        // Paused, the position may still be moved.
        QTRY_VERIFY(named(QStringLiteral("播放位置")));
        QVERIFY(named(QStringLiteral("播放位置"))->isEnabled());
        const double pausedAt = made->movie().position();
        QTest::qWait(300);
        // The clock moves on while the movie is paused, so the resume has to come from the movie's
        // own position and not from elapsed time.
        m_bench->watchFor(0.3);
        clickItem(*m_view, buttonsNamed(QStringLiteral("继续观看")).last());
        QTRY_VERIFY(!m_bench->player->resting());
        QTest::qWait(150);
        // Paused at 0.9, the movie must stand at 0.85 or later after resuming. Had it started
        // over, it would be only around 0.15 after the wait of 150 ms.
        QVERIFY2(made->movie().position() >= pausedAt - 0.05,
                 qPrintable(QStringLiteral("%1 after pausing at %2").arg(made->movie().position()).arg(pausedAt)));

        QVERIFY(playUntil([&] { return m_bench->player->reachedEnd(); }));
        QCOMPARE(m_bench->player->message(), QStringLiteral("已看完"));
        QTRY_COMPARE(buttonsNamed(QStringLiteral("重新播放")).size(), 2);   // the bar's and the overlay's
        QTRY_COMPARE(child("moviePosition")->property("text").toString(), QStringLiteral("0:02"));
        const qint64 bothViewings = m_bench->player->freeWatchedSeconds().value_or(0);
        // The replay must add at least one second, and the total may exceed twice the first
        // viewing by two at most. With a first viewing of 2 seconds, the sum must lie between 3
        // and 6.
        QVERIFY2(bothViewings >= firstViewing + 1 && bothViewings <= 2 * firstViewing + 2,
                 qPrintable(QStringLiteral("%1 after %2").arg(bothViewings).arg(firstViewing)));
        const QList<ActivityRecord> records = watchedRecords();
        // At least two, because the replay needs a record of its own; how many the pause divides
        // it into is left open.
        QVERIFY(records.size() >= 2);
        qint64 journaled = 0;
        for (const ActivityRecord &record : records)
            journaled += record.video()->seconds;
        // The journal's records together must match the free time used, give or take one second of
        // rounding.
        QVERIFY2(qAbs(journaled - bothViewings) <= 1, qPrintable(QString::number(journaled)));
        m_bench->player->setHostWindow(nullptr);
        // Closed while the folder and the variables the factory refers to still exist.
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
        // Keeps a raw pointer to the media so the test can tell that the factory was used; the
        // player gets the ownership.
        m_bench->makeMedia = [&](const RewardSelection &selection) -> std::unique_ptr<ViewingMedia> {
            auto media = std::make_unique<VaultMovieMedia>(m_bench->library.content, *selection.video(),
                                                           m_bench->child.id, 0,
                                                           CachedPlayback{QUuid::createUuid(), input, 2.0});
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
        // A screen reader hears each slider's range: the movie's seconds, the volume's percent.
        QCOMPARE(readerRange(QStringLiteral("播放位置")).first, 0.0);
        // The upper end comes from the movie's length, which may differ slightly from two seconds,
        // so it is compared with a tolerance. The volume's range below is fixed and compared
        // exactly.
        QVERIFY2(qAbs(readerRange(QStringLiteral("播放位置")).second - 2) < 0.1,
                 qPrintable(QString::number(readerRange(QStringLiteral("播放位置")).second)));
        QCOMPARE(readerRange(QStringLiteral("音量")), (std::pair<double, double>(0, 100)));

        // Full screen hides the header; Escape leaves it.
        clickItem(*m_view, named(QStringLiteral("全屏观看")));
        QVERIFY(m_bench->player->movieFullscreen());
        // The minutes label stands in the header, so its absence shows that the header is hidden.
        QTRY_VERIFY(!named(QStringLiteral("剩余观看时间")));
        QVERIFY(named(QStringLiteral("退出全屏")));
        // Sent to the window and not to a certain item, so Escape has to work without the test
        // setting the focus first.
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
        // The bench's clock isn't moved here: the movie reaching its own end must be enough to end
        // the viewing.
        QTRY_VERIFY_WITH_TIMEOUT(m_bench->player->reachedEnd(), 15000);
        QCOMPARE(m_bench->player->message(), QStringLiteral("已看完"));
        // Ending doesn't close the video's tab; it stays open for a replay until the tabs are
        // closed.
        QVERIFY(m_bench->player->libraryTabs().contains(video.id));
        QTRY_COMPARE(buttonsNamed(QStringLiteral("重新播放")).size(), 2);   // the bar's and the overlay's
        m_bench->player->setHostWindow(nullptr);
        m_bench->player->closeLibraryTabs();
    }
};

KIVORA_REGISTER_TEST(RewardPlayerTabTest)
#include "RewardPlayerTabTest.moc"
