/*
 * Drives the parent video library page in a real window with clicks and key presses, then checks
 * both what the page shows and what the library, the cache store or the activity log holds
 * afterwards. init() installs a new library owner before each test; the test puts in what it needs
 * and then calls show(), which loads the page. root() and shownCount() depend on that load. Most
 * controls are looked up by the name a screen reader would speak, a few items by object name.
 * Effects that may need the event loop are polled with the QTRY macros instead of being compared
 * at once.
 */
#include "KivoraCore/Activity/MacActivityLog.h"
#include "KivoraCore/Video/MacVideoLibrary.h"
#include "tests/Kivora/LibraryMedia/LibraryMediaVideos.h"
#include "tests/Kivora/ParentVideoLibrary/ParentVideoLibraryBench.h"
#include "Kivora/ParentVideoLibrary/CacheTransferStatus.h"
#include "Kivora/ParentVideoLibrary/VideoLibraryScreen.h"
#include "Kivora/RewardPlayer/RewardPlayer.h"
#include "tests/support/QuickReaderItems.h"
#include "tests/support/TestRegistry.h"

#include <QAccessible>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QTest>
#include <QtQml/qqmlextensionplugin.h>

// A statically linked QML plugin has to be referenced from C++, or the linker may drop it and the
// page's imports fail when it is loaded.
Q_IMPORT_QML_PLUGIN(Kivora_RewardPlayerPlugin)
Q_IMPORT_QML_PLUGIN(Kivora_ParentVideoLibraryPlugin)
Q_IMPORT_QML_PLUGIN(Kivora_DesignSystemPlugin)
Q_IMPORT_QML_PLUGIN(Kivora_LibraryMediaPlugin)

using namespace kivora;
using namespace kivora::test;

namespace {

// Types `text` key by key into the window's focused item.
void typeText(QQuickWindow &window, const QString &text)
{
    // toLatin1() turns a character outside Latin-1 into 0, so this helper can only type Latin-1
    // text. The Chinese strings in the tests are looked up, not typed.
    for (const QChar character : text)
        QTest::keyClick(&window, character.toLatin1());
}

// Whether `item` lies inside the popup item `sheet` (and is not the popup item itself).
bool inside(const QQuickItem *sheet, const QQuickItem *item)
{
    // The walk starts at `item` itself, so the popup item is met at once when it holds the focus;
    // the comparison below then answers false. A null `item`, as when nothing has the focus, skips
    // the loop and is not inside either.
    for (const QQuickItem *at = item; at; at = at->parentItem()) {
        if (at == sheet)
            return item != sheet;
    }
    return false;
}

// Each call draws a new id, so two videos stay distinct even under one name. The duration of 90 is
// what the edit sheet later shows as "90".
LibraryVideo namedVideo(const QString &name)
{
    return LibraryVideo::make(QUuid::createUuid(), name, {},
                              LibraryWebPage::make(QUrl(QStringLiteral("https://v.example/") + name)), 90, true);
}

} // namespace

// The screen in a window, found and driven by its controls' screen-reader names.
class VideoLibraryWindowTest : public QObject {
    Q_OBJECT

    std::unique_ptr<TestLibraryOwner> m_owner;
    // Declared after m_owner, so it is destroyed first even without cleanup().
    std::unique_ptr<QQuickView> m_view;

