// A phone written apart from the program (Python with the cryptography package, sending
// with curl) uploads to the computer's receiver on 127.0.0.1: every answer is checked byte
// for byte by the peer, and here what reached the shelf.
#include "KivoraCore/Files/FileTransferWire.h"
#include "tests/KivoraCore/Files/FileUploadFixture.h"
#include "tests/support/TestRegistry.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTest>

using namespace kivora;
using namespace kivora::test;

class FileUploadPeerTest : public QObject {
    Q_OBJECT

private slots:
    void anIndependentPhoneUploads()
    {
        UploadFixture computer;
        computer.serve();
        QTemporaryDir phone;
        QString good;
        QString flipped;
        const StudyFile goodFile = UploadFixture::makeFile(phone.path(), 50'000'000, &good);
        UploadFixture::makeFile(phone.path(), 51'000'000, &flipped);
        const auto text = [](const QUuid &id) { return id.toString(QUuid::WithoutBraces).toUpper(); };
        const QJsonObject settings{{"family", text(computer.recipient.family)},
                                   {"child", text(computer.recipient.child)},
                                   {"device", text(*computer.recipient.device)},
                                   {"generation", computer.recipient.generation},
                                   {"secret", QString::fromLatin1(computer.recipient.secret.toBase64())},
                                   {"good", good},
                                   {"flipped", flipped}};
        QFile file(phone.filePath(QStringLiteral("settings.json")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(QJsonDocument(settings).toJson());
        file.close();

        QProcess peer;
        peer.setProcessChannelMode(QProcess::MergedChannels);
        peer.start(QStringLiteral("python3"), {QStringLiteral(KIVORA_FILES_TEST_DIR "/upload_peer.py"),
                                               QString::number(computer.port.loadAcquire()), file.fileName(), phone.path()});
        QVERIFY(peer.waitForStarted());
        while (peer.state() != QProcess::NotRunning)
            QTest::qWait(100);
        const QByteArray output = peer.readAll();
        QVERIFY2(peer.exitStatus() == QProcess::NormalExit && peer.exitCode() == 0, output.constData());
        const QJsonObject ids = QJsonDocument::fromJson(output.split('\n').value(output.split('\n').size() - 2)).object();
        QVERIFY2(!ids.isEmpty(), output.constData());

        // The good file is on the shelf, byte-equal; the flipped one holds only its first chunk.
        const FileShelf shelf = computer.shelf();
        const QString goodFolder = shelf.folder(QUuid::fromString(ids.value(QStringLiteral("good")).toString()));
        const QString original = goodFolder + QStringLiteral("/original/") + QFileInfo(good).fileName();
        QCOMPARE(StudyFile::measure(original).digest, goodFile.digest);
        const QString flippedFolder = shelf.folder(QUuid::fromString(ids.value(QStringLiteral("flipped")).toString()));
        QVERIFY(!QFileInfo::exists(flippedFolder + QStringLiteral("/original")));
        QCOMPARE(QFileInfo(flippedFolder + QStringLiteral("/receiving")).size(), FileTransferWire::chunkSize);
    }
};

KIVORA_REGISTER_TEST(FileUploadPeerTest)
#include "FileUploadPeerTest.moc"
