// The study-file upload between the phone's operations and the computer's receiver on
// 127.0.0.1: receipts with proofs, the refusals of the head, the conflicts of the body, a
// large upload cut off and resumed from its proved point, and the connection limits.
#include "KivoraCore/Files/FileTransferWire.h"
#include "KivoraCore/Foundation/JsonSerialization.h"
#include "KivoraCore/Foundation/KivoraError.h"
#include "KivoraPlatform/Crypto/Crypto.h"
#include "tests/KivoraCore/Files/FileUploadFixture.h"
#include "tests/support/TestRegistry.h"

#include <QFile>
#include <QFileInfo>
#include <QTcpSocket>
#include <QTest>

using namespace kivora;
using namespace kivora::test;

namespace {

constexpr qint64 uploadMiB = 1048576;

qint64 uploadProvedBytes(const UploadAnswer &answer, const FileParcel::Request &request, const StudyFile &file,
                   const FileRecipient &recipient)
{
    return file.verifyReceipt(answer.status, answer.headers.value(QStringLiteral("x-received")),
                              answer.headers.value(QStringLiteral("x-proof")), request.requestID, recipient);
}

QByteArray uploadContentLength(qint64 length)
{
    return "Content-Length: " + QByteArray::number(length) + "\r\n";
}

// What the receiver answers on an open connection, up to the end of its head.
QByteArray uploadAnswerHead(QTcpSocket &socket)
{
    QByteArray answer;
    while (socket.waitForReadyRead(10000) || socket.bytesAvailable() > 0) {
        answer.append(socket.readAll());
        if (answer.contains("\r\n\r\n"))
            break;
    }
    return answer;
}

QByteArray readUploadFile(const QString &path)
{
    QFile file(path);
    file.open(QIODevice::ReadOnly);
    return file.readAll();
}

} // namespace

class FileUploadTest : public QObject {
    Q_OBJECT

    QTemporaryDir m_phone;

