// Three figures of the AI assistant, each beside its anchor measured in the same run:
// - a question from send to the stored reply read back, through the live HTTPS session to a
//   loopback stand-in, beside curl posting the same body to the same stand-in (medians);
// - preparing a 12-megapixel photograph beside a plain scaled QImageReader decode;
// - opening a conversation that holds 24 MiB of pictures (its turns read and decoded).
#include "KivoraAI/Pictures/PicturePreparation.h"
#include "KivoraAI/Service/AISession.h"
#include "KivoraAI/Workspace/AIWorkspace.h"
#include "KivoraPlatform/Keychain/Keychain.h"
#include "KivoraPlatform/Keychain/MemoryKeychainBackend.h"
#include "tests/KivoraAI/Support/AIServiceStub.h"

#include <QBuffer>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace kivora;

namespace {

constexpr int askRuns = 40;
constexpr int pictureRuns = 8;

const QUuid benchChild = QUuid::createUuid();

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// Runs `task` to its end in a nested event loop; false when it threw.
template <class T>
QCoro::Task<bool> finishedWithoutError(QCoro::Task<T> task)
{
    try {
        co_await std::move(task);
    } catch (...) {
        co_return false;
    }
    co_return true;
}

bool runToEnd(QCoro::Task<QUuid> task)
{
    return QCoro::waitFor(finishedWithoutError(std::move(task)));
}

double curlMilliseconds(const test::AIServiceStub &stub, const QString &bodyFile)
{
    QProcess curl;
    QElapsedTimer timer;
    timer.start();
    curl.start(QStringLiteral("curl"), {"-s", "-o", "/dev/null", "--cacert", stub.caFile(), "-H",
                                        "Content-Type: application/json", "-H", "Authorization: Bearer sk-bench",
                                        "--data-binary", "@" + bodyFile, stub.address("/v1/chat/completions")});
    QEventLoop loop;
    QObject::connect(&curl, &QProcess::finished, &loop, &QEventLoop::quit);
    loop.exec();
    return timer.nsecsElapsed() / 1e6;
}

void benchAsking(QTemporaryDir &dir)
{
    test::AIServiceStub stub;
    QString error;
    if (!stub.start(&error)) {
        std::printf("ask: stand-in failed: %s\n", qPrintable(error));
        return;
    }
    stub.trustInProcess();
    stub.answer = [](const test::AIStubRequest &) {
        return test::AIStubAnswer{200, test::AIServiceStub::chatReply(QString(400, u'答'), 300, 400), {}, {}};
    };
    Keychain::setSharedBackendForTesting(std::make_shared<MemoryKeychainBackend>());
    AIWorkspace workspace(AILocalStore::openSealed(dir.filePath("ask.sqlite")),
                          AIService(AISession::transport(AISession::makeManager())));
    AIConnection connection = AIConnection::fromPreset(ProviderPreset::custom);
    connection.address = stub.address("/v1");
    connection.model = QStringLiteral("bench");
    workspace.saveConnection(connection, QStringLiteral("sk-bench"), std::nullopt);
    workspace.setUse(true, 1000);
    const QString question = QStringLiteral("一个长方形的长是8厘米，宽是5厘米，它的面积是多少？");

    std::vector<double> asks;
    for (int i = 0; i < askRuns; ++i) {
        QElapsedTimer timer;
        timer.start();
        const bool answered = runToEnd(workspace.send(benchChild, QStringLiteral("乐乐"), 3, std::nullopt, question, {},
                                                      [] { return true; }));
        const AIThread thread = workspace.store().threads(benchChild).first();
        const qsizetype turns = workspace.store().turns(benchChild, thread.id).size();
        asks.push_back(timer.nsecsElapsed() / 1e6);
        if (!answered || turns != 2)
            std::printf("ask: run %d failed\n", i);
    }
    const QString bodyFile = dir.filePath("body.json");
    QFile body(bodyFile);
    body.open(QIODevice::WriteOnly);
    body.write(stub.requests().last().body);
    body.close();
    std::vector<double> curls;
    for (int i = 0; i < askRuns; ++i)
        curls.push_back(curlMilliseconds(stub, bodyFile));
    const double ours = median(asks);
    const double anchor = median(curls);
    std::printf("ask to stored reply: %.1f ms median; curl same body (anchor): %.1f ms; overhead %.1f ms (goal <= 30)\n",
                ours, anchor, ours - anchor);
    Keychain::setSharedBackendForTesting(nullptr);
}

QByteArray photograph()
{
    QImage image(4000, 3000, QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y) {
        auto *line = reinterpret_cast<quint32 *>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x)
            line[x] = qRgb((x * 7 + y) & 0xff, (y * 3) & 0xff, ((x ^ y) * 5) & 0xff);
    }
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    writer.setQuality(92);
    writer.write(image);
    return jpeg;
}

double plainScaledDecode(const QByteArray &jpeg)
{
    QElapsedTimer timer;
    timer.start();
    QBuffer buffer;
    buffer.setData(jpeg);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    reader.setScaledSize(QSize(2048, 1536));
    const QImage image = reader.read();
    if (image.width() != 2048)
        std::printf("anchor decode failed\n");
    return timer.nsecsElapsed() / 1e6;
}

void benchPictures()
{
    const QByteArray jpeg = photograph();
    std::vector<double> prepared;
    std::vector<double> anchors;
    for (int i = 0; i < pictureRuns; ++i) {
        QElapsedTimer timer;
        timer.start();
        preparePicture(jpeg);
        prepared.push_back(timer.nsecsElapsed() / 1e6);
        anchors.push_back(plainScaledDecode(jpeg));
    }
    const double ours = median(prepared);
    const double anchor = median(anchors);
    std::printf("prepare 12 MP photo (%.1f MB): %.1f ms; plain scaled decode (anchor): %.1f ms; ratio %.2f (goal <= 1.5)\n",
                jpeg.size() / 1e6, ours, anchor, ours / anchor);
}

void benchOpening(QTemporaryDir &dir)
{
    AILocalStore store(dir.filePath("pictures.sqlite"));
    const QUuid conversation = QUuid::createUuid();
    QList<ChatTurn> turns;
    for (int i = 0; i < 4; ++i) {
        QByteArray picture(PicturePreparation::maximumBytes, Qt::Uninitialized);
        for (qsizetype b = 0; b < picture.size(); ++b)
            picture[b] = char((b * 131 + i) & 0xff);
        turns.append({QUuid::createUuid(), QStringLiteral("user"), QStringLiteral("看图"), {picture}});
        turns.append({QUuid::createUuid(), QStringLiteral("assistant"), QString(300, u'答'), {}});
    }
    store.appendTurns(conversation, true, turns, benchChild, QStringLiteral("route"), 0);
    std::vector<double> opens;
    for (int i = 0; i < pictureRuns; ++i) {
        QElapsedTimer timer;
        timer.start();
        const QList<ChatTurn> read = store.turns(benchChild, conversation, QStringLiteral("route"));
        opens.push_back(timer.nsecsElapsed() / 1e6);
        if (read.size() != 8)
            std::printf("open failed\n");
    }
    std::printf("open conversation with 24 MiB of pictures: %.1f ms median (goal <= 300)\n", median(opens));
}

} // namespace

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    QTemporaryDir dir;
    std::printf("cores %d, load %s", QThread::idealThreadCount(), [] {
        QFile load(QStringLiteral("/proc/loadavg"));
        load.open(QIODevice::ReadOnly);
        static QByteArray text;
        text = load.readAll();
        return text.constData();
    }());
    benchAsking(dir);
    benchPictures();
    benchOpening(dir);
    return 0;
}
