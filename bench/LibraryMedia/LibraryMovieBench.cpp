// The vault movie player's speed, each figure beside libmpv or ffmpeg on the plain file in the
// same run: time to the first frame drawn and to the frame of a seek, CPU per second of 720p
// playback drawn by the software render API at 640 × 360 (the player driven by libmpv's
// wake-ups beside the same player polled every 16 ms, and beside the plain file), a vault video's cover grab
// beside `ffmpeg -ss 5 -frames:v 1` writing a JPEG of the plain file. Then, each in a fresh
// process of its own, the press of play as the child's videos page sees it (the page opens
// the media module ahead when the child points at a video's card, here 300 ms before the
// press, and not at all for a press with nothing ahead, where this benchmark, which links
// libmpv and FFmpeg for its anchor, loads only the rest of the module) to the first frame,
// and the memory that five seconds of playing add to the process, beside libmpv playing the
// plain file in a fresh process the same way.
#include "Kivora/LibraryMedia/LibraryMovie.h"
#include "Kivora/MediaModule/MediaModuleLoader.h"
#include "Kivora/LibraryMedia/VaultVideoPreview.h"
#include "Kivora/MediaModule/media-bridge/render_bridge.h"

#include "KivoraPlatform/Crypto/Crypto.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QEventLoop>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <sys/resource.h>
#include <vector>

using namespace kivora;

namespace {

constexpr int movieRounds = 5;
const QSize drawSize(640, 360);

/// A player of the plain file with the vault player's options, drawing the same way: libmpv
/// polled every 16 ms, a frame drawn by the software render API when libmpv has one.
class PlainMovie : public QObject {
    Q_OBJECT

public:
    explicit PlainMovie(const QString &path)
    {
        m_handle = mpv_create();
        for (const char *const *option = options; *option; option += 2)
            mpv_set_option_string(m_handle, option[0], option[1]);
        mpv_initialize(m_handle);
        m_renderer = bridge_create_software_render_context(m_handle);
        m_stride = size_t(drawSize.width()) * 4;
        m_pixels.resize(qsizetype(m_stride) * drawSize.height());
        const QByteArray file = QFile::encodeName(path);
        const char *load[] = {"loadfile", file.constData(), "replace", nullptr};
        mpv_command_async(m_handle, 1, load);
        m_frames.setTimerType(Qt::PreciseTimer);
        m_frames.setInterval(16);
        connect(&m_frames, &QTimer::timeout, this, &PlainMovie::poll);
        m_frames.start();
    }
    ~PlainMovie() override
    {
        m_frames.stop();
        mpv_render_context_free(m_renderer);
        mpv_terminate_destroy(m_handle);
    }
    void seek(double seconds) { mpv_set_property(m_handle, "time-pos", MPV_FORMAT_DOUBLE, &seconds); }
    const QImage &frame() const { return m_frame; }

signals:
    void frameChanged();

private:
    void poll()
    {
        while (mpv_wait_event(m_handle, 0)->event_id != MPV_EVENT_NONE) {
        }
        if (mpv_render_context_update(m_renderer) & MPV_RENDER_UPDATE_FRAME) {
            bridge_render_software(m_renderer, drawSize.width(), drawSize.height(), m_stride, m_pixels.data());
            m_frame = QImage(reinterpret_cast<const uchar *>(m_pixels.constData()), drawSize.width(), drawSize.height(),
                             qsizetype(m_stride), QImage::Format_RGBX8888);
            emit frameChanged();
        }
    }