    /// The whole body of a PUT at `offset`.
    QByteArray bodyOf(const FileParcel &parcel, const QString &source, const FileRecipient &recipient)
    {
        const QString path = m_phone.filePath(QStringLiteral("body-") + QUuid::createUuid().toString(QUuid::WithoutBraces));
        parcel.writeBody(source, path, recipient);
        QByteArray body = readUploadFile(path);
        QFile::remove(path);
        return body;
    }

private slots:
    void bodyFilesHaveTheProtocolsLength()
    {
        QString source;
        const StudyFile file = UploadFixture::makeFile(m_phone.path(), 50'000'000, &source);
        const FileRecipient recipient{QUuid::createUuid(), QUuid::createUuid(), QStringLiteral("a"), std::nullopt, 1,
                                      Crypto::randomBytes(32), QStringLiteral("o")};
        const QString body = m_phone.filePath(QStringLiteral("body"));
        FileParcel{file, 0}.writeBody(source, body, recipient);
        QCOMPARE(QFileInfo(body).size(), 50'001'344);
        FileParcel{file, 47 * uploadMiB}.writeBody(source, body, recipient);
        QCOMPARE(QFileInfo(body).size(), 716'928 + 28);
        QCOMPARE(FileTransferWire::sealedLength(1'048'577), 1'048'633);

        QFile::resize(source, 49'000'000);
        try {
            FileParcel{file, 0}.writeBody(source, body, recipient);
            QFAIL("a short source was sent");
        } catch (const PairingFailure &failure) {
            QCOMPARE(failure.message(), QStringLiteral("找不到完整的手机原件。"));
        }
        QFile::remove(source);
        QFile::remove(body);

        const FileParcel parcel{file, 0};
        const FileParcel::Request head = parcel.request(QUrl(QStringLiteral("http://127.0.0.1:9")), recipient, QStringLiteral("HEAD"));
        const FileParcel::Request put = parcel.request(QUrl(QStringLiteral("http://127.0.0.1:9")), recipient, QStringLiteral("PUT"));
        QVERIFY(head.requestID != put.requestID);
        QVERIFY(head.request.rawHeader("X-Parcel") != put.request.rawHeader("X-Parcel"));
        QCOMPARE(put.request.url().path(), QLatin1Char('/') + recipient.child.toString(QUuid::WithoutBraces).toUpper());
        QCOMPARE(put.request.transferTimeout(), 30000);
    }

    void aLargeUploadCutOffResumesFromItsProvedPoint()
    {
        UploadFixture computer;
        computer.serve();
        QString source;
        const StudyFile file = UploadFixture::makeFile(m_phone.path(), 120'000'000, &source);
        const QString body = m_phone.filePath(QStringLiteral("body-120"));
        FileParcel{file, 0}.writeBody(source, body, computer.recipient);

        // The phone is cut off at 60 % of the body.
        const FileParcel::Request first = FileParcel{file, 0}.request(computer.address(), computer.recipient, QStringLiteral("PUT"));
        const qint64 bodyLength = QFileInfo(body).size();
        computer.exchangeFile(UploadFixture::head(first, uploadContentLength(bodyLength)), body, bodyLength * 6 / 10);

        const FileParcel::Request ask = FileParcel{file, 0}.request(computer.address(), computer.recipient, QStringLiteral("HEAD"));
        qint64 resume = 0;
        // The receiver finishes the chunks it already holds before the point settles.
        QTRY_VERIFY_WITH_TIMEOUT(
            (resume = uploadProvedBytes(computer.exchange(UploadFixture::head(ask)), ask, file, computer.recipient)) > 0
                && resume == computer.shelf().receivedBytes(file),
            20000);
        QVERIFY(resume % uploadMiB == 0);
        QVERIFY(resume <= 72'000'000);
        QVERIFY(resume >= 60 * uploadMiB);
        QVERIFY(!QFileInfo::exists(computer.shelf().originalURL(file)));

        // A PUT from the start is answered at once with the point; the rest is sent from there.
        const FileParcel::Request stale = FileParcel{file, 0}.request(computer.address(), computer.recipient, QStringLiteral("PUT"));
        const UploadAnswer point = computer.exchange(UploadFixture::head(stale, uploadContentLength(bodyLength) + "Expect: 100-continue\r\n"));
        QVERIFY(!point.continued);
        QCOMPARE(uploadProvedBytes(point, stale, file, computer.recipient), resume);

        const FileParcel rest{file, resume};
        const QString restBody = m_phone.filePath(QStringLiteral("body-rest"));
        rest.writeBody(source, restBody, computer.recipient);
        const FileParcel::Request second = rest.request(computer.address(), computer.recipient, QStringLiteral("PUT"));
        const int changesBefore = computer.changes.loadAcquire();
        const UploadAnswer done = computer.exchangeFile(
            UploadFixture::head(second, uploadContentLength(QFileInfo(restBody).size()) + "Expect: 100-continue\r\n"), restBody);
        QVERIFY(done.continued);
        QCOMPARE(uploadProvedBytes(done, second, file, computer.recipient), file.size);
        QVERIFY(computer.changes.loadAcquire() > changesBefore);
        QCOMPARE(computer.shelf().receivedBytes(file), file.size);
        QCOMPARE(StudyFile::measure(computer.shelf().originalURL(file)).digest, StudyFile::measure(source).digest);
        QVERIFY(!QFileInfo::exists(computer.shelf().receivingURL(file.id)));
        for (const QString &path : {source, body, restBody})
            QFile::remove(path);
    }

    void aFileWithALongNameIsReceivedAndFiled_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("100 Chinese characters") << QString(96, u'课') + "讲义.pdf";
        QTest::newRow("300 ASCII bytes") << QString(296, u'a') + ".mp4";
    }
    void aFileWithALongNameIsReceivedAndFiled()
    {
        QFETCH(QString, name);
        UploadFixture computer;
        computer.serve();
        QString source;
        StudyFile file = UploadFixture::makeFile(m_phone.path(), 50'000'000, &source);
        file.name = name;
        const QString body = m_phone.filePath(QStringLiteral("body-long"));
        FileParcel{file, 0}.writeBody(source, body, computer.recipient);
        const FileParcel::Request put = FileParcel{file, 0}.request(computer.address(), computer.recipient, QStringLiteral("PUT"));
        const UploadAnswer done =
            computer.exchangeFile(UploadFixture::head(put, uploadContentLength(QFileInfo(body).size())), body);
        QCOMPARE(done.status, 200);
        QCOMPARE(uploadProvedBytes(done, put, file, computer.recipient), file.size);
        const QFileInfo original(computer.shelf().originalURL(file));
        QVERIFY(original.exists());
        QVERIFY(original.fileName().toUtf8().size() <= StudyFile::storedNameBytes);
        QCOMPARE(computer.shelf().receivedBytes(file), file.size);
        QFile::remove(source);
        QFile::remove(body);
    }