    QQuickItem *root() const { return m_view->rootObject(); }
    /// Shows the screen; false (with every error of the page) when it did not load.
    bool show()
    {
        // Import path and size are set before setSource(), because that call already resolves the
        // page's imports. A qrc page loads synchronously, so errors and root object can be read
        // right after it.
        m_view = std::make_unique<QQuickView>();
        m_view->engine()->addImportPath(QStringLiteral("qrc:/qt/qml"));
        m_view->setResizeMode(QQuickView::SizeRootObjectToView);
        m_view->resize(900, 640);
        m_view->setSource(QUrl(QStringLiteral("qrc:/qt/qml/Kivora/ParentVideoLibrary/VideoLibraryManagement.qml")));
        for (const QQmlError &error : m_view->errors())
            qWarning() << error.toString();
        if (!m_view->rootObject())
            return false;
        m_view->show();
        // Waits for the window to be exposed, since input sent earlier could find nothing laid
        // out. A timeout gives false as well, which fails the caller's QVERIFY.
        return QTest::qWaitForWindowExposed(m_view.get());
    }
    QString shownCount() const
    {
        // The text is compared with its unit, as in "2 部", exactly as the page shows it.
        return root()->findChild<QQuickItem *>(QStringLiteral("shownCount"))->property("text").toString();
    }

private slots:
    void init()
    {
        // Runs again for each row of a data-driven test. setShared() gets a plain pointer while
        // ownership stays in m_owner, so the owner must outlive its time as the shared library.
        m_owner = std::make_unique<TestLibraryOwner>();
        MacVideoLibrary::setShared(m_owner.get());
    }
    void cleanup()
    {
        // The view goes first, while the library its page works with still exists. The shared
        // pointer is cleared before the owner is destroyed, so it never points at a dead object.
        m_view.reset();
        MacVideoLibrary::setShared(nullptr);
        m_owner.reset();
    }

    void anEmptyLibraryOffersTheFirstImport()
    {
        QVERIFY(show());
        QVERIFY(readerNamed(m_view->contentItem(), QStringLiteral("视频分类")));
        QVERIFY(readerNamed(m_view->contentItem(), QStringLiteral("添加第一部奖励视频")));
        QVERIFY(readerNamed(m_view->contentItem(), QStringLiteral("导入视频")));
        // With no videos there is nothing to search, so the search field must be absent and not
        // merely empty.
        QVERIFY(!readerNamed(m_view->contentItem(), QStringLiteral("搜索视频名称")));
        QCOMPARE(shownCount(), QStringLiteral("0 部"));
    }

    // The page hands its screen the program's reward player, whose tabs close when the
    // video it shows is deleted.
    void theScreenIsHandedTheProgramsPlayer()
    {
        QVERIFY(show());
        auto *screen = root()->property("screen").value<VideoLibraryScreen *>();
        QVERIFY(screen);
        // Compares addresses: it has to be the very same player, not a second one in an equal
        // state.
        QCOMPARE(screen->rewardPlayer(), &RewardPlayer::shared());
    }

    void searchingAndDeletingThroughTheControls()
    {
        // Saved before show(), so the page finds both videos when it loads.
        m_owner->opened->save(VideoLibrary::Index{{}, {namedVideo(u"Ocean"_qs), namedVideo(u"Forest"_qs)}, {}});
        QVERIFY(show());
        QCOMPARE(shownCount(), QStringLiteral("2 部"));
        // This pointer is used again after the search is cleared, so the field has to survive the
        // list's changes.
        QQuickItem *search = readerNamed(m_view->contentItem(), QStringLiteral("搜索视频名称"));
        clickItem(*m_view, search);
        QTRY_VERIFY(search->hasActiveFocus());
        // Lower-case "oce" must find "Ocean" and leave out "Forest", which takes the count from 2
        // to 1 and shows that case is ignored.
        typeText(*m_view, QStringLiteral("oce"));
        QTRY_COMPARE(shownCount(), QStringLiteral("1 部"));
        clickItem(*m_view, readerNamed(m_view->contentItem(), QStringLiteral("清除搜索")));
        QTRY_COMPARE(shownCount(), QStringLiteral("2 部"));

        clickItem(*m_view, search);
        QTRY_VERIFY(search->hasActiveFocus());
        // No name contains "zzz", so the empty result appears with its own button, which brings
        // both videos back.
        typeText(*m_view, QStringLiteral("zzz"));
        QTRY_VERIFY(readerNamed(m_view->contentItem(), QStringLiteral("没有找到匹配的视频")));
        clickItem(*m_view, readerNamed(m_view->contentItem(), QStringLiteral("显示全部视频")));
        QTRY_COMPARE(shownCount(), QStringLiteral("2 部"));

        // The row's button carries the video's name, which tells it from the button of the other
        // row; the confirming button is the bare "删除".
        clickItem(*m_view, readerNamed(m_view->contentItem(), QStringLiteral("删除《Forest》")));
        QTRY_VERIFY(readerNamed(m_view->contentItem(), QStringLiteral("删除这部视频？")));
        clickItem(*m_view, readerNamed(m_view->contentItem(), QStringLiteral("删除")));
        QTRY_COMPARE(shownCount(), QStringLiteral("1 部"));
        // Looks past the page into the library: the video must be gone there too, and the right
        // one must be left.
        QCOMPARE(m_owner->opened->videos().size(), 1);
        QCOMPARE(m_owner->opened->videos().first().name, QStringLiteral("Ocean"));
    }

