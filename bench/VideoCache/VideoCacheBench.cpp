// The video cache's speed, each figure beside its anchor measured in the same run:
// - a cache download of a 256 MiB file beside curl fetching it from the same HTTPS server on
//   127.0.0.1 (Python's http.server wrapped in TLS, with a certificate made for the run);
// - screening a minute of 720p video (one frame a second through the classifier the program
//   carries) beside `ffmpeg` extracting the same frames, scaled the same way, plus the
//   classifier's own time on those frames.
#include "Kivora/LibraryMedia/FrameScreening.h"
#include "Kivora/LibraryMedia/ScreeningModel.h"
#include "Kivora/LibraryMedia/VideoFrameSampler.h"

#include "KivoraCore/VideoCache/CacheDownload.h"
#include "KivoraPlatform/Crypto/Crypto.h"

#include "bench/MedianSeconds.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

using namespace kivora;

namespace {

// A whole number of MiB (268,435,456 bytes), because writeRandomFile() writes 1 MiB blocks; any
// other size would make the file longer than the size benchDownload() divides by the time.
constexpr qint64 downloadSize = 256LL << 20;
constexpr int downloadRounds = 3;
constexpr int videoSeconds = 60;

using kivora::bench::medianSeconds;

// The ratio is value over anchor, so its good direction depends on the unit: for rates higher is
// better (400 beside 500 MiB/s prints 0.80), for times lower is better (2.6 beside 2.0 s prints
// 1.30).
void printBeside(const char *what, double value, const char *unit, double anchor, const char *goal)
{
    std::printf("%-46s %9.2f %s  anchor %9.2f %s  ratio %.2f  (goal %s)\n", what, value, unit, anchor, unit,
                value / anchor, goal);
}

// Blocks until the program ends. QProcess::execute gives a negative number when the program cannot
// start or crashes, so a missing tool reads as false just like a nonzero exit code.
bool run(const QString &program, const QStringList &arguments)
{
    return QProcess::execute(program, arguments) == 0;
}

/// Python's http.server over TLS on 127.0.0.1, serving a folder, for the run.
class LoopbackHttpsSite {
public:
    // Returns true only once a file has come back over TLS. address(), curl() and tls() read the
    // port and certificate path set here, so they are of use only after it.
    bool start(const QString &folder)
    {
        m_certificate = QDir(folder).filePath(QStringLiteral("site.crt"));
        const QString key = QDir(folder).filePath(QStringLiteral("site.key"));
        // -nodes leaves the key without a passphrase, so the server can load it unattended. The
        // subjectAltName is there because clients match an IP address against it.
        if (!run(QStringLiteral("openssl"),
                 {QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"), QStringLiteral("ec"),
                  QStringLiteral("-pkeyopt"), QStringLiteral("ec_paramgen_curve:prime256v1"), QStringLiteral("-nodes"),
                  QStringLiteral("-days"), QStringLiteral("1"), QStringLiteral("-subj"), QStringLiteral("/CN=127.0.0.1"),
                  QStringLiteral("-addext"), QStringLiteral("subjectAltName=IP:127.0.0.1"), QStringLiteral("-keyout"), key,
                  QStringLiteral("-out"), m_certificate}))
            return false;
        // Listening without a port number lets the system pick a free one. The probe is closed
        // before Python starts, since Python has to bind that same port.
        QTcpServer probe;
        probe.listen(QHostAddress::LocalHost);
        m_port = probe.serverPort();
        probe.close();
        const QString script = QStringLiteral(
            "import http.server, ssl, sys\n"
            "server = http.server.ThreadingHTTPServer(('127.0.0.1', int(sys.argv[1])), http.server.SimpleHTTPRequestHandler)\n"
            "context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)\n"
            "context.load_cert_chain(sys.argv[2], sys.argv[3])\n"
            "server.socket = context.wrap_socket(server.socket, server_side=True)\n"
            "server.serve_forever()\n");
        // SimpleHTTPRequestHandler serves the process's current directory, so this line decides
        // what the site offers and has to come before the start.
        m_server.setWorkingDirectory(folder);
        // Its line per request would bury the figures.
        m_server.setStandardErrorFile(QProcess::nullDevice());
        m_server.start(QStringLiteral("/usr/bin/python3"),
                       {QStringLiteral("-c"), script, QString::number(m_port), m_certificate, key});
        // QProcess::start() does not wait for Python to listen, so the site is polled for its own
        // certificate, a small file already in the served folder. The pauses add up to 5 s at most
        // (100 x 50 ms), besides curl's own time.
        for (int attempt = 0; attempt < 100; ++attempt) {
            if (curl(QStringLiteral("site.crt")))
                return true;
            QThread::msleep(50);
        }
        return false;
    }