    void headRefusals_data()
    {
        QTest::addColumn<QString>("method");
        QTest::addColumn<qint64>("size");
        QTest::addColumn<QByteArray>("extra");
        QTest::addColumn<QString>("change");
        const qint64 exact = 50'000'000;
        const QByteArray fullLength = uploadContentLength(FileTransferWire::sealedLength(exact));
        QTest::newRow("too small a file") << "PUT" << qint64(49'999'999) << uploadContentLength(FileTransferWire::sealedLength(49'999'999)) << "";
        QTest::newRow("length off by one") << "PUT" << exact << uploadContentLength(FileTransferWire::sealedLength(exact) + 1) << "";
        QTest::newRow("chunked") << "PUT" << exact << fullLength + "Transfer-Encoding: chunked\r\n" << "";
        QTest::newRow("HEAD with a body") << "HEAD" << exact << uploadContentLength(5) << "";
        QTest::newRow("blank length") << "HEAD" << exact << QByteArray("Content-Length: \r\n") << "";
        QTest::newRow("PUT without length") << "PUT" << exact << QByteArray("Content-Length:\r\n") << "";
        QTest::newRow("parcel of another method") << "PUT" << exact << fullLength << "method";
        QTest::newRow("parcel of another request") << "PUT" << exact << fullLength << "request";
        QTest::newRow("trailing slash") << "HEAD" << exact << QByteArray() << "target";
        QTest::newRow("another child") << "HEAD" << exact << QByteArray() << "child";
        QTest::newRow("wrong key") << "HEAD" << exact << QByteArray() << "key";
        QTest::newRow("removed file") << "HEAD" << exact << QByteArray() << "removed";
    }
    void headRefusals()
    {
        QFETCH(QString, method);
        QFETCH(qint64, size);
        QFETCH(QByteArray, extra);
        QFETCH(QString, change);
        UploadFixture computer;
        computer.serve();
        StudyFile file{QUuid::createUuid(), QStringLiteral("f"), QStringLiteral("public.data"), size,
                       Crypto::randomBytes(32), Date::now(), {}};
        FileRecipient sealer = computer.recipient;
        if (change == QLatin1String("key"))
            sealer.secret = Crypto::randomBytes(32);
        FileParcel::Request request = FileParcel{file, 0}.request(computer.address(), sealer,
                                                                  change == QLatin1String("method") ? QStringLiteral("HEAD") : method);
        request.method = method;
        if (change == QLatin1String("request"))
            request.request.setRawHeader("X-Request", QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper().toLatin1());
        QByteArray head = UploadFixture::head(request, extra);
        if (change == QLatin1String("target"))
            head.replace(" HTTP/1.1", "/ HTTP/1.1");
        if (change == QLatin1String("child"))
            head.replace(request.request.url().path().toLatin1(),
                         "/" + QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper().toLatin1());
        if (change == QLatin1String("removed")) {
            FileIndex index;
            index.removed.insert(file.id);
            computer.shelf().saveIndex(index);
        }
        QCOMPARE(computer.exchange(head).status, 403);
    }

