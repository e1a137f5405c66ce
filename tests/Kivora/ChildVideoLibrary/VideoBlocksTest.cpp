// The building blocks of the video pages: the filter of the library's own videos, the tag
// picker, the cover with its placeholder, the hover play badge and the free-time labels,
// shown in a window and read as a screen reader reads them.
#include "Kivora/ChildVideoLibrary/FilteredVideos.h"
#include "Kivora/DesignSystem/EnvironmentValues.h"
#include "Kivora/LibraryMedia/LibraryCoverProvider.h"
#include "KivoraCore/Video/VideoLibrary.h"
#include "KivoraPlatform/Crypto/Crypto.h"
#include "tests/Kivora/Pairing/VideoFakes.h"
#include "tests/support/QuickReaderItems.h"
#include "tests/support/TestRegistry.h"

#include <QBuffer>
#include <QImage>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QTemporaryDir>
#include <QTest>

using namespace kivora;
using namespace kivora::test;

namespace {

/// A cover as the library stores it: a JPEG picture in one colour.
QByteArray jpegCover()
{
    // The same size as the cover frame in the blocks, so the picture fills it without bars and a
    // point near the corner lies within the colour.
    QImage image(320, 180, QImage::Format_RGB32);
    image.fill(QColor(200, 40, 40));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    // The buffer must be open for writing before the image can be saved into it.
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG");
    return bytes;
}

/// The blocks side by side, each with an object name.
const QByteArray blocks = R"(
import QtQuick
import Kivora.ChildVideoLibrary
Item {
    width: 700; height: 400
    property int clicks: 0
    property var chosen: ({ kind: "all" })
    property var libraryTags: []
    property string coverSource
    property bool badgeEnabled: true
    property bool destination: true
    Item {
        objectName: "coverFrame"
        x: 0; y: 0; width: 320; height: 180
        VideoCover { objectName: "cover"; anchors.fill: parent; source: coverSource }
        MouseArea { anchors.fill: parent; onClicked: clicks += 1 }
        CoverPlayOnHover {
            objectName: "badge"; anchors.fill: parent; diameter: 44
            enabled: badgeEnabled; hasDestination: destination
        }
    }
    RewardTagPicker {
        objectName: "picker"; x: 340; y: 0; width: 200
        tags: libraryTags
        filter: chosen
        onPicked: picked => chosen = picked
    }
    FreeVideoTimeLabels {
        objectName: "labels"; x: 0; y: 200; watchedSeconds: 0; remainingSeconds: 1800
    }
}
)";

} // namespace

// Shows the blocks without a player or a pod: the tests set properties on the root item, and the
// blocks follow through their bindings. Results are read from the item tree, from the
// accessibility interfaces and, where colour matters, from the pixels of the window. The filter
// test works on a video library alone and opens no window.
class VideoBlocksTest : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    std::unique_ptr<VideoLibrary> m_library;
    // Made the shared library before each test. The cover test puts its picture in here and
    // reaches it through the cover provider's address.
    FakeVideoLibrary m_owner;
    std::unique_ptr<QQuickView> m_view;

    QQuickItem *root() const { return m_view->rootObject(); }
    // Finds hidden items too, so the tests can ask whether a placeholder is visible. It gives null
    // when the name is unknown.
    QQuickItem *child(const char *name) const { return root()->findChild<QQuickItem *>(QLatin1String(name)); }

    void show()
    {
        m_view = std::make_unique<QQuickView>();
        m_view->engine()->addImportPath(QStringLiteral("qrc:/qt/qml"));
        // Installed before the blocks are created, so a cover address can be resolved as soon as
        // the cover has a source.
        LibraryCoverProvider::installIn(m_view->engine());
        QQmlComponent component(m_view->engine());
        component.setData(blocks, QUrl());
        auto *item = qobject_cast<QQuickItem *>(component.create());
        // A mistake in the QML text gives no item; the component's error string then says where it
        // is.
        QVERIFY2(item, qPrintable(component.errorString()));
        // The view gets the finished item and no component, as the component is local to this
        // method. From here on root() returns this item.
        m_view->setContent(QUrl(), nullptr, item);
        m_view->resize(700, 400);
        m_view->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_view.get()));
    }

    // The picker's model is the list of its choices in the order shown, which is also what
    // currentIndex counts in.
    QStringList pickerChoices() const { return child("picker")->property("model").toStringList(); }

