/*
 * Exercises the sheet that adds and edits videos, from the typed address to the stored record. A
 * new web video goes through address check, preview, the page's loading report and a save that
 * finishes later, while a stored video with an unchanged address is saved before the call returns.
 * Most tests seed the library with a whole index, change fields on an editor and then read the
 * video back by its id. The owner counts reloads, which tells a save that wrote something from one
 * that was refused.
 */
#include "Kivora/ParentVideoLibrary/LibraryVideoEditor.h"
#include "Kivora/ParentVideoLibrary/VideoDurationText.h"
#include "Kivora/ParentVideoLibrary/VideoEditorRoute.h"
#include "Kivora/ParentVideoLibrary/VideoLibraryScreen.h"
#include "KivoraCore/Foundation/KivoraError.h"
#include "tests/Kivora/ParentVideoLibrary/ParentVideoLibraryBench.h"
#include "tests/support/TestRegistry.h"

#include <QImage>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QRegularExpression>
#include <QQuickItem>
#include <QQuickView>
#include <QSignalSpy>
#include <QTest>

#include <cmath>
#include <limits>

using namespace kivora;
using namespace kivora::test;

namespace {

const QUrl pageAddress(QStringLiteral("https://videos.example/watch/1"));

LibraryVideo storedWebVideo(const QString &name, const QUrl &page = pageAddress)
{
    return LibraryVideo::make(QUuid::createUuid(), name, {}, LibraryWebPage::make(page, {QUrl(u"https://player.example/1"_qs)}),
                              61.6, true);
}

/// The preview as the web view reports it: the page loaded, with its title.
void reportPageLoaded(VideoWebPlayer &player, const QString &title = QStringLiteral("页面标题"))
{
    // Passes the player's own page address, so the report is about the page this player has open.
    // A test can thus make a preview ready without any network.
    player.loadingChanged(2, player.pageAddress(), 0, 0, QString(), title);
}

// Searches by id because the tests change the name. The result is a copy, so it stays valid when
// the library changes later, and it is empty when the video has been deleted.
std::optional<LibraryVideo> editedVideo(const VideoLibrary &library, const QUuid &id)
{
    for (const LibraryVideo &video : library.videos()) {
        if (video.id == id)
            return video;
    }
    return std::nullopt;
}

} // namespace

// The sheet that adds a web video by its address and edits library videos, over a real
// library folder: the address check and its preview, when saving is possible, what a save
// writes, its refusals, the cover picture, and the screen's routes that open it.
class VideoEditorTest : public QObject {
    Q_OBJECT

    std::unique_ptr<TestLibraryOwner> m_owner;
    // Made once for the test object, so its id is the same in all tests, but a fresh library knows
    // the tag only after store() has written it.
    LibraryTag m_animals{QUuid::createUuid(), QStringLiteral("动物")};

    VideoLibrary &library() { return *m_owner->opened; }
    // The editor is handed the owner by reference, so a test keeps it in a local that is destroyed
    // before cleanup() releases the owner.
    std::unique_ptr<LibraryVideoEditor> editorFor(std::optional<LibraryVideo> video, QSet<QUuid> tags = {}, bool free = false)
    {
        return std::make_unique<LibraryVideoEditor>(*m_owner, m_owner->opened, std::move(video), std::move(tags), free);
    }
    // Writes a complete index, not an addition: the tag list becomes the one animal tag and the
    // video list becomes exactly the one given.
    void store(const QList<LibraryVideo> &videos) { library().save(VideoLibrary::Index{{m_animals}, videos, {}}); }

private slots:
    void init() { m_owner = std::make_unique<TestLibraryOwner>(); }
    void cleanup() { m_owner.reset(); }

