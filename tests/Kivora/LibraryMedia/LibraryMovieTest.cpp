/*
 * Plays short generated videos through LibraryMovie on a real window and checks how playback,
 * seeking, ending, closing and damaged input behave. A test makes a video with ffmpeg, seals it
 * into a temporary folder, may damage it, and hands the resulting VaultInput to MovieWindow, which
 * joins window, canvas and movie and records the end reports in `ends`. Playback runs
 * asynchronously, so its progress is awaited with time limits, while the effect of a seek on the
 * position is compared at once. The tests need the ffmpeg command, and the screen test needs an X
 * display as well.
 */
#include "LibraryMediaVideos.h"
#include "Kivora/LibraryMedia/LibraryMovie.h"
#include "Kivora/LibraryMedia/MovieCanvas.h"

#include "tests/support/FailureMessage.h"
#include "tests/support/TestRegistry.h"
#include "tests/support/XWindowProbe.h"

#include <QQuickWindow>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace kivora;
using namespace kivora::test;

namespace {

/// A 720p H.264/AAC video of `seconds`, sealed into `dir` with a fresh key.
VaultInput sealedMovingVideo(const QTemporaryDir &dir, int seconds)
{
    const QString path = dir.filePath(QStringLiteral("movie.mp4"));
    // A failed ffmpeg run comes back as an empty input, because QVERIFY's bare return does not fit
    // a function that returns a value.
    if (!makeMovingVideo(path, QStringLiteral("1280x720"), seconds))
        return {};
    VaultInput input = sealVideo(path, dir.path(), Crypto::randomBytes(32));
    // With the plain video gone, the sealed file is the only copy left in the folder to play from.
    // The input names that folder by path only, so `dir` must outlive its use.
    QFile::remove(path);
    return input;
}

/// A window showing one movie on a 640 × 360 canvas.
struct MovieWindow {
    QQuickWindow window;
    // The canvas hangs under the window's content item, so `window` has to be declared, and thus
    // constructed, first.
    MovieCanvas *canvas = new MovieCanvas(window.contentItem());
    std::unique_ptr<LibraryMovie> movie;
    QList<bool> ends;

    void open(const VaultInput &input, double duration, double start = 0)
    {
        movie = std::make_unique<LibraryMovie>(input, duration, start);
        // The callback captures this window and appends to `ends`, which is not cleared by a
        // second open: counts run on over all movies shown in the same window.
        movie->onEnd = [this](bool atEnd) { ends.append(atEnd); };
        window.setTitle(QStringLiteral("vault movie"));
        window.resize(640, 360);
        canvas->setSize(QSizeF(640, 360));
        canvas->setMovie(movie.get());
        window.show();
    }
    // Closes the movie while all members still exist. Members are destroyed in reverse order, so
    // `ends` goes before `movie`, and an end reported in between would be appended to a dead list.
    ~MovieWindow()
    {
        if (movie)
            movie->close();
    }
};

/// Whether at least a tenth of the picture is not black.
bool showsAPicture(const QImage &image)
{
    // Samples every eighth pixel in both directions: a 640 × 360 grab gives 80 × 45 = 3600
    // samples, of which more than 360 must have a brightest channel above 32. An empty image has
    // no samples and gives false.
    int lit = 0;
    int seen = 0;
    for (int y = 0; y < image.height(); y += 8) {
        for (int x = 0; x < image.width(); x += 8) {
            ++seen;
            if (image.pixelColor(x, y).value() > 32)
                ++lit;
        }
    }
    return seen > 0 && lit * 10 > seen;
}

} // namespace