private slots:
    void init()
    {
        MacVideoLibrary::setShared(&m_owner);
    }
    void cleanup()
    {
        // The window goes while the shared library is still set, so no cover is left to ask for it
        // afterwards.
        m_view.reset();
        MacVideoLibrary::setShared(nullptr);
    }

    void theFilterKeepsTheLibrarysOwnVideosByTagId()
    {
        VideoLibrary library(m_dir.filePath(QStringLiteral("library")), Crypto::randomBytes(32));
        library.addTag(QStringLiteral("动物"));
        library.addTag(QStringLiteral("自然"));
        // Relies on tags() keeping the order in which the tags were added.
        const QUuid animals = library.tags().at(0).id;
        const QUuid nature = library.tags().at(1).id;
        // The name serves as the last part of the page's address too, so each video gets a page of
        // its own.
        auto add = [&library](const QString &name, const QSet<QUuid> &tags, bool shared) {
            LibraryVideo video = LibraryVideo::make(QUuid::createUuid(), name, tags,
                                                    LibraryWebPage::make(QUrl(QStringLiteral("https://v.example/") + name)),
                                                    60, true);
            library.updateVideo(video, shared);
        };
        add(QStringLiteral("a"), {animals}, false);
        add(QStringLiteral("b"), {}, false);
        add(QStringLiteral("c"), {animals, nature}, false);
        // Untagged but shared, so it would show up under both "all" and "untagged" if the filter
        // let shared videos through.
        add(QStringLiteral("reviewed"), {}, true);
        // Keeps the order of the filtered list, so the comparisons below check the order as well
        // as the content.
        auto names = [&library](const VideoTagFilter<QUuid> &filter) {
            QStringList result;
            for (const LibraryVideo &video : filteredVideos(library, filter))
                result << video.name;
            return result;
        };
        QCOMPARE(names(VideoTagFilter<QUuid>::all()), (QStringList{"a", "b", "c"}));
        QCOMPARE(names(VideoTagFilter<QUuid>::untagged()), QStringList{"b"});
        QCOMPARE(names(VideoTagFilter<QUuid>::tag(nature)), QStringList{"c"});
        // Adding a tag under an existing id renames it. The videos hold the id and not the name,
        // so the filter still finds "a" and "c".
        library.addTag(QStringLiteral("野生动物"), animals);   // a renamed tag filters alike
        QCOMPARE(names(VideoTagFilter<QUuid>::tag(animals)), (QStringList{"a", "c"}));
    }

    // "All" comes first, then the tags, and "untagged" last. The position of "untagged" therefore
    // depends on how many tags there are.
    void thePickerOffersTheTagsAndDropsADeletedOne()
    {
        show();
        QCOMPARE(pickerChoices(), (QStringList{"全部视频", "无标签"}));
        const QVariantMap animals{{"id", "t1"}, {"name", "动物"}};
        const QVariantMap nature{{"id", "t2"}, {"name", "自然"}};
        root()->setProperty("libraryTags", QVariantList{animals, nature});
        QCOMPARE(pickerChoices(), (QStringList{"全部视频", "动物", "自然", "无标签"}));

        root()->setProperty("chosen", QVariantMap{{"kind", "tag"}, {"id", "t2"}});
        // The second tag has index 2, because "all" takes index 0.
        QCOMPARE(child("picker")->property("currentIndex").toInt(), 2);
        // Deleting the chosen tag makes the picker report a new choice, which the root stores in
        // "chosen". The check on that property shows that the change reached the outside and not
        // just the picker's index.
        root()->setProperty("libraryTags", QVariantList{animals});
        QCOMPARE(root()->property("chosen").toMap().value("kind").toString(), QStringLiteral("all"));
        QCOMPARE(child("picker")->property("currentIndex").toInt(), 0);

        root()->setProperty("chosen", QVariantMap{{"kind", "untagged"}});
        // "Untagged" is no tag that could be deleted, so the choice stays and only its index
        // moves, from 2 to 1.
        root()->setProperty("libraryTags", QVariantList{});
        QCOMPARE(root()->property("chosen").toMap().value("kind").toString(), QStringLiteral("untagged"));
        QCOMPARE(child("picker")->property("currentIndex").toInt(), 1);
    }

    void thePickerIsTheStorybooksAndReadByWhatItChooses_data()
    {
        QTest::addColumn<QString>("theme");
        for (const char *theme : {"warmLight", "eyeCareGreen", "cozyNight"})
            QTest::newRow(theme) << QString::fromLatin1(theme);
    }

    void thePickerIsTheStorybooksAndReadByWhatItChooses()
    {
        QFETCH(QString, theme);
        EnvironmentValues &environment = EnvironmentValues::shared();
        // The environment is shared by the whole process, so the palette found here has to be put
        // back.
        const KivoraPalette before = environment.kivoraPalette();
        const KivoraPalette palette = environment.paletteFor(theme);
        // Set before show(), so the picker is created and drawn in the theme under test.
        environment.setKivoraPalette(palette);
        show();
        QQuickItem *picker = child("picker");
        QAccessibleInterface *reader = QAccessible::queryAccessibleInterface(picker);
        QCOMPARE(reader->role(), QAccessible::ComboBox);
        QCOMPARE(reader->text(QAccessible::Name), QStringLiteral("标签"));
        QCOMPARE(reader->text(QAccessible::Description), QStringLiteral("全部视频"));
        // Its box is the theme's, not the stock grey one: a point right of its text.
        const QImage shot = m_view->grabWindow();
        // With a width of 200 the point is 160 from the picker's left edge, which is 500 in the
        // window, at half the picker's height.
        const QPointF inside = picker->mapToScene(QPointF(picker->width() - 40, picker->height() / 2));
        // Put back right after the picture is taken and before the colour is compared, so a wrong
        // colour can't leave the theme to later tests.
        environment.setKivoraPalette(before);
        QCOMPARE(QColor(shot.pixel(inside.toPoint())).name(), palette.cardSubtle.name());
        // Saves the picker with a margin of 8 pixels, for a look by eye, only when the variable
        // names a folder.
        if (qEnvironmentVariableIsSet("KIVORA_TEST_OUTPUT_DIR")) {
            const QRectF box = picker->mapRectToScene(QRectF(0, 0, picker->width(), picker->height()));
            shot.copy(box.toAlignedRect().adjusted(-8, -8, 8, 8))
                .save(qEnvironmentVariable("KIVORA_TEST_OUTPUT_DIR") + QStringLiteral("/tag-picker-%1.png").arg(theme));
        }
    }

    void aCoverShowsItsPictureOrThePlaceholder()
    {
        const QUuid coverID = QUuid::createUuid();
        m_owner.content->covers.insert(coverID, jpegCover());
        show();
        QVERIFY(child("coverPlaceholder")->isVisible());
        root()->setProperty("coverSource", LibraryCoverProvider::address(coverID));
        // The picture may arrive later than the address is set, so this waits for it.
        QTRY_VERIFY(child("cover")->property("showsPicture").toBool());
        QVERIFY(!child("coverPlaceholder")->isVisible());
        const QImage shot = m_view->grabWindow();
        // The cover begins at the window's corner, so this point lies in it. The fill has a red of
        // 200; 150 leaves room for the JPEG's loss.
        QCOMPARE(QColor(shot.pixel(20, 20)).red() > 150, true);

        // An id the library has no cover for must bring the placeholder back, even after a picture
        // was shown.
        root()->setProperty("coverSource", LibraryCoverProvider::address(QUuid::createUuid()));   // missing
        QTRY_VERIFY(child("coverPlaceholder")->isVisible());
    }

    void theBadgeShowsOnHoverOnlyWhenItCanOpenAndNeverTakesTheClick_data()
    {
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<bool>("destination");
        QTest::addColumn<bool>("shown");
        QTest::newRow("openable") << true << true << true;
        QTest::newRow("controls disabled") << false << true << false;
        QTest::newRow("nothing to open") << true << false << false;
    }

    // The cover's own MouseArea lies beneath the badge and counts the clicks, so a count of one
    // shows that the badge let the click through, whether it was visible or not.
    void theBadgeShowsOnHoverOnlyWhenItCanOpenAndNeverTakesTheClick()
    {
        QFETCH(bool, enabled);
        QFETCH(bool, destination);
        QFETCH(bool, shown);
        show();
        root()->setProperty("badgeEnabled", enabled);
        root()->setProperty("destination", destination);
        QQuickItem *badge = child("playBadge");
        QCOMPARE(badge->opacity(), 0.0);
        // The middle of the frame of 320 by 180, where the badge would appear.
        QTest::mouseMove(m_view.get(), QPoint(160, 90));
        QTRY_COMPARE(badge->opacity(), shown ? 1.0 : 0.0);
        QTest::mouseClick(m_view.get(), Qt::LeftButton, {}, QPoint(160, 90));
        QCOMPARE(root()->property("clicks").toInt(), 1);
        // A point outside the cover frame, so the hover ends and the badge has to fade out again.
        QTest::mouseMove(m_view.get(), QPoint(600, 350));
        QTRY_COMPARE(badge->opacity(), 0.0);
    }

    // The blocks pass 0 seconds watched and 1800 remaining, which must read as 0:00 and 30:00.
    void theFreeTimeLabelsReadAsClocks()
    {
        show();
        QVERIFY(readerNamed(root(), QStringLiteral("今日已看 0:00")));
        QVERIFY(readerNamed(root(), QStringLiteral("今日剩余 30:00")));
    }
};

KIVORA_REGISTER_TEST(VideoBlocksTest)
#include "VideoBlocksTest.moc"