    void durationTexts_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<double>("seconds");
        QTest::newRow("whole") << u"90"_qs << true << 90.0;
        QTest::newRow("decimal point") << u"61.5"_qs << true << 61.5;
        QTest::newRow("exponent") << u"1e2"_qs << true << 100.0;
        QTest::newRow("hexadecimal") << u"0x10"_qs << true << 16.0;
        // Parsing decides only whether the text is a number, not whether it makes sense as a
        // length. Negative and infinite values therefore pass here, and saveRefusals() shows the
        // save turning them down with a different sentence.
        QTest::newRow("signed") << u"-3"_qs << true << -3.0;
        QTest::newRow("infinity") << u"inf"_qs << true << std::numeric_limits<double>::infinity();
        QTest::newRow("space before") << u" 90"_qs << false << 0.0;
        QTest::newRow("space after") << u"90 "_qs << false << 0.0;
        QTest::newRow("comma as decimal mark") << u"1,5"_qs << false << 0.0;
        QTest::newRow("words") << u"一分钟"_qs << false << 0.0;
        // A NUL character at either end must count as foreign text; a parser that stopped at it or
        // skipped it would take these as 90.
        QTest::newRow("nul before") << QString(QChar(0)) + u"90"_qs << false << 0.0;
        QTest::newRow("nul after") << u"90"_qs + QString(QChar(0)) << false << 0.0;
        QTest::newRow("sign alone") << u"-"_qs << false << 0.0;
    }

    void durationTexts()
    {
        QFETCH(QString, text);
        QFETCH(bool, accepted);
        QFETCH(double, seconds);
        if (!accepted) {
            // The sentence is part of what is checked, so the failure is caught by hand and its
            // message compared. Reaching the line after the call means the text was wrongly
            // accepted.
            try {
                parseVideoSeconds(text);
                QFAIL("the text was taken");
            } catch (const PairingFailure &failure) {
                QCOMPARE(failure.message(), u"请用秒数填写时长。"_qs);
            }
            return;
        }
        const std::optional<double> parsed = parseVideoSeconds(text);
        QVERIFY(parsed);
        QCOMPARE(*parsed, seconds);
        // An empty field is neither a number nor a mistake: it gives no value and throws nothing,
        // which lets a video be saved without a known length.
        QVERIFY(!parseVideoSeconds(QString()));
    }

    void routeIdsNameTheVideo()
    {
        const LibraryVideo video = storedWebVideo(u"熊"_qs);
        // QUuid writes lower-case digits, while the route ids use upper case, so the expected text
        // is converted first.
        const QString text = video.id.toString(QUuid::WithoutBraces).toUpper();
        using Kind = VideoEditorRoute::Kind;
        QCOMPARE(VideoEditorRoute::forVideo(Kind::edit, video).id(), text);
        QCOMPARE(text.size(), 36);
        QCOMPARE(VideoEditorRoute::forVideo(Kind::review, video).id(), u"review-"_qs + text);
        // A UUID without braces has 36 characters and the prefix with its hyphen has 9, which
        // makes 45.
        QCOMPARE(VideoEditorRoute::forVideo(Kind::progress, video).id().size(), 45);
        QCOMPARE(VideoEditorRoute::plain(Kind::add).id(), u"add"_qs);
        QCOMPARE(VideoEditorRoute::plain(Kind::tags).id(), u"tags"_qs);
        QCOMPARE(VideoEditorRoute::plain(Kind::cache).id(), u"cache"_qs);
        QVERIFY(text.contains(QRegularExpression(u"^[0-9A-F-]+$"_qs)));
    }

    // The screen holds one route: the same id keeps it, another replaces it; "add" takes the
    // tag filter and the free section, "edit" the video's own tags and free flag.
    void screenRoutesOpenTheirSheets()
    {
        LibraryVideo freeVideo = storedWebVideo(u"免费"_qs);
        // The local review is what makes this a free video, and the editor opened for it below
        // must therefore report free viewing.
        freeVideo.localReview = VideoReview{QUuid::createUuid(), VideoReview::State::approved, {}};
        freeVideo.tagIDs = {m_animals.id};
        store({freeVideo});
        VideoLibraryScreen screen(*m_owner);
        QSignalSpy routes(&screen, &VideoLibraryScreen::editorChanged);
        // Left in lower case on purpose of comparison: the screen must find the video from this
        // form, although the id it reports back is in upper case.
        const QString id = freeVideo.id.toString(QUuid::WithoutBraces);

        screen.openRoute(u"progress"_qs, id);
        QCOMPARE(screen.editorKind(), u"progress"_qs);
        // Opening the same route again must not signal a change, so the count stays at 1.
        screen.openRoute(u"progress"_qs, id);
        QCOMPARE(routes.size(), 1);
        screen.openRoute(u"review"_qs, id);
        QCOMPARE(routes.size(), 2);
        QCOMPARE(screen.editorID(), u"review-"_qs + id.toUpper());
        // No video has this id, so the request is ignored and the review route opened before it
        // remains.
        screen.openRoute(u"edit"_qs, QUuid::createUuid().toString());
        QCOMPARE(screen.editorKind(), u"review"_qs);

        screen.openRoute(u"edit"_qs, id);
        // The caller owns the editor that the screen makes, hence the smart pointer around it.
        std::unique_ptr<LibraryVideoEditor> edit(screen.makeEditor());
        QVERIFY(edit);
        QCOMPARE(edit->tagIDs(), QSet<QUuid>{m_animals.id});
        QVERIFY(edit->free());
        QCOMPARE(edit->title(), u"编辑视频"_qs);

        // Section 1 is the free section. Filter index 0 means all videos, so index 1 is the
        // library's first tag; both choices must reach the editor for a new video.
        screen.setSection(1);
        screen.setFilterIndex(1);
        screen.openRoute(u"add"_qs);
        std::unique_ptr<LibraryVideoEditor> add(screen.makeEditor());
        QCOMPARE(add->tagIDs(), QSet<QUuid>{m_animals.id});
        QVERIFY(add->free());
        QCOMPARE(add->title(), u"添加视频网址"_qs);
        QVERIFY(add->name().isEmpty() && add->address().isEmpty() && add->seconds().isEmpty());
        screen.closeRoute();
        QVERIFY(screen.editorID().isEmpty());
        // The filter for all videos stands for no particular tag, so a new video starts with none.
        screen.setFilterIndex(0);
        screen.openRoute(u"add"_qs);
        std::unique_ptr<LibraryVideoEditor> untagged(screen.makeEditor());
        QVERIFY(untagged->tagIDs().isEmpty());
    }

    void addressChecks_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("error");
        QTest::newRow("empty") << QString() << u"请填写视频的 HTTPS 地址。"_qs;
        // The space in the host and the broken percent escape keep this from being an address at
        // all, so it gets the same sentence as an empty field.
        QTest::newRow("not an address") << u"http://exa mple.com/%zz"_qs << u"请填写视频的 HTTPS 地址。"_qs;
        QTest::newRow("plain http") << u"http://videos.example/1"_qs << u"请使用完整的 HTTPS 视频页面地址。"_qs;
        // The scheme is right but the host between the slashes is empty, so it is refused like
        // plain http, with the sentence that asks for a complete page address.
        QTest::newRow("no host") << u"https:///1"_qs << u"请使用完整的 HTTPS 视频页面地址。"_qs;
        QTest::newRow("https page") << pageAddress.toString() << QString();
    }

    // A plain address is checked at once: a refusal shows its sentence, an accepted address
    // opens its preview; the address text stays as typed.
    void addressChecks()
    {
        QFETCH(QString, address);
        QFETCH(QString, error);
        auto editor = editorFor(std::nullopt);
        editor->setAddress(address);
        editor->previewAddress();
        QVERIFY(!editor->resolving());
        QCOMPARE(editor->error(), error);
        // The expected error also decides whether a preview must exist: an empty one means the
        // address was accepted, so one table serves both outcomes.
        QCOMPARE(editor->preview() != nullptr, error.isEmpty());
        QCOMPARE(editor->address(), address);
        if (editor->preview()) {
            QVERIFY(editor->preview()->preview());
            QCOMPARE(editor->preview()->pageAddress(), QUrl(address));
        }
    }

    // A new video can be saved only with a name and a ready preview; the page title fills an
    // empty name, the page's length an empty duration; an address edit drops the preview.
    void newVideoNeedsAReadyPreview()
    {
        auto editor = editorFor(std::nullopt);
        editor->setAddress(pageAddress.toString());
        QVERIFY(!editor->canSave());
        editor->previewAddress();
        // A guarded pointer turns null when the player is destroyed, which lets the end of the
        // test see the deletion without touching a dead object.
        QPointer<VideoWebPlayer> player = editor->preview();
        QVERIFY(player);
        // Opening the preview is not enough; saving waits until the page has reported that it
        // loaded.
        QVERIFY(!editor->canSave());
        reportPageLoaded(*player, u"小熊跳舞"_qs);
        QVERIFY(player->ready());
        QCOMPARE(editor->name(), u"小熊跳舞"_qs);
        QVERIFY(editor->canSave());
        QCOMPARE(editor->previewStatus(), u"当前网页尚未提供可续播的进度。"_qs);

        // Blanks alone do not count as a name, so saving is off even though the preview is ready.
        editor->setName(u"  "_qs);
        QVERIFY(!editor->canSave());
        editor->setName(u"熊"_qs);
        editor->setAddress(pageAddress.toString() + u"?again"_qs);
        QVERIFY(!editor->preview());
        QVERIFY(!editor->canSave());
        // The editor lets go of the player at once, but the object itself may be deleted later by
        // the event loop, so this check waits.
        QTRY_VERIFY(!player);
    }

    // Saving a new web video writes the preview's page, the parsed duration and free viewing
    // as a new pending review; without a view on screen no snapshot is taken.
    void savingANewWebVideo()
    {
        // Writes the animal tag into the otherwise empty library, so that the tag id given to the
        // editor belongs to a stored tag.
        store({});
        auto editor = editorFor(std::nullopt, {m_animals.id}, true);
        QSignalSpy dismissed(editor.get(), &LibraryVideoEditor::dismissed);
        editor->setAddress(pageAddress.toString());
        editor->previewAddress();
        reportPageLoaded(*editor->preview());
        editor->setName(u" 小熊 "_qs);
        editor->setSeconds(u"90"_qs);
        editor->save();
        // A new web video is not finished when save() returns. The result may be read only after
        // the dismissal signal, which the next line waits for.
        QVERIFY(editor->saving());
        QTRY_COMPARE(dismissed.size(), 1);
        QVERIFY(!editor->saving());
        QCOMPARE(library().videos().size(), 1);
        const LibraryVideo saved = library().videos().first();
        // The name was typed with a blank on each side and is stored trimmed.
        QCOMPARE(saved.name, u"小熊"_qs);
        QCOMPARE(saved.duration, std::optional<double>(90));
        QCOMPARE(saved.tagIDs, QSet<QUuid>{m_animals.id});
        QCOMPARE(std::get<LibraryWebPage>(saved.source).url, pageAddress);
        QVERIFY(saved.localReview && saved.localReview->state == VideoReview::State::pending);
        QVERIFY(!saved.coverID);
        // The page reported no progress that could be resumed, so the flag stays off.
        QVERIFY(!saved.resumable);
        // One successful save asks the owner to reload exactly once.
        QCOMPARE(m_owner->reloads, 1);
    }

    // A stored web video whose address is unchanged saves without a preview and keeps its
    // page, frames and resume flag; the duration shown rounded is stored rounded.
    void editingKeepsTheStoredPage()
    {
        const LibraryVideo video = storedWebVideo(u"熊"_qs);
        store({video});
        auto editor = editorFor(video);
        QCOMPARE(editor->address(), pageAddress.toString());
        // 61.6 seconds is shown as the whole number 62. As the field is not touched, the save
        // parses that text and stores 62, which is checked below.
        QCOMPARE(editor->seconds(), u"62"_qs);
        QVERIFY(!editor->free());
        QVERIFY(editor->canSave());
        editor->setName(u"大熊"_qs);
        editor->save();
        // With the address unchanged there is no preview or snapshot to wait for, so the save is
        // already over here.
        QVERIFY(!editor->saving());
        const std::optional<LibraryVideo> saved = editedVideo(library(), video.id);
        QVERIFY(saved);
        QCOMPARE(saved->name, u"大熊"_qs);
        QCOMPARE(saved->source, video.source);
        QVERIFY(saved->resumable);
        QCOMPARE(saved->duration, std::optional<double>(62));

        // Even a fragment makes the text differ from the stored address, and saving then needs a
        // preview again. Typing the old address back restores the permission without one.
        editor->setAddress(pageAddress.toString() + u"#x"_qs);
        QVERIFY(!editor->canSave());
        editor->setAddress(pageAddress.toString());
        QVERIFY(editor->canSave());
    }

    void saveRefusals_data()
    {
        QTest::addColumn<QString>("seconds");
        QTest::addColumn<bool>("deleted");
        QTest::addColumn<QString>("error");
        QTest::newRow("duration in words") << u"九十"_qs << false << u"请用秒数填写时长。"_qs;
        QTest::newRow("zero") << u"0"_qs << false << u"视频时长无效。"_qs;
        QTest::newRow("negative") << u"-5"_qs << false << u"视频时长无效。"_qs;
        QTest::newRow("infinite") << u"inf"_qs << false << u"视频时长无效。"_qs;
        // The length is valid in this row, so the refusal can only come from the deletion.
        QTest::newRow("deleted meanwhile") << u"90"_qs << true << u"这部视频已被删除。"_qs;
    }

    // A refused save keeps the sheet open with its fields, changes nothing stored, and can be
    // tried again.
    void saveRefusals()
    {
        QFETCH(QString, seconds);
        QFETCH(bool, deleted);
        QFETCH(QString, error);
        const LibraryVideo video = storedWebVideo(u"熊"_qs);
        store({video});
        auto editor = editorFor(video);
        QSignalSpy dismissed(editor.get(), &LibraryVideoEditor::dismissed);
        editor->setName(u"新名字"_qs);
        editor->setSeconds(seconds);
        // The video is removed directly from the library while the editor still holds its own
        // copy, as if it had been deleted elsewhere while the sheet was open.
        if (deleted)
            library().removeVideo(video.id);
        editor->save();
        QCOMPARE(editor->error(), error);
        QVERIFY(!editor->saving());
        QVERIFY(editor->canSave());
        QCOMPARE(dismissed.size(), 0);
        QCOMPARE(editor->name(), u"新名字"_qs);
        if (!deleted)
            QCOMPARE(editedVideo(library(), video.id)->name, u"熊"_qs);
        // No reload was asked for, since a refused save has written nothing.
        QCOMPARE(m_owner->reloads, 0);
    }

    // A vault video: no address, a read-only duration; only name and tags change.
    void editingAVaultVideo()
    {
        const VaultMedia media{QUuid::createUuid(), 1000};
        LibraryVideo video = LibraryVideo::make(QUuid::createUuid(), u"本地"_qs, {}, media, 125, false);
        store({video});
        auto editor = editorFor(video);
        QVERIFY(!editor->showsAddress());
        // 125 seconds is 2 minutes and 5 seconds.
        QCOMPARE(editor->durationClock(), u"2:05"_qs);
        // This text would be refused for a web video. Here it must be ignored, so the save
        // succeeds and the stored length stays 125.
        editor->setSeconds(u"not read"_qs);
        editor->setTagChosen(m_animals.id.toString(), true);
        editor->setName(u"本地二"_qs);
        editor->save();
        QCOMPARE(editor->error(), QString());
        const std::optional<LibraryVideo> saved = editedVideo(library(), video.id);
        QCOMPARE(saved->name, u"本地二"_qs);
        QCOMPARE(saved->tagIDs, QSet<QUuid>{m_animals.id});
        QCOMPARE(saved->duration, std::optional<double>(125));
        QCOMPARE(saved->source, video.source);
        QCOMPARE(editor->tagLabel(), m_animals.name);
    }

    // A chosen picture becomes the cover (at most 640 pixels on its longest side); a file
    // that is no picture is refused and the earlier picture stays.
    void coverPictures()
    {
        const LibraryVideo video = storedWebVideo(u"熊"_qs);
        store({video});
        auto editor = editorFor(video);
        const QString picture = m_owner->dir.filePath(u"cover.png"_qs);
        // Twice the limit on the long side, so the picture is halved: 1280 by 720 becomes 640 by
        // 360 with its proportions kept.
        QImage image(1280, 720, QImage::Format_RGB32);
        image.fill(Qt::red);
        QVERIFY(image.save(picture));
        editor->importCover(QUrl::fromLocalFile(picture));
        QVERIFY(editor->cover());
        QCOMPARE(QImage::fromData(*editor->cover()).size(), QSize(640, 360));
        QVERIFY(editor->coverSource().startsWith(u"data:image/jpeg;base64,"_qs));

        // The name ends like a picture but the content is text, so the refusal has to come from
        // reading the content and not from the extension.
        const QString text = m_owner->dir.filePath(u"notes.png"_qs);
        QFile notes(text);
        QVERIFY(notes.open(QIODevice::WriteOnly) && notes.write("not a picture") > 0);
        notes.close();
        // Copies the bytes before the second import, so that the comparison is with the earlier
        // picture and not with whatever the editor holds by then.
        const QByteArray kept = *editor->cover();
        editor->importCover(QUrl::fromLocalFile(text));
        QCOMPARE(editor->error(), u"此文件无法用作封面。"_qs);
        QCOMPARE(*editor->cover(), kept);

        editor->save();
        const std::optional<LibraryVideo> saved = editedVideo(library(), video.id);
        QVERIFY(saved->coverID);
        // Decodes what the library stored instead of trusting the editor's copy, which proves that
        // the save wrote the cover and linked it to the video.
        QCOMPARE(QImage::fromData(library().cover(*saved->coverID)).size(), QSize(640, 360));
    }

    // Without a chosen or stored cover the save takes a picture of the preview's view, 480
    // pixels wide; when the address changes while the picture is taken nothing is saved.
    void snapshotCovers()
    {
        // The picture is taken from an item that is really drawn, so a shown window is needed. It
        // is declared before the item and the component, because locals are destroyed in reverse
        // order and the item must go before its window and engine.
        QQuickView window;
        window.resize(400, 300);
        QQmlComponent component(window.engine());
        component.setData("import QtQuick\nRectangle { width: 320; height: 180; color: \"#2060c0\" }\n", QUrl());
        std::unique_ptr<QQuickItem> view(qobject_cast<QQuickItem *>(component.create()));
        QVERIFY2(view, qPrintable(component.errorString()));
        // This sets only the visual parent. Ownership stays with the smart pointer, so the item is
        // not deleted twice.
        view->setParentItem(window.contentItem());
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));

        // The interrupted round comes first because it expects an empty library; the second round
        // can then take the first video as its own.
        for (const bool interrupted : {true, false}) {
            auto editor = editorFor(std::nullopt);
            QSignalSpy dismissed(editor.get(), &LibraryVideoEditor::dismissed);
            editor->setAddress(pageAddress.toString());
            editor->previewAddress();
            editor->preview()->attachView(view.get());
            reportPageLoaded(*editor->preview(), u"截图"_qs);
            editor->save();
            QVERIFY(editor->saving());
            if (interrupted) {
                // The save is still waiting for the picture when the address changes. It must end
                // quietly, with no error and nothing stored, since the preview it began with no
                // longer matches the address.
                editor->setAddress(pageAddress.toString() + u"?2"_qs);
                QTRY_VERIFY(!editor->saving());
                QCOMPARE(editor->error(), QString());
                QVERIFY(library().videos().isEmpty());
                continue;
            }
            QTRY_COMPARE(dismissed.size(), 1);
            const LibraryVideo saved = library().videos().first();
            QVERIFY(saved.coverID);
            const QImage cover = QImage::fromData(library().cover(*saved.coverID));
            // The view is 320 by 180, and scaling it to a width of 480 multiplies both sides by
            // 1.5, which gives 270 for the height.
            QCOMPARE(cover.size(), QSize(480, 270));
            // The centre pixel's blue should be 0xc0, which is 192. Values from 181 to 203 pass,
            // as scaling and encoding may shift the colour a little; a blank picture would fall
            // outside.
            QVERIFY(qAbs(QColor(cover.pixel(240, 135)).blue() - 0xc0) < 12);
        }
    }
};

KIVORA_REGISTER_TEST(VideoEditorTest)
#include "VideoEditorTest.moc"