// In each test that plays a movie, `dir` is declared before `shown`, so the movie is closed before
// the folder with its vault file is deleted.
class LibraryMovieTest : public QObject {
    Q_OBJECT

private slots:
    void startOptionIsTheShortestDecimal_data()
    {
        QTest::addColumn<double>("seconds");
        QTest::addColumn<QString>("text");
        QTest::newRow("zero") << 0.0 << QStringLiteral("0.0");
        QTest::newRow("half") << 95.5 << QStringLiteral("95.5");
        // A whole number keeps its ".0", and 0.1, which has no exact binary form, must not show
        // its rounding tail.
        QTest::newRow("whole") << 120.0 << QStringLiteral("120.0");
        QTest::newRow("tenth") << 0.1 << QStringLiteral("0.1");
    }
    void startOptionIsTheShortestDecimal()
    {
        QFETCH(double, seconds);
        QFETCH(QString, text);
        QCOMPARE(LibraryMovie::startOptionText(seconds), text);
    }

    void aVaultVideoPlaysOnScreen()
    {
        QTemporaryDir dir;
        const VaultInput input = sealedMovingVideo(dir, 4);
        QVERIFY(input.media.size > 0);
        MovieWindow shown;
        shown.open(input, 4);
        QCOMPARE(shown.movie->position(), 0.0);
        QTRY_VERIFY_WITH_TIMEOUT(shown.movie->loaded(), 20000);
        QTRY_VERIFY_WITH_TIMEOUT(shown.movie->position() > 0.3, 20000);
        QVERIFY(shown.movie->isPlaying());
        // What the X server shows in the window, as a screenshot takes it.
        QVERIFY(QTest::qWaitForWindowExposed(&shown.window));
        XWindowProbe screen;
        QVERIFY(screen.isConnected());
        std::optional<uint32_t> window;
        // The window is looked up by the title set in open(), and retried because it may take a
        // moment to be found; the assignment inside the condition keeps the id for the grabs.
        QTRY_VERIFY((window = screen.findWindow(shown.window.title())).has_value());
        const QImage first = screen.grab(*window);
        // One second is 25 frames of the moving test picture, so two equal grabs mean a frozen
        // picture. The four-second video leaves room for this before its end, which must not have
        // been reported yet.
        QTest::qWait(1000);
        const QImage second = screen.grab(*window);
        QVERIFY(showsAPicture(first));
        QVERIFY(showsAPicture(second));
        QVERIFY(first != second);
        QVERIFY(shown.ends.isEmpty());
    }

    void pauseSeekAndTheEnd()
    {
        QTemporaryDir dir;
        const VaultInput input = sealedMovingVideo(dir, 3);
        MovieWindow shown;
        shown.open(input, 3);
        // Before the file is loaded a seek does nothing.
        shown.movie->seek(2);
        QCOMPARE(shown.movie->position(), 0.0);
        QTRY_VERIFY_WITH_TIMEOUT(shown.movie->loaded(), 20000);

        shown.movie->setPaused(true);
        // Polling stops within the setPaused call itself, whereas isPlaying may follow later and
        // is therefore awaited.
        QVERIFY(!shown.movie->isPolling());
        QTRY_VERIFY_WITH_TIMEOUT(!shown.movie->isPlaying(), 5000);
        const double pausedAt = shown.movie->position();
        QTest::qWait(500);
        QCOMPARE(shown.movie->position(), pausedAt);

        // Targets are held within 0 and the length of 3: -3 gives 0, 1000 gives 3, and NaN leaves
        // it at 0. The position shows the target right after the call, without waiting for the
        // player.
        shown.movie->seek(-3);
        QCOMPARE(shown.movie->position(), 0.0);
        shown.movie->seek(qQNaN());
        QCOMPARE(shown.movie->position(), 0.0);
        shown.movie->seek(1000);
        QCOMPARE(shown.movie->position(), 3.0);
        shown.movie->seek(2.0);
        QCOMPARE(shown.movie->position(), 2.0);

        shown.movie->setPaused(false);
        QVERIFY(shown.movie->isPolling());
        QTRY_VERIFY_WITH_TIMEOUT(shown.movie->ended(), 20000);
        QCOMPARE(shown.ends, QList<bool>{true});
        // Kept open at the end: later passes report no second end.
        QTest::qWait(300);
        QCOMPARE(shown.ends, QList<bool>{true});
        QVERIFY(!shown.movie->isPlaying());

        shown.movie->setVolume(40);
        QCOMPARE(shown.movie->volume(), 40.0);
        const double last = shown.movie->position();
        // Closing twice is allowed. Afterwards setVolume and seek are ignored, so the volume stays
        // 40 and the position stays at `last`, while setPaused fails with a message.
        shown.movie->close();
        shown.movie->close();
        QVERIFY(!shown.movie->isOpen());
        QVERIFY(!shown.movie->view().movie);
        shown.movie->setVolume(10);
        QCOMPARE(shown.movie->volume(), 40.0);
        // A closed movie draws nothing more, whatever its canvas asks.
        const QSize drawn = shown.movie->view().frame().size();
        shown.canvas->setSize(QSizeF(320, 180));
        QCOMPARE(shown.movie->view().frame().size(), drawn);
        shown.movie->seek(0);
        QCOMPARE(shown.movie->position(), last);
        LibraryMovie *closed = shown.movie.get();
        QCOMPARE(pairingFailureOf([closed] { closed->setPaused(true); }), QStringLiteral("播放器已关闭。"));
    }