    static constexpr const char *options[] = {
        "vo", "libmpv", "terminal", "no", "config", "no", "load-scripts", "no", "input-default-bindings", "no",
        "input-vo-keyboard", "no", "osc", "no", "ytdl", "no", "sub-auto", "no", "audio-file-auto", "no",
        "autoload-files", "no", "access-references", "no", "keep-open", "yes", "cache-on-disk", "no",
        "resume-playback", "no", "save-position-on-quit", "no", "demuxer", "lavf", nullptr};
    mpv_handle *m_handle = nullptr;
    mpv_render_context *m_renderer = nullptr;
    size_t m_stride = 0;
    QByteArray m_pixels;
    QImage m_frame;
    QTimer m_frames;
};

/// The vault player as a 16 ms poll drove it before libmpv's wake-ups did: the same player with
/// its wake-ups stopped, its pass run every 16 ms while it plays.
class PolledLibraryMovie : public LibraryMovie {
public:
    PolledLibraryMovie(const VaultInput &input, double duration)
        : LibraryMovie(input, duration, 0)
    {
        stopWakeUps();
        m_frames.setTimerType(Qt::PreciseTimer);
        m_frames.setInterval(16);
        QObject::connect(&m_frames, &QTimer::timeout, this, [this] {
            if (isPolling())
                takeWaiting();
        });
        m_frames.start();
    }

private:
    QTimer m_frames;
};

/// The polled vault player drawing at the same size as PlainMovie.
struct PolledVaultMovie {
    PolledLibraryMovie movie;
    PolledVaultMovie(const VaultInput &input, double duration)
        : movie(input, duration)
    {
        movie.view().setPixelSize(drawSize);
    }
    QObject *frames() { return &movie.view(); }
    const QImage &frame() { return movie.view().frame(); }
    void seek(double seconds) { movie.seek(seconds); }
};

/// The vault player drawing at the same size as PlainMovie.
struct VaultMovie {
    LibraryMovie movie;
    VaultMovie(const VaultInput &input, double duration)
        : movie(input, duration, 0)
    {
        movie.view().setPixelSize(drawSize);
    }
    QObject *frames() { return &movie.view(); }
    const QImage &frame() { return movie.view().frame(); }
    void seek(double seconds) { movie.seek(seconds); }
};

double medianOf(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

/// The mean brightness (0–255) of a sample of the frame's pixels.
double brightness(const QImage &frame)
{
    if (frame.isNull())
        return -1;
    double sum = 0;
    int count = 0;
    for (int y = 0; y < frame.height(); y += 16) {
        for (int x = 0; x < frame.width(); x += 16) {
            sum += qGray(frame.pixel(x, y));
            ++count;
        }
    }
    return sum / count;
}

/// Runs the event loop until a frame of `frames` satisfies `done` or 20 s pass; seconds taken.
template <typename Movie>
double secondsUntilFrame(Movie &movie, const std::function<bool(const QImage &)> &done)
{
    QElapsedTimer timer;
    timer.start();
    QEventLoop loop;
    QObject::connect(movie.frames(), SIGNAL(frameChanged()), &loop, SLOT(quit()));
    while (timer.elapsed() < 20000) {
        QTimer::singleShot(200, &loop, &QEventLoop::quit);
        loop.exec();
        if (done(movie.frame()))
            break;
    }
    return double(timer.nsecsElapsed()) / 1e9;
}

struct PlainDriver {
    PlainMovie movie;
    explicit PlainDriver(const QString &path) : movie(path) {}
    QObject *frames() { return &movie; }
    const QImage &frame() { return movie.frame(); }
    void seek(double seconds) { movie.seek(seconds); }
};

/// Median seconds to the first frame, and to the frame of a seek from 1 s to 15 s of the
/// brightening video (its brightness rises with time).
template <typename Make>
std::pair<double, double> firstFrameAndSeek(const Make &make)
{
    std::vector<double> first;
    std::vector<double> seeks;
    for (int round = 0; round < movieRounds; ++round) {
        QElapsedTimer made;
        made.start();
        auto movie = make();
        secondsUntilFrame(*movie, [](const QImage &frame) { return !frame.isNull(); });
        first.push_back(double(made.nsecsElapsed()) / 1e9);
        secondsUntilFrame(*movie, [](const QImage &frame) { return brightness(frame) > 10; });
        movie->seek(15);
        seeks.push_back(secondsUntilFrame(*movie, [](const QImage &frame) { return brightness(frame) > 170; }));
    }
    return {medianOf(first), medianOf(seeks)};
}

double cpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) + double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

/// CPU seconds per second of playback over `seconds` of the movie that `make` starts.
template <typename Make>
double cpuPerSecond(const Make &make, int seconds)
{
    std::vector<double> rounds;
    for (int round = 0; round < 3; ++round) {
        auto movie = make();
        secondsUntilFrame(*movie, [](const QImage &frame) { return !frame.isNull(); });
        const double before = cpuSeconds();
        QElapsedTimer wall;
        wall.start();
        QEventLoop loop;
        QTimer::singleShot(seconds * 1000, &loop, &QEventLoop::quit);
        loop.exec();
        rounds.push_back((cpuSeconds() - before) / (double(wall.nsecsElapsed()) / 1e9));
    }
    return medianOf(rounds);
}

bool ffmpeg(const QStringList &arguments)
{
    QStringList all{QStringLiteral("-nostdin"), QStringLiteral("-loglevel"), QStringLiteral("error")};
    all << arguments;
    return QProcess::execute(QStringLiteral("ffmpeg"), all) == 0;
}

void printBeside(const char *what, double value, const char *unit, double anchor, const char *goal)
{
    std::printf("%-46s %9.1f %s  anchor %9.1f %s  ratio %.2f  (goal %s)\n", what, value, unit, anchor, unit,
                value / anchor, goal);
    std::fflush(stdout);
}

/// The process's resident memory in KiB.
qint64 residentKiB()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong();
    }
    return 0;
}

void runEventLoop(int milliseconds)
{
    QEventLoop loop;
    QTimer::singleShot(milliseconds, &loop, &QEventLoop::quit);
    loop.exec();
}