    // A large library by keyboard: the list is one stop of the Tab order whose keys reach its
    // last row, scrolled into view; Tab then goes to that row's buttons, and a key that moves
    // on gives the keyboard back to the list.
    void theListsKeysReachItsLastRowAndItsButtons()
    {
        QList<LibraryVideo> videos;
        // Makes video000 to video500. The padding to three digits keeps alphabetical and numeric
        // order the same, and the 501 rows make 500 the last index.
        for (int index = 0; index < 501; ++index)
            videos.append(namedVideo(QStringLiteral("video%1").arg(index, 3, 10, QLatin1Char('0'))));
        m_owner->opened->save(VideoLibrary::Index{{}, videos, {}});
        QVERIFY(show());
        auto *list = root()->findChild<QQuickItem *>(QStringLiteral("videoList"));
        QTRY_COMPARE(list->property("count").toInt(), 501);
        list->forceActiveFocus(Qt::TabFocusReason);
        QTest::keyClick(m_view.get(), Qt::Key_End);
        QTRY_COMPARE(list->property("currentIndex").toInt(), 500);
        auto *last = list->property("currentItem").value<QQuickItem *>();
        QVERIFY(last);
        // The row's rectangle is mapped into the list's coordinates and must lie wholly within it;
        // a half-visible row fails. Polled because scrolling may take several frames.
        QTRY_VERIFY(list->boundingRect().contains(last->mapRectToItem(list, last->boundingRect())));

        QTest::keyClick(m_view.get(), Qt::Key_Tab);
        // isAncestorOf() does not count the row itself, so the focus has to be on something within
        // the row.
        QVERIFY(m_view->activeFocusItem() && last->isAncestorOf(m_view->activeFocusItem()));
        QTest::keyClick(m_view.get(), Qt::Key_PageUp);
        // Only "less than 500" is required, because how far a page reaches depends on the heights
        // of window and rows.
        QTRY_VERIFY(list->property("currentIndex").toInt() < 500);
        // The list gives the keyboard to its current row, which a reader hears by its name.
        QQuickItem *current = list->property("currentItem").value<QQuickItem *>();
        QTRY_COMPARE(m_view->activeFocusItem(), current);
        // The expected name is taken from the row that became current, since the index it landed
        // on is not fixed.
        QCOMPARE(QAccessible::queryAccessibleInterface(current)->text(QAccessible::Name),
                 current->property("row").toMap().value(QStringLiteral("name")).toString());
    }

    void tagsAreAddedInTheirSheet()
    {
        QVERIFY(show());
        clickItem(*m_view, readerNamed(m_view->contentItem(), QStringLiteral("管理标签")));
        QQuickItem *sheet = nullptr;
        // The assignment sits inside the condition so that every poll looks the field up anew.
        // `sheet` holds the name field, whose presence stands for the open sheet; its absence at
        // the end shows that it closed.
        QTRY_VERIFY((sheet = readerNamed(m_view->contentItem(), QStringLiteral("标签名称"))));
        clickItem(*m_view, sheet);
        QTRY_VERIFY(sheet->hasActiveFocus());
        typeText(*m_view, QStringLiteral("Songs"));
        clickItem(*m_view, readerNamed(m_view->contentItem(), QStringLiteral("添加")));
        // Checked before "完成" is clicked: adding alone stores the tag, closing the sheet is not
        // needed for it.
        QTRY_COMPARE(m_owner->opened->tags().size(), 1);
        QCOMPARE(m_owner->opened->tags().first().name, QStringLiteral("Songs"));
        clickItem(*m_view, readerNamed(m_view->contentItem(), QStringLiteral("完成")));
        QTRY_VERIFY(!readerNamed(m_view->contentItem(), QStringLiteral("标签名称")));
    }

