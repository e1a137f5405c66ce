/*
 * Makes small videos and pictures with ffmpeg and Qt, then checks the covers, durations, errors
 * and thumbnails obtained from them. A video is written as a plain file, sealed with a random key
 * by `sealVideo`, and the resulting `VaultInput` goes to `vaultVideoPreview`, whose flag asks for
 * the full-length check. Expected failures are compared as whole sentences, so a change of wording
 * breaks these tests too. The still-picture helpers are tested directly, without sealing.
 */
#include "Kivora/LibraryMedia/CoverImage.h"
#include "LibraryMediaVideos.h"
#include "Kivora/LibraryMedia/VaultVideoPreview.h"

#include "KivoraPlatform/Files/FileError.h"
#include "tests/support/FailureMessage.h"
#include "tests/support/TestRegistry.h"

#include <QImage>
#include <QTemporaryDir>
#include <QTest>

using namespace kivora;
using namespace kivora::test;

namespace {

// One sentence covers both a track that does not decode and a length that cannot be read, so a
// match does not tell which of the two happened.
const QString undecodableVideo = QStringLiteral("无法解码可播放的视频轨道或读取时长。");

/// A still test picture of `size` lasting `seconds`, H.264 in `path`'s container.
bool makeStillVideo(const QString &path, const QString &size, int seconds)
{
    return runFfmpeg({QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                      QStringLiteral("testsrc2=size=%1:rate=10").arg(size), QStringLiteral("-t"), QString::number(seconds),
                      QStringLiteral("-c:v"), QStringLiteral("libx264"), QStringLiteral("-preset"), QStringLiteral("ultrafast"),
                      QStringLiteral("-pix_fmt"), QStringLiteral("yuv420p")},
                     path);
}

/// The sentence the preview of `input` fails with; empty when it succeeds.
QString previewFailure(const VaultInput &input, bool fullLength)
{
    return pairingFailureOf([&] { vaultVideoPreview(input, fullLength); });
}

} // namespace