    // After its end a movie sent back plays, pauses, seeks while paused, resumes where it
    // stands and ends again, as often as it is replayed; at each end it stands at its length.
    void aReplayPlaysAndEndsLikeTheFirstViewing()
    {
        QTemporaryDir dir;
        const VaultInput input = sealedMovingVideo(dir, 2);
        MovieWindow shown;
        shown.open(input, 2);
        QTRY_VERIFY_WITH_TIMEOUT(shown.movie->ended(), 20000);
        QCOMPARE(shown.ends, QList<bool>{true});
        QCOMPARE(shown.movie->position(), 2.0);

        for (int replay = 1; replay <= 2; ++replay) {
            shown.movie->seek(0);
            QVERIFY(!shown.movie->ended());
            QCOMPARE(shown.movie->position(), 0.0);
            shown.movie->setPaused(false);
            QTRY_VERIFY_WITH_TIMEOUT(shown.movie->isPlaying(), 5000);
            QTRY_VERIFY_WITH_TIMEOUT(shown.movie->position() > 0.3, 5000);
            shown.movie->setPaused(true);
            QTRY_VERIFY_WITH_TIMEOUT(!shown.movie->isPlaying(), 5000);
            // A seek while paused moves the picture and stays paused.
            shown.movie->seek(1.2);
            QCOMPARE(shown.movie->position(), 1.2);
            // Had playback gone on, these 300 ms would bring the position to about 1.5. The
            // allowed 0.05 is just over one frame, 0.04 s at 25 frames a second.
            QTest::qWait(300);
            QVERIFY(!shown.movie->isPlaying());
            QVERIFY(qAbs(shown.movie->position() - 1.2) < 0.05);
            shown.movie->setPaused(false);
            QTRY_VERIFY_WITH_TIMEOUT(shown.movie->position() > 1.3, 5000);
            QTRY_VERIFY_WITH_TIMEOUT(shown.movie->ended(), 20000);
            // The first viewing counts too: two ends after the first replay, three after the
            // second, all true.
            QCOMPARE(shown.ends, QList<bool>(replay + 1, true));
            QCOMPARE(shown.movie->position(), 2.0);
            QVERIFY(!shown.movie->isPlaying());
        }
    }