/// The time the pointer rests on a video's card before the press, the media module opening
/// meanwhile.
constexpr int pointedMilliseconds = 300;

/// One round of a fresh process: resident memory before anything of the player, the page's
/// second before play (for the vault, the media module opening ahead for the last
/// `aheadMilliseconds` of it, when not 0), the press of play to the first frame, five seconds
/// of playing, and the memory then. Prints "<first frame ms> <memory added KiB>".
template <typename Make>
int playInFreshProcess(int aheadMilliseconds, const Make &make)
{
    const qint64 before = residentKiB();
    runEventLoop(1000 - aheadMilliseconds);
    if (aheadMilliseconds > 0) {
        MediaModuleLoader::openAhead();
        runEventLoop(aheadMilliseconds);
    }
    QElapsedTimer pressed;
    pressed.start();
    auto movie = make();
    secondsUntilFrame(*movie, [](const QImage &frame) { return !frame.isNull(); });
    const double first = double(pressed.nsecsElapsed()) / 1e6;
    runEventLoop(5000);
    std::printf("%.1f %lld\n", first, static_cast<long long>(residentKiB() - before));
    return 0;
}

/// The child side: `--fresh plain <file>` or `--fresh vault <media json file> <folder> <ahead
/// ms>` with the vault key in hexadecimal on standard input.
int freshProcessRound(const QStringList &arguments)
{
    if (arguments.value(2) == QStringLiteral("plain")) {
        const QString file = arguments.value(3);
        return playInFreshProcess(0, [&] { return std::make_unique<PlainDriver>(file); });
    }
    QFile json(arguments.value(3));
    QFile input;
    if (!json.open(QIODevice::ReadOnly) || !input.open(stdin, QIODevice::ReadOnly))
        return 1;
    const VaultMedia media = VaultMedia::fromJson(QJsonDocument::fromJson(json.readAll()).object());
    const VaultInput vault{media, arguments.value(4), QByteArray::fromHex(input.readLine().trimmed())};
    return playInFreshProcess(std::clamp(arguments.value(5).toInt(), 0, 1000),
                              [&] { return std::make_unique<VaultMovie>(vault, 60); });
}

struct FreshFigures {
    double firstMilliseconds = 0;
    double addedMiB = 0;
};

/// Medians over rounds of this program run again as a fresh process with `arguments`.
FreshFigures freshRounds(const QStringList &arguments, const QByteArray &input)
{
    std::vector<double> firsts;
    std::vector<double> added;
    for (int round = 0; round < movieRounds; ++round) {
        QProcess child;
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        child.start(QCoreApplication::applicationFilePath(), arguments);
        child.write(input);
        child.closeWriteChannel();
        child.waitForFinished(60000);
        const QList<QByteArray> fields = child.readAllStandardOutput().trimmed().split(' ');
        if (child.exitCode() != 0 || fields.size() != 2) {
            std::fprintf(stderr, "a fresh player process failed\n");
            std::exit(1);
        }
        firsts.push_back(fields[0].toDouble());
        added.push_back(fields[1].toDouble() / 1024);
    }
    return {medianOf(firsts), medianOf(added)};
}

} // namespace

