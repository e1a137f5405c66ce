// Frame screening with the classifier the program carries, on real videos made with ffmpeg:
// a still picture the classifier scores high (found by tools/screening-model/convert.py, an
// abstract colour pattern) between ordinary test pictures, the frames the sampler takes, and a
// missing or damaged classifier; and hostile videos: pictures of 2 × 2 pixels (which libswscale
// writes past when its destination is not padded: a plain build shows it, the sanitizers' red
// zones hide it), a flagged picture on the second of two video tracks, and a stated length that
// three frames do not fill.

#include "Kivora/LibraryMedia/FrameScreening.h"
#include "LibraryMediaVideos.h"
#include "Kivora/LibraryMedia/LibraryMovie.h"
#include "Kivora/LibraryMedia/MovieCanvas.h"
#include "Kivora/LibraryMedia/ScreeningModel.h"
#include "Kivora/LibraryMedia/VaultVideoPreview.h"
#include "Kivora/LibraryMedia/VideoFrameSampler.h"
#include "KivoraCore/VideoCache/VideoCacheStore.h"

#include "tests/KivoraCore/VideoCache/CacheTestKit.h"
#include "tests/support/FailureMessage.h"
#include "tests/support/TestRegistry.h"
#include "tests/support/XWindowProbe.h"

#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTest>

using namespace kivora;
using namespace kivora::test;

namespace {

const QString modelUnavailable = QStringLiteral("视频检查模型不可用。");

QList<ReviewSegment> segments(std::initializer_list<std::pair<double, double>> stretches)
{
    QList<ReviewSegment> list;
    for (const auto &[start, end] : stretches)
        list.append(ReviewSegment{start, end});
    return list;
}

void compareSegments(const QList<ReviewSegment> &actual, const QList<ReviewSegment> &expected)
{
    QCOMPARE(actual.size(), expected.size());
    for (qsizetype index = 0; index < actual.size(); ++index) {
        QVERIFY2(qAbs(actual[index].start - expected[index].start) < 0.05, qPrintable(QString::number(actual[index].start)));
        QVERIFY2(qAbs(actual[index].end - expected[index].end) < 0.05, qPrintable(QString::number(actual[index].end)));
    }
}

/// Three seconds of a 2 × 2 test picture at 5 frames a second in `pixelFormat`, by `codec`.
bool makeTinyVideo(const QString &path, const QString &pixelFormat, const QString &codec)
{
    return runFfmpeg({QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                      QStringLiteral("testsrc=size=2x2:rate=5"), QStringLiteral("-t"), QStringLiteral("3"),
                      QStringLiteral("-c:v"), codec, QStringLiteral("-pix_fmt"), pixelFormat},
                     path);
}

/// 12 s with two video tracks, neither the default: the flagged picture at half a frame a
/// second, then the moving test picture at 5 frames a second (which FFmpeg's choice prefers).
bool makeTwoTrackVideo(const QString &path)
{
    const bool webm = path.endsWith(QLatin1String(".webm"));
    QStringList arguments{QStringLiteral("-loop"), QStringLiteral("1"), QStringLiteral("-framerate"),
                          QStringLiteral("0.5"), QStringLiteral("-t"), QStringLiteral("12"), QStringLiteral("-i"),
                          flaggedFramePicture(), QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-t"),
                          QStringLiteral("12"), QStringLiteral("-i"), QStringLiteral("testsrc2=size=320x240:rate=5"),
                          QStringLiteral("-filter_complex"),
                          QStringLiteral("[0:v]scale=640:360,setsar=1,format=yuv420p[a];[1:v]format=yuv420p[b]"),
                          QStringLiteral("-map"), QStringLiteral("[a]"), QStringLiteral("-map"), QStringLiteral("[b]"),
                          QStringLiteral("-disposition:v:0"), QStringLiteral("0"), QStringLiteral("-disposition:v:1"),
                          QStringLiteral("0"), QStringLiteral("-c:v")};
    if (webm)
        arguments << QStringLiteral("libvpx") << QStringLiteral("-deadline") << QStringLiteral("realtime")
                  << QStringLiteral("-cpu-used") << QStringLiteral("16") << QStringLiteral("-qmin")
                  << QStringLiteral("0") << QStringLiteral("-qmax") << QStringLiteral("8") << QStringLiteral("-b:v")
                  << QStringLiteral("8M");
    else
        arguments << QStringLiteral("libx264") << QStringLiteral("-preset") << QStringLiteral("veryfast");
    return runFfmpeg(arguments, path);
}

/// Three frames of the test picture, the last stamped at 10,000,000 s: a stated length of
/// 10,000,001 s.
bool makeThreeFramesToTenMillionSeconds(const QString &path)
{
    QStringList arguments{QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                          QStringLiteral("testsrc=size=320x240:rate=1"), QStringLiteral("-frames:v"), QStringLiteral("3"),
                          QStringLiteral("-vf"), QStringLiteral("setpts='if(eq(N,2),10000000/TB,N/TB)'"),
                          QStringLiteral("-fps_mode"), QStringLiteral("passthrough"), QStringLiteral("-c:v"),
                          QStringLiteral("libx264"), QStringLiteral("-pix_fmt"), QStringLiteral("yuv420p")};
    if (path.endsWith(QLatin1String(".mp4")))
        arguments << QStringLiteral("-video_track_timescale") << QStringLiteral("1");
    return runFfmpeg(arguments, path);
}

/// The file's bytes.
QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

/// What the player shows of `copy` with `videoTrack` after its first second, as the X server
/// shows its window, scored by the shipped classifier.
std::optional<double> playedPictureScore(const VaultInput &copy, double duration, std::optional<int> videoTrack)
{
    QQuickWindow window;
    auto *canvas = new MovieCanvas(window.contentItem());
    LibraryMovie movie(copy, duration, 0, videoTrack);
    window.setTitle(QStringLiteral("screened track"));
    window.resize(640, 360);
    canvas->setSize(QSizeF(640, 360));
    canvas->setMovie(&movie);
    window.show();
    XWindowProbe screen;
    std::optional<uint32_t> shown;
    const bool played = QTest::qWaitFor([&] { return movie.loaded() && movie.position() > 1; }, 30000)
                        && QTest::qWaitForWindowExposed(&window) && screen.isConnected()
                        && QTest::qWaitFor([&] { return (shown = screen.findWindow(window.title())).has_value(); });
    std::optional<double> score;
    if (played)
        score = ScreeningModel(ScreeningModel::shipped()).score(screen.grab(*shown));
    movie.close();
    return score;
}

} // namespace