    void aFreeVideoIsReviewedAndTheDecisionJournaled()
    {
        // A real clip is made and stored under the owner's folder and key, because the review
        // sheet has to load a preview from it before approval is possible.
        const QString clip = m_owner->dir.filePath(QStringLiteral("Bear.mp4"));
        QVERIFY(makeMovingVideo(clip, QStringLiteral("320x240"), 3));
        const VaultMedia media = VaultMedia::store(clip, m_owner->folder(), m_owner->key);
        // The library is still empty here, so this call adds the video instead of replacing one.
        m_owner->opened->updateVideo(LibraryVideo::make(QUuid::createUuid(), QStringLiteral("Bear"), {}, media, 3, true),
                                     true);
        QVERIFY(show());
        clickItem(*m_view, readerNamed(m_view->contentItem(), QStringLiteral("待审核")));
        QTRY_VERIFY(readerNamed(m_view->contentItem(), QStringLiteral("审核")));
        clickItem(*m_view, readerNamed(m_view->contentItem(), QStringLiteral("审核")));
        QTRY_VERIFY(readerNamed(m_view->contentItem(), QStringLiteral("审核《Bear》")));
        QQuickItem *approve = readerNamed(m_view->contentItem(), QStringLiteral("通过并显示"));
        QVERIFY(approve);
        // Enabled once the vault preview has loaded.
        QTRY_VERIFY_WITH_TIMEOUT(approve->isEnabled(), 30'000);
        clickItem(*m_view, approve);
        QTRY_VERIFY(!readerNamed(m_view->contentItem(), QStringLiteral("审核《Bear》")));
        // Read after the sheet has closed, by which time the decision must already be in the
        // library.
        QCOMPARE(m_owner->opened->videos().first().localReview->state, VideoReview::State::approved);
        QTRY_VERIFY(readerNamed(m_view->contentItem(), QStringLiteral("没有待审核视频")));

        // Reads at most 10 records and expects the decision as the first; what follows it does not
        // matter.
        const QList<ActivityRecord> lines =
            MacActivityLog::shared().openLog().readPage(std::nullopt, ActivityFilter::all(), 10, std::nullopt);
        QVERIFY(!lines.isEmpty());
        QCOMPARE(lines.first().action(), QStringLiteral("视频审核"));
        QCOMPARE(lines.first().detail(), QStringLiteral("Bear · 通过"));
    }

    // "编辑" opens the sheet with the video's fields; a new name and duration are saved and
    // the sheet closes. A duration in words keeps the sheet open with its sentence.
    void aVideoIsEditedInItsSheet()
    {
        m_owner->opened->save(VideoLibrary::Index{{}, {namedVideo(u"Ocean"_qs)}, {}});
        QVERIFY(show());
        clickItem(*m_view, readerNamed(m_view->contentItem(), QStringLiteral("编辑")));
        QQuickItem *name = nullptr;
        QTRY_VERIFY((name = readerNamed(m_view->contentItem(), QStringLiteral("名称"))));
        QVERIFY(readerNamed(m_view->contentItem(), QStringLiteral("编辑视频")));
        QCOMPARE(name->property("text").toString(), QStringLiteral("Ocean"));
        clickItem(*m_view, name);
        QTRY_VERIFY(name->hasActiveFocus());
        // End puts the cursor behind the existing text wherever the click landed, so "Ocean" plus
        // "ic" becomes "Oceanic".
        QTest::keyClick(m_view.get(), Qt::Key_End);
        typeText(*m_view, QStringLiteral("ic"));

        QQuickItem *duration = readerNamed(m_view->contentItem(), QStringLiteral("时长"));
        QVERIFY(duration);
        QCOMPARE(duration->property("text").toString(), QStringLiteral("90"));
        clickItem(*m_view, duration);
        QTRY_VERIFY(duration->hasActiveFocus());
        // One letter is enough to make the duration no number. The later Backspace takes it out
        // again and leaves "90", which counts on the cursor standing right behind the letter.
        typeText(*m_view, QStringLiteral("x"));
        clickItem(*m_view, readerNamed(m_view->contentItem(), QStringLiteral("保存")));
        QTRY_VERIFY(readerNamed(m_view->contentItem(), QStringLiteral("请用秒数填写时长。")));
        // A refused duration holds back the whole save: the new name, valid by itself, must not
        // reach the library either.
        QCOMPARE(m_owner->opened->videos().first().name, QStringLiteral("Ocean"));

        clickItem(*m_view, duration);
        QTest::keyClick(m_view.get(), Qt::Key_Backspace);
        clickItem(*m_view, readerNamed(m_view->contentItem(), QStringLiteral("保存")));
        QTRY_VERIFY(!readerNamed(m_view->contentItem(), QStringLiteral("编辑视频")));
        QCOMPARE(m_owner->opened->videos().first().name, QStringLiteral("Oceanic"));
        // The list behind the sheet must follow too, so the row's button now carries the new name.
        QVERIFY(readerNamed(m_view->contentItem(), QStringLiteral("查看《Oceanic》的观看进度")));
    }

    // The cache sheet, opened from the storage card: a limit typed into its field is kept by
    // the cache; words in the field keep the limit and show why in red.
    void theCacheSizeLimitIsSetInItsSheet()
    {
        // Puts a cache store under the owner's directory before the page loads; the sheet's limit
        // is later checked on this object.
        m_owner->store = std::make_unique<VideoCacheStore>(m_owner->dir.filePath(u"VideoCache"_qs), m_owner->key,
                                                           VideoCacheServices{});
        QVERIFY(show());
        clickItem(*m_view, readerNamed(m_view->contentItem(), QStringLiteral("管理缓存")));
        QQuickItem *field = nullptr;
        QTRY_VERIFY((field = readerNamed(m_view->contentItem(), QStringLiteral("缓存大小上限（GB）"))));
        QVERIFY(readerNamed(m_view->contentItem(), QStringLiteral("还没有视频缓存")));
        clickItem(*m_view, field);
        QTRY_VERIFY(field->hasActiveFocus());
        // Selects the old limit so that typing replaces it instead of adding to it. On macOS, Qt's
        // ControlModifier stands for the Command key.
        QTest::keyClick(m_view.get(), Qt::Key_A, Qt::ControlModifier);
        typeText(*m_view, QStringLiteral("2.5"));
        clickItem(*m_view, readerNamed(m_view->contentItem(), QStringLiteral("保存上限")));
        // GB is binary here: 2.5 × 1,073,741,824 = 2,684,354,560 bytes. That is more than a 32-bit
        // int can hold, hence the LL.
        QTRY_COMPARE(m_owner->store->sizeLimit(), 2'684'354'560LL);
        QVERIFY(readerNamed(m_view->contentItem(), u"当前 2.5 GB，更大的视频文件不会缓存。"_qs));

        clickItem(*m_view, field);
        QTRY_VERIFY(field->hasActiveFocus());
        QTest::keyClick(m_view.get(), Qt::Key_A, Qt::ControlModifier);
        typeText(*m_view, QStringLiteral("lots"));
        // Return submits the field just as the button did above, so both ways are covered.
        QTest::keyClick(m_view.get(), Qt::Key_Return);
        QTRY_VERIFY(readerNamed(m_view->contentItem(), QStringLiteral("缓存大小上限无效。")));
        // Compared only once the error is visible, when the input has been handled and could have
        // changed the limit.
        QCOMPARE(m_owner->store->sizeLimit(), 2'684'354'560LL);
        clickItem(*m_view, readerNamed(m_view->contentItem(), QStringLiteral("完成")));
        QTRY_VERIFY(!readerNamed(m_view->contentItem(), QStringLiteral("缓存大小上限（GB）")));
    }

    // By keyboard: each sheet opened from a focused button takes the keyboard, keeps Tab and
    // Shift+Tab inside, closes with Escape and gives the keyboard back to that button.
    void aSheetTakesTheKeyboardAndGivesItBack_data()
    {
        // Qt Test pairs this with the test of the same name. The columns are the opening button's
        // reader name, the sheet's object name and a reader name that appears once the sheet is
        // open. Two rows share videoEditorSheet, reached once for editing and once for adding.
        QTest::addColumn<QString>("opener");
        QTest::addColumn<QString>("sheetName");
        QTest::addColumn<QString>("shown");
        QTest::newRow("编辑视频") << u"编辑"_qs << u"videoEditorSheet"_qs << u"编辑视频"_qs;
        QTest::newRow("添加网址") << u"添加网址"_qs << u"videoEditorSheet"_qs << u"添加视频网址"_qs;
        QTest::newRow("视频缓存") << u"管理缓存"_qs << u"videoCacheSheet"_qs << u"缓存大小上限（GB）"_qs;
    }

    void aSheetTakesTheKeyboardAndGivesItBack()
    {
        QFETCH(QString, opener);
        QFETCH(QString, sheetName);
        QFETCH(QString, shown);
        // The single video supplies exactly one row with an "编辑" button, and the store serves the
        // cache sheet. Every data row gets both, so the test needs no branches.
        m_owner->opened->save(VideoLibrary::Index{{}, {namedVideo(u"Ocean"_qs)}, {}});
        m_owner->store = std::make_unique<VideoCacheStore>(m_owner->dir.filePath(u"VideoCache"_qs), m_owner->key,
                                                           VideoCacheServices{});
        QVERIFY(show());
        // An exposed window is not enough here: items get active focus only while their window is
        // the active one.
        m_view->requestActivate();
        QVERIFY(QTest::qWaitForWindowActive(m_view.get()));
        QQuickItem *button = readerNamed(m_view->contentItem(), opener);
        QVERIFY(button);
        // Focus and Space replace the click, so the sheet is opened without the mouse and there is
        // a known button to return to.
        button->forceActiveFocus(Qt::TabFocusReason);
        QTest::keyClick(m_view.get(), Qt::Key_Space);
        QTRY_VERIFY(readerNamed(m_view->contentItem(), shown));
        auto *sheet = root()->findChild<QObject *>(sheetName);
        QVERIFY(sheet);
        // A Qt Quick popup is not an item itself, hence the QObject lookup. The parent of its
        // contentItem is the popup item, which also holds parts outside the content, such as a
        // header or footer.
        QQuickItem *sheetItem = sheet->property("contentItem").value<QQuickItem *>()->parentItem();
        QTRY_VERIFY2(inside(sheetItem, m_view->activeFocusItem()), "the sheet does not take the keyboard");
        for (const Qt::Key key : {Qt::Key_Tab, Qt::Key_Backtab}) {
            // The focus is checked after every press, so a single step outside fails. Twelve
            // presses each way go past the last stop, and so test the wrap-around, in any sheet
            // with fewer than twelve stops.
            for (int press = 0; press < 12; ++press) {
                // Qt delivers Shift+Tab as Key_Backtab with the Shift modifier, so both are sent.
                QTest::keyClick(m_view.get(), key, key == Qt::Key_Backtab ? Qt::ShiftModifier : Qt::NoModifier);
                QVERIFY2(inside(sheetItem, m_view->activeFocusItem()),
                         qPrintable(u"a Tab left the sheet for "_qs + m_view->activeFocusItem()->objectName()));
            }
        }
        QTest::keyClick(m_view.get(), Qt::Key_Escape);
        QTRY_VERIFY(!sheet->property("visible").toBool());
        // Compares with the pointer taken before opening: the same button has to outlive the
        // sheet, not be replaced by a new one.
        QTRY_COMPARE(m_view->activeFocusItem(), button);
    }

    void theReviewSectionWithoutVideosSaysSo()
    {
        QVERIFY(show());
        QVERIFY(readerNamed(m_view->contentItem(), QStringLiteral("待审核")));
        clickItem(*m_view, readerNamed(m_view->contentItem(), QStringLiteral("待审核")));
        QTRY_VERIFY(readerNamed(m_view->contentItem(), QStringLiteral("没有待审核视频")));
        // The import offer belongs to the empty library's first view; the empty review section
        // must not repeat it.
        QVERIFY(!readerNamed(m_view->contentItem(), QStringLiteral("导入视频")));
    }
};

// The .moc file is included below because a Q_OBJECT class defined in a .cpp needs its generated
// code compiled in the same file.
KIVORA_REGISTER_TEST(VideoLibraryWindowTest)
#include "VideoLibraryWindowTest.moc"