int main(int argc, char **argv)
{
    // libmpv plays without sound here: no sound server of its own is started.
    qputenv("PULSE_SERVER", "unix:/nonexistent/kivora-bench-pulse");
    qputenv("QT_QUICK_BACKEND", "software");
    QCoreApplication app(argc, argv);
    if (app.arguments().value(1) == QStringLiteral("--fresh"))
        return freshProcessRound(app.arguments());
    QTemporaryDir dir;
    const QByteArray key = Crypto::randomBytes(32);
    const QString brightening = dir.filePath(QStringLiteral("brightening.mp4"));
    const QString moving = dir.filePath(QStringLiteral("moving.mp4"));
    if (!ffmpeg({QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                 QStringLiteral("color=c=white:s=1280x720:r=25:d=20,fade=t=in:st=0:d=20"), QStringLiteral("-f"),
                 QStringLiteral("lavfi"), QStringLiteral("-i"), QStringLiteral("sine=frequency=440:d=20"),
                 QStringLiteral("-c:v"), QStringLiteral("libx264"), QStringLiteral("-g"), QStringLiteral("25"),
                 QStringLiteral("-pix_fmt"), QStringLiteral("yuv420p"), QStringLiteral("-c:a"), QStringLiteral("aac"),
                 QStringLiteral("-y"), brightening}) ||
        !ffmpeg({QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                 QStringLiteral("testsrc2=size=1280x720:rate=25:d=60"), QStringLiteral("-f"), QStringLiteral("lavfi"),
                 QStringLiteral("-i"), QStringLiteral("sine=frequency=440:d=60"), QStringLiteral("-c:v"),
                 QStringLiteral("libx264"), QStringLiteral("-preset"), QStringLiteral("veryfast"), QStringLiteral("-g"),
                 QStringLiteral("25"), QStringLiteral("-pix_fmt"),
                 QStringLiteral("yuv420p"), QStringLiteral("-c:a"), QStringLiteral("aac"), QStringLiteral("-y"), moving}))
        return 1;
    const QString folder = dir.filePath(QStringLiteral("vault"));
    QDir().mkpath(folder);
    const VaultInput brighteningVault{VaultMedia::store(brightening, folder, key), folder, key};
    const VaultInput movingVault{VaultMedia::store(moving, folder, key), folder, key};
    std::printf("vault movie player: 720p H.264/AAC, drawn at 640 x 360 by the software render API, median of %d runs\n",
                movieRounds);

    const auto [vaultFirst, vaultSeek] = firstFrameAndSeek([&] { return std::make_unique<VaultMovie>(brighteningVault, 20); });
    const auto [plainFirst, plainSeek] = firstFrameAndSeek([&] { return std::make_unique<PlainDriver>(brightening); });
    printBeside("time to the first frame (ms)", vaultFirst * 1e3, "ms", plainFirst * 1e3, "<= 1.5 x libmpv on the plain file");
    printBeside("time to the frame of a seek (ms)", vaultSeek * 1e3, "ms", plainSeek * 1e3, "<= 1.5 x libmpv on the plain file");

    const double vaultCpu = cpuPerSecond([&] { return std::make_unique<VaultMovie>(movingVault, 60); }, 5);
    const double polledCpu = cpuPerSecond([&] { return std::make_unique<PolledVaultMovie>(movingVault, 60); }, 5);
    const double plainCpu = cpuPerSecond([&] { return std::make_unique<PlainDriver>(moving); }, 5);
    printBeside("CPU per second of 720p playback (ms)", vaultCpu * 1e3, "ms", plainCpu * 1e3, "<= 1.3 x the plain file");
    printBeside("CPU per second, wake-ups beside a 16 ms poll (ms)", vaultCpu * 1e3, "ms", polledCpu * 1e3,
                "<= 1.0 x the same player polled");

    std::vector<double> grabs;
    std::vector<double> commands;
    const QString cover = dir.filePath(QStringLiteral("cover.jpg"));
    for (int round = 0; round < movieRounds; ++round) {
        QElapsedTimer timer;
        timer.start();
        vaultVideoPreview(movingVault, false);
        grabs.push_back(double(timer.nsecsElapsed()) / 1e9);
        timer.restart();
        ffmpeg({QStringLiteral("-ss"), QStringLiteral("5"), QStringLiteral("-i"), moving, QStringLiteral("-frames:v"),
                QStringLiteral("1"), QStringLiteral("-y"), cover});
        commands.push_back(double(timer.nsecsElapsed()) / 1e9);
    }
    printBeside("cover grab of a vault video (ms)", medianOf(grabs) * 1e3, "ms", medianOf(commands) * 1e3,
                "<= 1.5 x ffmpeg -ss 5 -frames:v 1");

    const QString mediaJson = dir.filePath(QStringLiteral("moving.json"));
    QFile record(mediaJson);
    if (!record.open(QIODevice::WriteOnly) ||
        record.write(QJsonDocument(movingVault.media.toJson().toObject()).toJson()) < 0)
        return 1;
    record.close();
    const FreshFigures vaultFresh = freshRounds(
        {QStringLiteral("--fresh"), QStringLiteral("vault"), mediaJson, folder, QString::number(pointedMilliseconds)},
        key.toHex() + '\n');
    const FreshFigures unwarnedFresh =
        freshRounds({QStringLiteral("--fresh"), QStringLiteral("vault"), mediaJson, folder, QStringLiteral("0")},
                    key.toHex() + '\n');
    const FreshFigures plainFresh = freshRounds({QStringLiteral("--fresh"), QStringLiteral("plain"), moving}, {});
    printBeside("fresh process: press of play to first frame, card pointed at 300 ms before (ms)",
                vaultFresh.firstMilliseconds, "ms", plainFresh.firstMilliseconds, "<= 1.5 x libmpv on the plain file");
    printBeside("fresh process: press of play to first frame, nothing ahead (ms)", unwarnedFresh.firstMilliseconds,
                "ms", plainFresh.firstMilliseconds,
                "libmpv on the plain file; the module loads at the press, here without libmpv and FFmpeg, which "
                "this benchmark links for its anchor");
    printBeside("fresh process: memory 5 s of playing add (MiB)", vaultFresh.addedMiB, "MiB", plainFresh.addedMiB,
                "<= 1.2 x libmpv on the plain file");
    return 0;
}

#include "LibraryMovieBench.moc"