// The class holds no state: each test, and each data row, works in a temporary folder of its own,
// so the order of the tests does not matter.
class CoverFramesTest : public QObject {
    Q_OBJECT

private slots:
    void coversFitTheBox_data()
    {
        // The expected sizes keep the proportions inside a box of 480 × 360. For 1920 × 1080 the
        // width limits: 480 / 1920 = 0.25, and 1080 × 0.25 = 270. For 720 × 1280 the height
        // limits: 360 / 1280 = 0.28125, and 720 × 0.28125 = 202.5, rounded up to 203. For 320 ×
        // 240 the factor is 1.5, so a small picture is scaled up to fill the box.
        QTest::addColumn<QString>("size");
        QTest::addColumn<QSize>("cover");
        QTest::newRow("landscape 1080p") << QStringLiteral("1920x1080") << QSize(480, 270);
        QTest::newRow("portrait 720 x 1280") << QStringLiteral("720x1280") << QSize(203, 360);
        QTest::newRow("small, enlarged") << QStringLiteral("320x240") << QSize(480, 360);
    }
    void coversFitTheBox()
    {
        QFETCH(QString, size);
        QFETCH(QSize, cover);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("video.mp4"));
        QVERIFY(makeStillVideo(path, size, 4));
        const VaultInput input = sealVideo(path, dir.path(), Crypto::randomBytes(32));
        const VaultVideoPreview preview = vaultVideoPreview(input, true);
        // The length read back may differ a little from the four seconds asked of ffmpeg, hence a
        // tolerance instead of equality.
        QVERIFY(qAbs(preview.duration - 4.0) < 0.2);
        QVERIFY(preview.cover.startsWith("\xff\xd8\xff"));
        const QImage image = QImage::fromData(preview.cover, "JPEG");
        QCOMPARE(image.size(), cover);
        // A real frame of the test picture, not a black one.
        QVERIFY(image.pixelColor(image.width() / 4, image.height() / 4).value() > 40);
    }

    void videosWithoutAPlayableTrackFail_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("name");
        // The sound has a perfectly good length, so what fails here is the lack of a picture
        // track.
        QTest::newRow("audio only") << QStringList{QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                                                   QStringLiteral("sine=frequency=440"), QStringLiteral("-t"), QStringLiteral("3"),
                                                   QStringLiteral("-c:a"), QStringLiteral("aac")}
                                    << QStringLiteral("audio.m4a");
        // The artwork is stored as a video stream of one MJPEG frame marked `attached_pic`.
        // Counting video streams alone would take this file for a video.
        QTest::newRow("only cover art")
            << QStringList{QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"), QStringLiteral("sine=frequency=440"),
                           QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"), QStringLiteral("testsrc2=size=320x240"),
                           QStringLiteral("-t"), QStringLiteral("3"), QStringLiteral("-frames:v"), QStringLiteral("1"),
                           QStringLiteral("-map"), QStringLiteral("0"), QStringLiteral("-map"), QStringLiteral("1"),
                           QStringLiteral("-c:a"), QStringLiteral("aac"), QStringLiteral("-c:v"), QStringLiteral("mjpeg"),
                           QStringLiteral("-disposition:v"), QStringLiteral("attached_pic")}
            << QStringLiteral("art.m4a");
        // H.264 is accepted inside MP4 above; here the bare stream comes without a container
        // around it.
        QTest::newRow("outside the formats (raw H.264)")
            << QStringList{QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"), QStringLiteral("testsrc2=size=320x240"),
                           QStringLiteral("-t"), QStringLiteral("2"), QStringLiteral("-c:v"), QStringLiteral("libx264"),
                           QStringLiteral("-f"), QStringLiteral("h264")}
            << QStringLiteral("raw.h264");
    }
    void videosWithoutAPlayableTrackFail()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, name);
        QTemporaryDir dir;
        const QString path = dir.filePath(name);
        QVERIFY(runFfmpeg(arguments, path));
        // The full-length check is off, so the refusal comes from the basic preview already.
        QCOMPARE(previewFailure(sealVideo(path, dir.path(), Crypto::randomBytes(32)), false), undecodableVideo);
    }

    void playlistsCannotOpenOtherFiles()
    {
        // The playlists and the video they name stay in this folder while the previews run, so a
        // failure cannot be explained by a missing file. Only the playlist's own text is sealed as
        // the input.
        QTemporaryDir dir;
        const QString video = dir.filePath(QStringLiteral("part.mp4"));
        QVERIFY(makeStillVideo(video, QStringLiteral("320x240"), 2));
        const QString segments = dir.filePath(QStringLiteral("index.m3u8"));
        QVERIFY(runFfmpeg({QStringLiteral("-i"), video, QStringLiteral("-c"), QStringLiteral("copy"), QStringLiteral("-f"),
                           QStringLiteral("hls")},
                          segments));
        const QString concat = dir.filePath(QStringLiteral("list.ffconcat"));
        QFile list(concat);
        QVERIFY(list.open(QIODevice::WriteOnly));
        list.write("ffconcat version 1.0\nfile '" + QFile::encodeName(video) + "'\n");
        // Closing flushes the buffered text to disk; sealing before that could read an empty list.
        list.close();
        const QByteArray key = Crypto::randomBytes(32);
        QCOMPARE(previewFailure(sealVideo(segments, dir.path(), key), false), undecodableVideo);
        QCOMPARE(previewFailure(sealVideo(concat, dir.path(), key), false), undecodableVideo);
    }

    void aVideoCutShortFailsOnlyTheFullLengthCheck()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("cut.mkv"));
        QVERIFY(makeStillVideo(path, QStringLiteral("640x360"), 20));
        // Matroska keeps its duration in the header, so a download cut at two thirds still
        // states twenty seconds.
        QVERIFY(truncateFile(path, QFileInfo(path).size() * 2 / 3));
        // The file is cut before it is sealed, so the sealed copy itself is whole and only the
        // video inside ends early. Both checks below use this same input and differ in the flag
        // alone.
        const VaultInput input = sealVideo(path, dir.path(), Crypto::randomBytes(32));
        QVERIFY(previewFailure(input, false).isEmpty());
        QCOMPARE(previewFailure(input, true), undecodableVideo);
    }

    void aMissingVaultFileFailsWithTheReadersError()
    {
        QTemporaryDir dir;
        const VaultInput input{VaultMedia{QUuid::createUuid(), 1000}, dir.path(), Crypto::randomBytes(32)};
        // The folder holds no vault file for this fresh id. The `FileError` has to reach the
        // caller as it is, not turned into the sentence for undecodable videos.
        QVERIFY_THROWS_EXCEPTION(FileError, vaultVideoPreview(input, false));
    }

    void jpegAndThumbnails()
    {
        QImage picture(900, 600, QImage::Format_RGB32);
        picture.fill(QColor(200, 40, 40));
        const QByteArray jpeg = jpegData(picture);
        QVERIFY(jpeg.startsWith("\xff\xd8\xff"));
        QCOMPARE(QImage::fromData(jpeg, "JPEG").size(), picture.size());
        // A null image has nothing to encode and must raise an error instead of giving empty
        // bytes.
        QCOMPARE(pairingFailureOf([] { jpegData(QImage()); }), QStringLiteral("无法保存封面。"));

        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("picture.jpg"));
        QFile out(file);
        QVERIFY(out.open(QIODevice::WriteOnly));
        out.write(jpeg);
        out.close();
        const std::optional<QImage> thumbnail = thumbnailImage(file, 300);
        QVERIFY(thumbnail);
        // The limit applies to the longer side: 900 becomes 300, a third, and 600 becomes 200.
        QCOMPARE(thumbnail->size(), QSize(300, 200));
        // A limit above the picture's own size leaves it at 900 × 600; unlike covers, thumbnails
        // are not enlarged.
        QCOMPARE(thumbnailImage(file, 2000)->size(), picture.size());
        QVERIFY(!thumbnailImage(dir.filePath(QStringLiteral("missing.jpg")), 300));
        // The name ends in .jpg but the content is text, so the result must depend on the bytes.
        // Like the missing file, it gives an empty optional.
        const QString text = dir.filePath(QStringLiteral("notes.jpg"));
        QFile notes(text);
        QVERIFY(notes.open(QIODevice::WriteOnly));
        notes.write("not a picture");
        notes.close();
        QVERIFY(!thumbnailImage(text, 300));
    }
};

// The class uses `Q_OBJECT` inside a source file, so the moc output has to be included below it,
// or its meta-object code would be missing at link time.
KIVORA_REGISTER_TEST(CoverFramesTest)
#include "CoverFramesTest.moc"