    // serve_forever() does not end by itself, hence the kill; the wait lets the process finish
    // before its QProcess is destroyed.
    ~LoopbackHttpsSite()
    {
        m_server.kill();
        m_server.waitForFinished();
    }

    QUrl address(const QString &name) const
    {
        return QUrl(QStringLiteral("https://127.0.0.1:%1/%2").arg(m_port).arg(name));
    }

    // -f turns an HTTP error such as 404 into a nonzero exit, and --cacert makes curl accept the
    // run's certificate. The body goes to /dev/null, so the anchor holds curl's start, the
    // handshake and the transfer, but no file writing.
    bool curl(const QString &name) const
    {
        return run(QStringLiteral("curl"), {QStringLiteral("-sf"), QStringLiteral("--cacert"), m_certificate,
                                            QStringLiteral("-o"), QStringLiteral("/dev/null"), address(name).toString()});
    }

    // Replaces the default authorities with the run's one certificate; it is self-signed, so no
    // authority on the usual list would vouch for it.
    QSslConfiguration tls() const
    {
        QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
        configuration.setCaCertificates(QSslCertificate::fromPath(m_certificate));
        return configuration;
    }

private:
    QString m_certificate;
    quint16 m_port = 0;
    QProcess m_server;
};

// Writes whole 1 MiB blocks, so a size in between is rounded up (1.5 MiB gives 2 MiB) and 0 leaves
// an empty file. A short write gives false and leaves the part already written.
bool writeRandomFile(const QString &path, qint64 size)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    for (qint64 written = 0; written < size; written += 1 << 20) {
        if (file.write(Crypto::randomBytes(1 << 20)) != 1 << 20)
            return false;
    }
    return true;
}

void benchDownload(const QString &folder)
{
    const QString served = QDir(folder).filePath(QStringLiteral("site"));
    QDir().mkpath(served);
    LoopbackHttpsSite site;
    if (!writeRandomFile(QDir(served).filePath(QStringLiteral("video.mp4")), downloadSize) || !site.start(served)) {
        std::printf("download: the loopback HTTPS site did not start\n");
        return;
    }
    const QString destination = QDir(folder).filePath(QStringLiteral("download"));
    // Stays true once a round has failed, so an early failure is still reported after later rounds
    // succeed; the figures are printed all the same.
    bool failed = false;
    const double cache = medianSeconds(
        [&] {
            CacheDownloadLimits limits;
            limits.tls = site.tls();
            CacheDownload download(site.address(QStringLiteral("video.mp4")), destination, limits);
            // The download reports its end by a signal; a loop of its own for each round turns
            // that into a blocking call that medianSeconds() can time.
            QEventLoop loop;
            QObject::connect(&download, &CacheDownload::finished, &loop, &QEventLoop::quit);
            download.start();
            loop.exec();
            failed = failed || download.failure() != nullptr;
            // Each round starts without the file of the one before. The removal is part of the
            // timed work.
            QFile::remove(destination);
        },
        downloadRounds);
    const double curl = medianSeconds([&] { site.curl(QStringLiteral("video.mp4")); }, downloadRounds);
    if (failed)
        std::printf("download: a cache download failed\n");
    // Seconds become a rate here: a median of 0.5 s gives 256 / 0.5 = 512 MiB/s.
    const double mib = double(downloadSize) / (1 << 20);
    printBeside("cache download, 256 MiB over HTTPS (MiB/s)", mib / cache, "MiB/s", mib / curl,
                ">= 0.8 x curl from the same server");
}

