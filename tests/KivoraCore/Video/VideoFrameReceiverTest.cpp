// Frames taken from a real socket on 127.0.0.1 as their bytes come: split anywhere, with a
// length out of bounds, from a peer that stops halfway, and on a connection closed while a
// frame is half received. The reading end is unbuffered, as the video read client's is, or a
// QTcpSocket, as the read service's is.

#include "KivoraCore/Foundation/KivoraError.h"
#include "KivoraCore/Video/VideoFrameReceiver.h"
#include "KivoraCore/Video/VideoPlaybackLAN.h"
#include "KivoraPlatform/Crypto/Crypto.h"
#include "tests/support/TestRegistry.h"

#include <QCoroTask>
#include <QElapsedTimer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QTimer>
#include <QtEndian>

#include <memory>
#include <optional>

using namespace kivora;

namespace {

const QString receiverUnreachable = QStringLiteral(
    "无法连接已缓存视频的电脑。请确认 Kivora 正在运行、两台设备在同一局域网，并已允许本地网络访问。");
const QString receiverBadLength = QStringLiteral("视频响应长度无效。");
/// The largest box the receivers under test take.
constexpr qint64 receiverLimit = 300;

/// A box of `length` random bytes with its 4-byte length in front.
QByteArray receiverFrame(qint64 length, QByteArray *box = nullptr)
{
    const QByteArray bytes = Crypto::randomBytes(int(length));
    if (box)
        *box = bytes;
    QByteArray frame(4, Qt::Uninitialized);
    qToBigEndian<quint32>(quint32(length), frame.data());
    return frame + bytes;
}

/// Both ends of one connection on 127.0.0.1: `reader`, unbuffered or a QTcpSocket, and the
/// peer that writes to it.
struct LoopbackPair {
    QTcpServer listener;
    std::unique_ptr<QAbstractSocket> reader;
    QTcpSocket *peer = nullptr;

    explicit LoopbackPair(bool unbuffered)
    {
        listener.listen(QHostAddress::LocalHost);
        if (unbuffered)
            reader = std::make_unique<QAbstractSocket>(QAbstractSocket::TcpSocket, nullptr);
        else
            reader = std::make_unique<QTcpSocket>();
        reader->connectToHost(QHostAddress::LocalHost, listener.serverPort());
    }
    bool connected()
    {
        if (!peer && listener.waitForNewConnection(5000))
            peer = listener.nextPendingConnection();
        return peer && (reader->state() == QAbstractSocket::ConnectedState || reader->waitForConnected(5000));
    }
    /// Writes `bytes` and waits until the reader's end has all of them to read.
    bool deliver(const QByteArray &bytes)
    {
        const qint64 before = reader->bytesAvailable();
        peer->write(bytes);
        peer->flush();
        QElapsedTimer waited;
        waited.start();
        while (reader->bytesAvailable() < before + bytes.size() && waited.elapsed() < 5000)
            QTest::qWait(1);
        return reader->bytesAvailable() >= before + bytes.size();
    }
};

/// The box of the next frame through `receiver`, or the failure's text.
struct ReceivedFrame {
    std::optional<QByteArray> box;
    QString failure;
    qint64 milliseconds = 0;
};

ReceivedFrame receiveOver(QAbstractSocket &socket, VideoFrameReceiver &receiver, QDeadlineTimer deadline)
{
    ReceivedFrame received;
    QElapsedTimer waited;
    waited.start();
    QCoro::waitFor([&]() -> QCoro::Task<void> {
        try {
            QCoro::Task<std::optional<QByteArray>> receiving =
                VideoPlaybackLAN::receiveFrameUnless(QPointer<QAbstractSocket>(&socket), receiver, deadline);
            received.box = co_await receiving;
        } catch (const std::exception &error) {
            received.failure = QString::fromUtf8(error.what());
        }
    }());
    received.milliseconds = waited.elapsed();
    return received;
}

class VideoFrameReceiverTest : public QObject {
    Q_OBJECT

private slots:
    void readers_data()
    {
        QTest::addColumn<bool>("unbuffered");
        QTest::newRow("unbuffered socket") << true;
        QTest::newRow("QTcpSocket") << false;
    }