class FrameScreeningTest : public QObject {
    Q_OBJECT

    QByteArray m_key = Crypto::randomBytes(32);

    /// The video at `path` sealed beside it, as the cache keeps a copy it screens.
    VaultInput sealed(const QString &path) const { return sealVideo(path, QFileInfo(path).path(), m_key); }

private slots:
    void theProgramCarriesAModelThatLoads()
    {
        const QByteArray model = ScreeningModel::shipped();
        QVERIFY(model.size() > 1000000);
        ScreeningModel classifier(model);
        QImage picture(flaggedFramePicture());
        QVERIFY(!picture.isNull());
        QVERIFY(classifier.score(picture) >= FrameScreening::scoreThreshold);
        QImage grey(640, 360, QImage::Format_RGB888);
        grey.fill(QColor(128, 128, 128));
        QVERIFY(classifier.score(grey) < 0.2);
    }

    void flaggedFramesBecomeStretches_data()
    {
        QTest::addColumn<ScreeningVideoParts>("parts");
        QTest::addColumn<int>("state");
        QTest::addColumn<QList<ReviewSegment>>("expected");
        using P = ScreeningVideoParts;
        QTest::newRow("nothing flagged") << P{{6, false}} << int(VideoReview::State::clear) << QList<ReviewSegment>{};
        // Frames 3 and 4 flagged: [1, 5] and [2, 6] merge.
        QTest::newRow("one stretch") << P{{3, false}, {2, true}, {5, false}} << int(VideoReview::State::pending)
                                     << segments({{1, 6}});
        // Frames 0 and 8, 9 and the last at 9.9667: clipped to the video.
        QTest::newRow("at both ends") << P{{1, true}, {7, false}, {2, true}} << int(VideoReview::State::pending)
                                      << segments({{0, 2}, {6, 10}});
    }
    void flaggedFramesBecomeStretches()
    {
        QFETCH(ScreeningVideoParts, parts);
        QFETCH(int, state);
        QFETCH(QList<ReviewSegment>, expected);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("copy.mp4"));
        QVERIFY(makeScreeningVideo(path, parts));
        const QUuid version = QUuid::createUuid();
        const VideoReview review = FrameScreening::screenFile(sealed(path), version, ScreeningModel::shipped());
        QCOMPARE(review.version, version);
        QCOMPARE(int(review.state), state);
        compareSegments(review.segments, expected);
    }

    void theSamplerGivesTheFrameOnScreen()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("still.mkv"));
        // One frame a second: the last request (2.9667 s) gets the frame shown since 2 s.
        QVERIFY(runFfmpeg({QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                           QStringLiteral("testsrc2=size=1920x1080:rate=1"), QStringLiteral("-t"), QStringLiteral("3"),
                           QStringLiteral("-c:v"), QStringLiteral("libx264"), QStringLiteral("-pix_fmt"),
                           QStringLiteral("yuv420p")},
                          path));
        VideoFrameSampler sampler(sealed(path));
        QVERIFY(qAbs(sampler.duration() - 3) < 0.05);
        const QList<std::pair<double, double>> requests{{0, 0}, {1, 1}, {1.5, 1}, {2, 2}, {2.9667, 2}, {5, 2}};
        for (const auto &[requested, shown] : requests) {
            const SampledFrame frame = sampler.frameAt(requested);
            QVERIFY2(qAbs(frame.time - shown) < 0.01, qPrintable(QString::number(requested)));
            QCOMPARE(frame.image.size(), QSize(672, 378));
        }
    }

    // Each pixel format libswscale overran a 2 × 2 destination by 40 bytes in: the cover and
    // the screening read the picture, and the screening ends clear.
    void tinyPicturesAreScreened_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("pixelFormat");
        QTest::addColumn<QString>("codec");
        QTest::newRow("yuv420p") << QStringLiteral("tiny.webm") << QStringLiteral("yuv420p") << QStringLiteral("libvpx");
        QTest::newRow("yuvj420p") << QStringLiteral("tiny.mkv") << QStringLiteral("yuvj420p") << QStringLiteral("libx264");
        QTest::newRow("yuv422p") << QStringLiteral("tiny.mkv") << QStringLiteral("yuv422p") << QStringLiteral("libx264");
        QTest::newRow("yuva420p") << QStringLiteral("tiny.mkv") << QStringLiteral("yuva420p") << QStringLiteral("ffv1");
    }
    void tinyPicturesAreScreened()
    {
        QFETCH(QString, file);
        QFETCH(QString, pixelFormat);
        QFETCH(QString, codec);
        QTemporaryDir dir;
        const QString path = dir.filePath(file);
        QVERIFY(makeTinyVideo(path, pixelFormat, codec));
        const VaultInput copy = sealed(path);
        QVERIFY(!vaultVideoPreview(copy, true).cover.isEmpty());
        VideoFrameSampler sampler(copy);
        for (const double second : {0.0, 1.0, 2.9})
            QCOMPARE(sampler.frameAt(second).image.size(), QSize(2, 2));
        const QUuid version = QUuid::createUuid();
        const VideoReview review = FrameScreening::screenFile(copy, version, ScreeningModel::shipped());
        QCOMPARE(review.state, VideoReview::State::clear);
        QCOMPARE(review.videoTrack, std::optional(1));
    }

    // FFmpeg's own choice of the two tracks is the test picture; the flagged track is screened
    // as well, its verdict stands, and the player shows that track.
    void everyVideoTrackIsScreened_data()
    {
        QTest::addColumn<QString>("file");
        QTest::newRow("Matroska") << QStringLiteral("two.mkv");
        QTest::newRow("WebM") << QStringLiteral("two.webm");
    }
    void everyVideoTrackIsScreened()
    {
        QFETCH(QString, file);
        QTemporaryDir dir;
        const QString path = dir.filePath(file);
        QVERIFY(makeTwoTrackVideo(path));
        const VaultInput copy = sealed(path);
        {
            VideoFrameSampler best(copy);
            QCOMPARE(best.videoTracks(), 2);
            QCOMPARE(best.videoTrack(), 2);
        }
        const VideoReview review = FrameScreening::screenFile(copy, QUuid::createUuid(), ScreeningModel::shipped());
        QCOMPARE(review.state, VideoReview::State::pending);
        QCOMPARE(review.videoTrack, std::optional(1));
        QVERIFY(!review.segments.isEmpty());
        QCOMPARE(review.segments.first().start, 0.0);
        const std::optional<double> shown = playedPictureScore(copy, 12, review.videoTrack);
        QVERIFY(shown);
        QVERIFY2(*shown >= FrameScreening::scoreThreshold, qPrintable(QString::number(*shown)));
        const std::optional<double> other = playedPictureScore(copy, 12, 2);
        QVERIFY(other);
        QVERIFY2(*other < FrameScreening::scoreThreshold, qPrintable(QString::number(*other)));
        // A review of before plays the track those screenings read.
        QCOMPARE(FrameScreening::judgedVideoTrack(CachedPlayback{QUuid::createUuid(), copy, 12, review.videoTrack}), 1);
        QCOMPARE(FrameScreening::judgedVideoTrack(CachedPlayback{QUuid::createUuid(), copy, 12}), 2);
    }

    // Three frames and a stated length of 10,000,001 s: the screening scores the frames the file
    // holds and ends, and the cache goes on to the copy behind it in its queue (a flagged one).
    void aStatedLengthTheFramesDoNotFillHoldsNothingUp_data()
    {
        QTest::addColumn<QString>("file");
        QTest::newRow("Matroska") << QStringLiteral("long.mkv");
        QTest::newRow("MPEG-4") << QStringLiteral("long.mp4");
    }
    void aStatedLengthTheFramesDoNotFillHoldsNothingUp()
    {
        QFETCH(QString, file);
        QTemporaryDir dir;
        const QString longPath = dir.filePath(file);
        const QString nextPath = dir.filePath(QStringLiteral("next.mp4"));
        QVERIFY(makeThreeFramesToTenMillionSeconds(longPath));
        QVERIFY(makeScreeningVideo(nextPath, {{2, true}}));
        const QString folder = dir.filePath(QStringLiteral("VideoCache"));
        // The cache takes its copies in the order of their names.
        const LibraryVideo longVideo = test::cacheWebVideo(QStringLiteral("A 长视频"), QStringLiteral("https://v.example/a"));
        const LibraryVideo nextVideo = test::cacheWebVideo(QStringLiteral("B 下一个"), QStringLiteral("https://v.example/b"));
        const QUuid longEntry = QUuid::createUuid();
        const QUuid nextEntry = QUuid::createUuid();
        test::makeCacheCopy(test::cacheItem(folder, longEntry), longEntry, m_key, longVideo, fileBytes(longPath),
                            VideoReview::State::checking);
        test::makeCacheCopy(test::cacheItem(folder, nextEntry), nextEntry, m_key, nextVideo, fileBytes(nextPath),
                            VideoReview::State::checking);
        VideoCacheServices services;
        services.screenFile = FrameScreening::shippedScreener();
        VideoCacheStore cache(folder, m_key, services);
        QCOMPARE(cache.entries().size(), 2);
        QTRY_VERIFY_WITH_TIMEOUT(!cache.screening(), 120000);
        QCOMPARE(cache.entries()[0].id, longEntry);
        QCOMPARE(cache.entries()[0].record->review->state, VideoReview::State::clear);
        QCOMPARE(cache.entries()[1].record->review->state, VideoReview::State::pending);
    }

    void aMissingOrDamagedModelIsUnavailable_data()
    {
        QTest::addColumn<QByteArray>("model");
        QTest::newRow("missing") << QByteArray();
        QTest::newRow("not a model") << QByteArray("this is no model at all");
        QTest::newRow("cut short") << ScreeningModel::shipped().left(4000000);
    }
    void aMissingOrDamagedModelIsUnavailable()
    {
        QFETCH(QByteArray, model);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("copy.mp4"));
        QVERIFY(makeScreeningVideo(path, {{2, false}}));
        QCOMPARE(pairingFailureOf([&] { FrameScreening::screenFile(sealed(path), QUuid::createUuid(), model); }),
                 modelUnavailable);
    }

    void aFileWithoutAVideoFails()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("sound.m4a"));
        QVERIFY(runFfmpeg({QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                           QStringLiteral("sine=frequency=440"), QStringLiteral("-t"), QStringLiteral("2"),
                           QStringLiteral("-c:a"), QStringLiteral("aac")},
                          path));
        QVERIFY(!pairingFailureOf([&] {
                     FrameScreening::screenFile(sealed(path), QUuid::createUuid(), ScreeningModel::shipped());
                 }).isEmpty());
    }

    // A sealed copy that no longer reads whole is never screened to an end: a flagged frame
    // could lie in the part that does not read. A box of the middle that does not open, or a
    // copy cut short, fails the screening.
    void aDamagedSealedCopyIsNotScreened_data()
    {
        QTest::addColumn<QString>("damage");
        QTest::newRow("a box of the middle altered") << QStringLiteral("flip");
        QTest::newRow("cut short") << QStringLiteral("cut");
    }
    void aDamagedSealedCopyIsNotScreened()
    {
        QFETCH(QString, damage);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("copy.mp4"));
        QVERIFY(makeScreeningVideo(path, {{8, false}}));
        const VaultInput copy = sealed(path);
        const QString vault = QDir(copy.folder).filePath(copy.media.fileName());
        const qint64 length = QFileInfo(vault).size();
        QVERIFY(length > 4 * (VaultMedia::vaultChunkLength + VaultMedia::vaultBoxOverhead));
        QVERIFY(damage == QLatin1String("flip") ? flipByte(vault, length / 2) : truncateFile(vault, length * 2 / 3));
        std::optional<VideoReview> review;
        try {
            review = FrameScreening::screenFile(copy, QUuid::createUuid(), ScreeningModel::shipped());
        } catch (const std::exception &) {
        }
        QVERIFY2(!review, "a damaged copy was screened");
    }

    // Matroska written as a live stream carries no duration, for the file or its track: the
    // screening cannot place its samples and says so. The same pictures written as an ordinary
    // Matroska file are screened.
    void aVideoWithoutAKnownDurationFails_data()
    {
        QTest::addColumn<bool>("live");
        QTest::addColumn<QString>("failure");
        QTest::newRow("ordinary file") << false << QString();
        QTest::newRow("live stream") << true << QStringLiteral("无法读取视频时长。");
    }
    void aVideoWithoutAKnownDurationFails()
    {
        QFETCH(bool, live);
        QFETCH(QString, failure);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("copy.mkv"));
        QStringList arguments{QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                              QStringLiteral("testsrc2=size=320x240:rate=25"), QStringLiteral("-t"), QStringLiteral("2"),
                              QStringLiteral("-c:v"), QStringLiteral("libx264"), QStringLiteral("-preset"),
                              QStringLiteral("veryfast"), QStringLiteral("-pix_fmt"), QStringLiteral("yuv420p"),
                              QStringLiteral("-f"), QStringLiteral("matroska")};
        if (live)
            arguments << QStringLiteral("-live") << QStringLiteral("1");
        QVERIFY(runFfmpeg(arguments, path));
        std::optional<VideoReview> review;
        QCOMPARE(pairingFailureOf([&] {
                     review = FrameScreening::screenFile(sealed(path), QUuid::createUuid(), ScreeningModel::shipped());
                 }),
                 failure);
        QCOMPARE(review.has_value(), !live);
        if (review)
            QCOMPARE(review->state, VideoReview::State::clear);
    }
};

KIVORA_REGISTER_TEST(FrameScreeningTest)

#include "FrameScreeningTest.moc"