    void headersMatchInAnyCaseAndTheLaterLineWins()
    {
        UploadFixture computer;
        computer.serve();
        const StudyFile file{QUuid::createUuid(), QStringLiteral("f"), QStringLiteral("public.data"), 50'000'000,
                             Crypto::randomBytes(32), Date::now(), {}};
        const FileParcel::Request request = FileParcel{file, 0}.request(computer.address(), computer.recipient, QStringLiteral("HEAD"));
        QByteArray head = UploadFixture::head(request, "content-LENGTH: 7\r\nCONTENT-length: 0\r\n");
        head.replace("X-Request", "x-REQUEST");
        const UploadAnswer answer = computer.exchange(head);
        QCOMPARE(answer.status, 200);
        QCOMPARE(uploadProvedBytes(answer, request, file, computer.recipient), 0);
        // The proof of 0 covers the request id and the context ending in "/0".
        QVERIFY(FileTransferWire::verifyProof(answer.headers.value(QStringLiteral("x-proof")),
                                              request.requestID + FileTransferWire::chunkContext(computer.recipient, file, 0),
                                              computer.recipient.secret));
    }

    void bodyConflicts_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::newRow("flipped byte") << "flip";
        QTest::newRow("chunk for another offset") << "offset";
        QTest::newRow("recipient changed") << "recipient";
        QTest::newRow("file removed") << "removed";
    }
    void bodyConflicts()
    {
        QFETCH(QString, fault);
        UploadFixture computer;
        computer.serve();
        QString source;
        const StudyFile file = UploadFixture::makeFile(m_phone.path(), 52'000'000, &source);
        const FileParcel parcel{file, 0};
        QByteArray body = bodyOf(parcel, source, computer.recipient);
        const qint64 sealedChunk = uploadMiB + FileTransferWire::sealOverhead;
        if (fault == QLatin1String("flip"))
            body[sealedChunk + 100] = char(body.at(sealedChunk + 100) ^ 0x01);
        if (fault == QLatin1String("offset"))
            body.replace(sealedChunk, sealedChunk, body.mid(2 * sealedChunk, sealedChunk));

        const FileParcel::Request request = parcel.request(computer.address(), computer.recipient, QStringLiteral("PUT"));
        QTcpSocket socket;
        socket.connectToHost(QHostAddress::LocalHost, quint16(computer.port.loadAcquire()));
        QVERIFY(socket.waitForConnected(5000));
        socket.write(UploadFixture::head(request, uploadContentLength(body.size())));
        socket.write(body.left(sealedChunk));
        QVERIFY(socket.waitForBytesWritten(5000));
        QTRY_COMPARE_WITH_TIMEOUT(computer.shelf().receivedBytes(file), uploadMiB, 10000);
        if (fault == QLatin1String("recipient")) {
            FileRecipient renewed = computer.recipient;
            renewed.secret = Crypto::randomBytes(32);
            computer.receiver->update(computer.installation, {renewed});
        }
        if (fault == QLatin1String("removed")) {
            FileIndex index;
            index.items.insert(file.id, file);
            computer.shelf().saveIndex(index);
            computer.shelf().removeFile(file.id);
        }
        socket.write(body.mid(sealedChunk));
        const QByteArray answer = uploadAnswerHead(socket);
        QVERIFY2(answer.startsWith("HTTP/1.1 409 Conflict\r\nContent-Length: 0\r\nConnection: close\r\n\r\n"), answer.constData());
        QVERIFY(!QFileInfo::exists(computer.shelf().originalURL(file)));
        if (fault == QLatin1String("removed")) {
            // The removed file's partial content does not keep taking room.
            QVERIFY(!QFileInfo::exists(computer.shelf().receivingURL(file.id)));
        } else {
            QCOMPARE(computer.shelf().receivedBytes(file), uploadMiB);
        }
        QFile::remove(source);
    }

    // Two connections sending one file: the second continues from the synchronized point, and
    // the first, sending again, is told where the file stands and writes nothing over it.
    void twoConnectionsSendingOneFileNeverWriteOverEachOther()
    {
        UploadFixture computer;
        computer.serve();
        QString source;
        const StudyFile file = UploadFixture::makeFile(m_phone.path(), 52'000'000, &source);
        const FileParcel parcel{file, 0};
        const QByteArray body = bodyOf(parcel, source, computer.recipient);
        const qint64 sealedChunk = uploadMiB + FileTransferWire::sealOverhead;

        const FileParcel::Request first = parcel.request(computer.address(), computer.recipient, QStringLiteral("PUT"));
        QTcpSocket socket;
        socket.connectToHost(QHostAddress::LocalHost, quint16(computer.port.loadAcquire()));
        QVERIFY(socket.waitForConnected(5000));
        socket.write(UploadFixture::head(first, uploadContentLength(body.size())));
        socket.write(body.left(2 * sealedChunk));
        QVERIFY(socket.waitForBytesWritten(5000));
        QTRY_COMPARE_WITH_TIMEOUT(computer.shelf().receivedBytes(file), 2 * uploadMiB, 10000);

        const FileParcel rest{file, 2 * uploadMiB};
        const QByteArray restBody = bodyOf(rest, source, computer.recipient);
        const FileParcel::Request second = rest.request(computer.address(), computer.recipient, QStringLiteral("PUT"));
        const UploadAnswer done = computer.exchange(UploadFixture::head(second, uploadContentLength(restBody.size())), restBody);
        QCOMPARE(uploadProvedBytes(done, second, file, computer.recipient), file.size);
        QCOMPARE(StudyFile::measure(computer.shelf().originalURL(file)).digest, file.digest);

        socket.write(body.mid(2 * sealedChunk, sealedChunk));
        const QByteArray answer = uploadAnswerHead(socket);
        QVERIFY2(answer.startsWith("HTTP/1.1 200 OK\r\nX-Received: 52000000\r\n"), answer.constData());
        QCOMPARE(StudyFile::measure(computer.shelf().originalURL(file)).digest, file.digest);
        QVERIFY(!QFileInfo::exists(computer.shelf().receivingURL(file.id)));
        QFile::remove(source);
    }

    void connectionLimitsAndTheHeadTimeout()
    {
        UploadFixture computer;
        computer.serve();
        std::vector<std::unique_ptr<QTcpSocket>> open;
        for (int i = 0; i < 13; ++i) {
            open.push_back(std::make_unique<QTcpSocket>());
            open.back()->connectToHost(QHostAddress::LocalHost, quint16(computer.port.loadAcquire()));
            QVERIFY(open.back()->waitForConnected(5000));
            // Each is accepted before the next comes.
            QTest::qWait(50);
        }
        QVERIFY(open.back()->state() == QAbstractSocket::UnconnectedState || open.back()->waitForDisconnected(5000));
        for (int i = 0; i < 12; ++i)
            QCOMPARE(open.at(i)->state(), QAbstractSocket::ConnectedState);
        // Silent clients are let go after ten seconds.
        QVERIFY(open.front()->waitForDisconnected(12000));
    }

    void anUpdateWithoutMatchingRecipientsStopsTheListener()
    {
        UploadFixture computer;
        computer.serve();
        const quint16 port = quint16(computer.port.loadAcquire());
        FileRecipient elsewhere = computer.recipient;
        elsewhere.device = QUuid::createUuid();
        computer.receiver->update(computer.installation, {elsewhere}, [](quint16) {});
        QTRY_VERIFY_WITH_TIMEOUT(
            [port] {
                QTcpSocket socket;
                socket.connectToHost(QHostAddress::LocalHost, port);
                return !socket.waitForConnected(500);
            }(),
            5000);
    }
};

KIVORA_REGISTER_TEST(FileUploadTest)
#include "FileUploadTest.moc"