    void twoFramesSplitAtEveryByte_data() { readers_data(); }
    void twoFramesSplitAtEveryByte()
    {
        QFETCH(bool, unbuffered);
        QByteArray first;
        QByteArray second;
        const QByteArray stream = receiverFrame(40, &first) + receiverFrame(VideoPlaybackLAN::smallestFrame, &second);
        for (qsizetype split = 1; split < stream.size(); ++split) {
            LoopbackPair pair(unbuffered);
            QVERIFY(pair.connected());
            VideoFrameReceiver receiver(receiverLimit);
            QList<QByteArray> boxes;
            const auto takeAll = [&] {
                while (std::optional<QByteArray> box = receiver.receive(*pair.reader))
                    boxes.append(*box);
            };
            QVERIFY(pair.deliver(stream.left(split)));
            takeAll();
            // A frame goes on only once it is whole, and what came of the next one is kept.
            QCOMPARE(boxes.size(), qsizetype(split >= 4 + first.size() ? 1 : 0));
            QVERIFY(pair.deliver(stream.mid(split)));
            takeAll();
            QCOMPARE(boxes, (QList<QByteArray>{first, second}));
        }
    }

    void framesComingByteByByteWakeTheReader_data() { readers_data(); }
    void framesComingByteByByteWakeTheReader()
    {
        QFETCH(bool, unbuffered);
        LoopbackPair pair(unbuffered);
        QVERIFY(pair.connected());
        QByteArray first;
        QByteArray second;
        const QByteArray stream = receiverFrame(receiverLimit, &first) + receiverFrame(100, &second);
        // One byte every millisecond, while the reader waits for news of the socket.
        qsizetype written = 0;
        QTimer trickle;
        connect(&trickle, &QTimer::timeout, this, [&] {
            if (written < stream.size())
                pair.peer->write(stream.mid(written++, 1));
        });
        trickle.start(std::chrono::milliseconds(1));
        VideoFrameReceiver receiver(receiverLimit);
        const QDeadlineTimer deadline(std::chrono::seconds(10));
        const ReceivedFrame one = receiveOver(*pair.reader, receiver, deadline);
        const ReceivedFrame two = receiveOver(*pair.reader, receiver, deadline);
        QCOMPARE(one.failure, QString());
        QCOMPARE(two.failure, QString());
        QCOMPARE(one.box, std::optional(first));
        QCOMPARE(two.box, std::optional(second));
    }

    void lengthBounds_data()
    {
        QTest::addColumn<bool>("unbuffered");
        QTest::addColumn<qint64>("length");
        QTest::addColumn<bool>("taken");
        for (const bool unbuffered : {true, false}) {
            const char *reader = unbuffered ? "unbuffered" : "QTcpSocket";
            QTest::addRow("%s: 0", reader) << unbuffered << qint64(0) << false;
            QTest::addRow("%s: one below the smallest box", reader) << unbuffered << qint64(27) << false;
            QTest::addRow("%s: the smallest box", reader) << unbuffered << qint64(28) << true;
            QTest::addRow("%s: the limit", reader) << unbuffered << receiverLimit << true;
            QTest::addRow("%s: one above the limit", reader) << unbuffered << receiverLimit + 1 << false;
            QTest::addRow("%s: the largest length", reader) << unbuffered << qint64(0xffffffff) << false;
        }
    }

    void lengthBounds()
    {
        QFETCH(bool, unbuffered);
        QFETCH(qint64, length);
        QFETCH(bool, taken);
        LoopbackPair pair(unbuffered);
        QVERIFY(pair.connected());
        VideoFrameReceiver receiver(receiverLimit);
        QByteArray prefix(4, Qt::Uninitialized);
        qToBigEndian<quint32>(quint32(length), prefix.data());
        // Only the length is sent: a bad one fails before any of the body, so not with the
        // time-out that ends the wait for it.
        QVERIFY(pair.deliver(prefix));
        const ReceivedFrame early = receiveOver(*pair.reader, receiver, QDeadlineTimer(std::chrono::seconds(1)));
        if (!taken) {
            QCOMPARE(early.failure, receiverBadLength);
            return;
        }
        // A good one waits for the body (here until the short deadline, which aborts).
        QVERIFY(!early.box);
        QVERIFY(!early.failure.isEmpty() && early.failure != receiverBadLength);
        QVERIFY(pair.reader->state() != QAbstractSocket::ConnectedState);
        LoopbackPair second(unbuffered);
        QVERIFY(second.connected());
        QByteArray box;
        VideoFrameReceiver fresh(receiverLimit);
        QVERIFY(second.deliver(receiverFrame(length, &box)));
        const ReceivedFrame whole = receiveOver(*second.reader, fresh, QDeadlineTimer(std::chrono::seconds(10)));
        QCOMPARE(whole.failure, QString());
        QCOMPARE(whole.box, std::optional(box));
    }