/// ffmpeg's extraction of the frames the screening takes: one a second, into 672 × 672.
bool extractFrames(const QString &video, const QString &frames)
{
    // The scale keeps the aspect ratio, so a 1280 x 720 frame becomes 672 x 378, not a square. -y
    // lets each timed round overwrite the pictures of the last one without asking.
    return run(QStringLiteral("ffmpeg"),
               {QStringLiteral("-nostdin"), QStringLiteral("-loglevel"), QStringLiteral("error"), QStringLiteral("-i"), video,
                QStringLiteral("-vf"), QStringLiteral("fps=1:round=down,scale=672:672:force_original_aspect_ratio=decrease"),
                QStringLiteral("-f"), QStringLiteral("image2"), QStringLiteral("-y"), frames});
}

void benchScreening(const QString &folder)
{
    const QString video = QDir(folder).filePath(QStringLiteral("minute.mp4"));
    // A generated test pattern, 60 s at 30 frames a second, so 1,800 frames are encoded of which
    // the extraction keeps about one in 30.
    if (!run(QStringLiteral("ffmpeg"),
             {QStringLiteral("-nostdin"), QStringLiteral("-loglevel"), QStringLiteral("error"), QStringLiteral("-f"),
              QStringLiteral("lavfi"), QStringLiteral("-i"), QStringLiteral("testsrc2=size=1280x720:rate=30"),
              QStringLiteral("-t"), QString::number(videoSeconds), QStringLiteral("-c:v"), QStringLiteral("libx264"),
              QStringLiteral("-preset"), QStringLiteral("veryfast"), QStringLiteral("-pix_fmt"), QStringLiteral("yuv420p"),
              QStringLiteral("-y"), video})) {
        std::printf("screening: ffmpeg could not make the video\n");
        return;
    }
    const QByteArray model = ScreeningModel::shipped();
    // Screened as the cache screens it: from the sealed copy.
    const QByteArray key = Crypto::randomBytes(32);
    // The copy is stored once, outside the timed work, so the figure holds the screening alone.
    const VaultInput copy{VaultMedia::store(video, folder, key), folder, key};
    const double screening = medianSeconds(
        [&] { FrameScreening::screenFile(copy, QUuid::createUuid(), model); }, 3);

    const QString frames = QDir(folder).filePath(QStringLiteral("frames"));
    QDir().mkpath(frames);
    // Zero-padded numbers make the name order below the time order. BMP keeps the cost of encoding
    // pictures out of the anchor as far as possible, as it is uncompressed.
    const QString pattern = QDir(frames).filePath(QStringLiteral("%03d.bmp"));
    const double extraction = medianSeconds([&] { extractFrames(video, pattern); }, 3);
    // The pictures are loaded and the classifier is built before the clock starts, so the
    // inference time is that of the score() calls alone.
    std::vector<QImage> pictures;
    for (const QString &name : QDir(frames).entryList(QDir::Files, QDir::Name))
        pictures.push_back(QImage(QDir(frames).filePath(name)));
    ScreeningModel classifier(model);
    const double inference = medianSeconds(
        [&] {
            for (const QImage &picture : pictures)
                classifier.score(picture);
        },
        3);
    std::printf("screening: %zu frames from a %d s 1280 x 720 video; ffmpeg %.2f s + inference %.2f s\n",
                pictures.size(), videoSeconds, extraction, inference);
    printBeside("screening a minute of 720p video (s)", screening, "s", extraction + inference,
                "<= 1.3 x ffmpeg's extraction + raw inference");
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    // Other load on the machine sways the figures, so it is printed with them; where /proc/loadavg
    // cannot be opened a "?" stands in.
    QFile loadFile(QStringLiteral("/proc/loadavg"));
    const QByteArray load = loadFile.open(QIODevice::ReadOnly) ? loadFile.readLine().trimmed() : QByteArray("?");
    std::printf("video cache: %d hardware threads, load average %s\n", QThread::idealThreadCount(), load.constData());
    // A part's name ("download", "screening") runs that part alone; none runs both.
    const QStringList parts = app.arguments().mid(1);
    if (parts.isEmpty() || parts.contains(QStringLiteral("download")))
        benchDownload(dir.path());
    if (parts.isEmpty() || parts.contains(QStringLiteral("screening")))
        benchScreening(dir.path());
    return 0;
}
