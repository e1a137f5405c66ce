// Frame screening with the classifier the program carries, on real videos made with ffmpeg:
// a still picture the classifier scores high (found by tools/screening-model/convert.py, an
// abstract colour pattern) between ordinary test pictures, the frames the sampler takes, and a
// missing or damaged classifier.

#include "Kivora/LibraryMedia/FrameScreening.h"
#include "LibraryMediaVideos.h"
#include "Kivora/LibraryMedia/ScreeningModel.h"
#include "Kivora/LibraryMedia/VideoFrameSampler.h"

#include "tests/support/FailureMessage.h"
#include "tests/support/TestRegistry.h"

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