    void aPeerThatStopsMidFrame_data()
    {
        QTest::addColumn<bool>("unbuffered");
        QTest::addColumn<int>("sent");
        for (const bool unbuffered : {true, false}) {
            const char *reader = unbuffered ? "unbuffered" : "QTcpSocket";
            QTest::addRow("%s: nothing of the second frame", reader) << unbuffered << 0;
            QTest::addRow("%s: inside the length", reader) << unbuffered << 2;
            QTest::addRow("%s: the length only", reader) << unbuffered << 4;
            QTest::addRow("%s: inside the box", reader) << unbuffered << 4 + 50;
            QTest::addRow("%s: all but the last byte", reader) << unbuffered << 4 + 99;
        }
    }

    void aPeerThatStopsMidFrame()
    {
        QFETCH(bool, unbuffered);
        QFETCH(int, sent);
        LoopbackPair pair(unbuffered);
        QVERIFY(pair.connected());
        QByteArray first;
        const QByteArray stream = receiverFrame(60, &first) + receiverFrame(100);
        QVERIFY(pair.deliver(stream.left(4 + 60 + sent)));
        pair.peer->disconnectFromHost();
        VideoFrameReceiver receiver(receiverLimit);
        const QDeadlineTimer deadline(std::chrono::seconds(10));
        // The frame that came whole before the peer stopped still goes on; then the end is
        // told at once, not at the deadline.
        const ReceivedFrame whole = receiveOver(*pair.reader, receiver, deadline);
        const ReceivedFrame cut = receiveOver(*pair.reader, receiver, deadline);
        QCOMPARE(whole.box, std::optional(first));
        QCOMPARE(cut.failure, receiverUnreachable);
        QVERIFY(!cut.box);
        QVERIFY2(cut.milliseconds < 5000, qPrintable(QString::number(cut.milliseconds)));
    }

    void closedWhileAFrameIsHalfReceived_data() { readers_data(); }
    void closedWhileAFrameIsHalfReceived()
    {
        QFETCH(bool, unbuffered);
        LoopbackPair pair(unbuffered);
        QVERIFY(pair.connected());
        VideoFrameReceiver receiver(receiverLimit);
        const QByteArray frame = receiverFrame(200);
        QVERIFY(pair.deliver(frame.left(100)));
        QVERIFY(!receiver.receive(*pair.reader));
        // The reader's own end is closed (as a cancel closes it) while it waits for the rest.
        QTimer::singleShot(std::chrono::milliseconds(50), pair.reader.get(), [&] { pair.reader->abort(); });
        const ReceivedFrame cut = receiveOver(*pair.reader, receiver, QDeadlineTimer(std::chrono::seconds(10)));
        QCOMPARE(cut.failure, receiverUnreachable);
        QVERIFY2(cut.milliseconds < 5000, qPrintable(QString::number(cut.milliseconds)));
    }

    void keptBoxesLendTheirMemoryOnlyOnceLetGo()
    {
        LoopbackPair pair(true);
        QVERIFY(pair.connected());
        VideoFrameReceiver receiver(receiverLimit);
        QByteArray first;
        QByteArray second;
        QByteArray third;
        QVERIFY(pair.deliver(receiverFrame(200, &first)));
        QByteArray held = *receiver.receive(*pair.reader);
        receiver.keep(held);
        // Still held here: the next box must not be received into it.
        QVERIFY(pair.deliver(receiverFrame(100, &second)));
        const QByteArray other = *receiver.receive(*pair.reader);
        QCOMPARE(held, first);
        QCOMPARE(other, second);
        QVERIFY(other.constData() != held.constData());
        // Let go: the next box takes its memory.
        const char *memory = held.constData();
        held = QByteArray();
        QVERIFY(pair.deliver(receiverFrame(150, &third)));
        const QByteArray reused = *receiver.receive(*pair.reader);
        QCOMPARE(reused, third);
        QCOMPARE(reused.constData(), memory);
    }
};

} // namespace

KIVORA_REGISTER_TEST(VideoFrameReceiverTest)
#include "VideoFrameReceiverTest.moc"