    // libmpv wakes a movie from its own threads; a movie dropped at any moment (its owner
    // closing it first, or its destructor alone) is never woken or drawn again, and the next
    // movie plays on.
    void aDroppedMovieIsNeverWokenAgain_data()
    {
        QTest::addColumn<QString>("moment");
        QTest::addColumn<bool>("closedFirst");
        QTest::newRow("before the file loads") << QStringLiteral("opened") << false;
        QTest::newRow("while playing") << QStringLiteral("playing") << false;
        QTest::newRow("while playing, closed first") << QStringLiteral("playing") << true;
        QTest::newRow("right after a seek while paused") << QStringLiteral("paused seek") << false;
        QTest::newRow("at the end") << QStringLiteral("ended") << false;
    }
    void aDroppedMovieIsNeverWokenAgain()
    {
        QFETCH(QString, moment);
        QFETCH(bool, closedFirst);
        QTemporaryDir dir;
        const VaultInput input = sealedMovingVideo(dir, 2);
        MovieWindow shown;
        shown.open(input, 2);
        if (moment != QLatin1String("opened")) {
            QTRY_VERIFY_WITH_TIMEOUT(shown.movie->position() > 0.2, 20000);
        }
        if (moment == QLatin1String("paused seek")) {
            shown.movie->setPaused(true);
            // Nothing is awaited after this seek, so the movie is dropped while its work may still
            // be under way.
            shown.movie->seek(1.5);
        } else if (moment == QLatin1String("ended")) {
            QTRY_VERIFY_WITH_TIMEOUT(shown.movie->ended(), 20000);
        }
        const qsizetype ends = shown.ends.size();
        // The canvas was given a bare pointer to the movie, so it must let go before the movie is
        // destroyed.
        shown.canvas->setMovie(nullptr);
        if (closedFirst)
            shown.movie->close();
        shown.movie.reset();
        // Runs the event loop so that a wake-up still queued would be delivered now. `shown` is
        // still alive, so an end reported late would change the count.
        QTest::qWait(300);
        QCOMPARE(shown.ends.size(), ends);

        shown.open(input, 2);
        QTRY_VERIFY_WITH_TIMEOUT(shown.movie->ended(), 20000);
        // Exactly one more end, from the new movie: the "at the end" row goes from 1 to 2.
        QCOMPARE(shown.ends.size(), ends + 1);
    }

    void startsAtTheGivenPosition()
    {
        QTemporaryDir dir;
        const VaultInput input = sealedMovingVideo(dir, 4);
        MovieWindow shown;
        shown.open(input, 4, 2.5);
        // The start position is reported at once, before the file has loaded.
        QCOMPARE(shown.movie->position(), 2.5);
        QTRY_VERIFY_WITH_TIMEOUT(shown.movie->loaded(), 20000);
        QTRY_VERIFY_WITH_TIMEOUT(shown.movie->position() > 2.6, 20000);
    }

    // Files that cannot be played end with `onEnd(false)`, or play what they hold; none crashes.
    void unreadableFilesEndTheMovie_data()
    {
        QTest::addColumn<QString>("damage");
        QTest::newRow("damaged first chunk") << QStringLiteral("first chunk");
        QTest::newRow("missing vault file") << QStringLiteral("missing");
        QTest::newRow("playlist") << QStringLiteral("playlist");
    }
    void unreadableFilesEndTheMovie()
    {
        QFETCH(QString, damage);
        QTemporaryDir dir;
        VaultInput input;
        // Only the playlist's text is sealed; the segments it names stay as plain files beside it.
        // The sealed file itself is undamaged, yet the movie must end with false instead of
        // following those names.
        if (damage == QLatin1String("playlist")) {
            const QString video = dir.filePath(QStringLiteral("part.mp4"));
            QVERIFY(makeMovingVideo(video, QStringLiteral("320x240"), 2));
            const QString playlist = dir.filePath(QStringLiteral("index.m3u8"));
            QVERIFY(runFfmpeg({QStringLiteral("-i"), video, QStringLiteral("-c"), QStringLiteral("copy"), QStringLiteral("-f"),
                               QStringLiteral("hls")},
                              playlist));
            input = sealVideo(playlist, dir.path(), Crypto::randomBytes(32));
        } else {
            input = sealedMovingVideo(dir, 2);
            const QString vault = QDir(input.folder).filePath(input.media.fileName());
            if (damage == QLatin1String("missing"))
                QVERIFY(QFile::remove(vault));
            else
                QVERIFY(flipByte(vault, 100));
        }
        MovieWindow shown;
        shown.open(input, 2);
        QTRY_COMPARE_WITH_TIMEOUT(shown.ends, QList<bool>{false}, 20000);
        // A failure is reported through onEnd(false) alone and does not count as having ended.
        QVERIFY(!shown.movie->ended());
    }

    void aDamagedChunkMidwayStopsWithoutACrash()
    {
        QTemporaryDir dir;
        const VaultInput input = sealedMovingVideo(dir, 4);
        const QString vault = QDir(input.folder).filePath(input.media.fileName());
        const qint64 box = VaultMedia::vaultChunkLength + VaultMedia::vaultBoxOverhead;
        // Rounds up so that a shorter last box counts: with boxes of 100 bytes, a file of 450
        // gives (450 + 99) / 100 = 5.
        const qint64 boxes = (QFileInfo(vault).size() + box - 1) / box;
        QVERIFY(boxes > 4);
        // The division comes first, so the offset lies 100 bytes into a whole box: 5 boxes give 5
        // / 2 = 2, the third box. More than four boxes thus leave at least two intact ones ahead
        // of the damage.
        QVERIFY(flipByte(vault, boxes / 2 * box + 100));
        MovieWindow shown;
        shown.open(input, 4);
        // Either outcome is accepted, a reported failure or a normal end; what matters is that the
        // movie stops and is still open afterwards.
        QTRY_VERIFY_WITH_TIMEOUT(!shown.ends.isEmpty() || shown.movie->ended(), 30000);
        QTest::qWait(200);
        QVERIFY(shown.movie->isOpen());
    }

    void truncatedAndAudioOnlyFilesPlayWhatTheyHold_data()
    {
        QTest::addColumn<bool>("audioOnly");
        QTest::newRow("truncated") << false;
        QTest::newRow("audio only") << true;
    }
    void truncatedAndAudioOnlyFilesPlayWhatTheyHold()
    {
        QFETCH(bool, audioOnly);
        QTemporaryDir dir;
        // ffmpeg picks the container by the file extension. Matroska can be read from its start
        // when cut, while an MP4 written by default has its index at the end and would lose it.
        const QString path = dir.filePath(audioOnly ? QStringLiteral("audio.m4a") : QStringLiteral("cut.mkv"));
        if (audioOnly) {
            QVERIFY(runFfmpeg({QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"), QStringLiteral("sine=frequency=440"),
                               QStringLiteral("-t"), QStringLiteral("2"), QStringLiteral("-c:a"), QStringLiteral("aac")},
                              path));
        } else {
            QVERIFY(makeMovingVideo(path, QStringLiteral("640x360"), 4));
            QVERIFY(truncateFile(path, QFileInfo(path).size() / 2));
        }
        // The cut was made before sealing, so the vault file is whole and only the video inside it
        // is short.
        const VaultInput input = sealVideo(path, dir.path(), Crypto::randomBytes(32));
        MovieWindow shown;
        shown.open(input, 4);
        QTRY_VERIFY_WITH_TIMEOUT(!shown.ends.isEmpty() || shown.movie->ended(), 30000);
        QTest::qWait(200);
        // One end must be reported, true or false, even though the sound lasts 2 seconds and the
        // movie was opened with a length of 4.
        QVERIFY(shown.ends.size() == 1);
        QVERIFY(shown.movie->isOpen());
    }
};

// The Q_OBJECT class lives in a source file, so its moc output is included below, after the class
// is complete.
KIVORA_REGISTER_TEST(LibraryMovieTest)
#include "LibraryMovieTest.moc"
