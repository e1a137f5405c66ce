// The file shelf on a real folder: the index, removals that survive a concurrent commit,
// adding files from the disk, filing verified content and the resume points of an upload.
#include "KivoraCore/Files/FileShelf.h"
#include "KivoraCore/Foundation/JsonError.h"
#include "KivoraCore/Foundation/KivoraError.h"
#include "KivoraPlatform/Crypto/Crypto.h"
#include "tests/support/TestRegistry.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

using namespace kivora;

namespace {

void writeShelfFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(bytes), bytes.size());
}

QString shelfFailureOf(const std::function<void()> &call)
{
    try {
        call();
    } catch (const KivoraError &failure) {
        return failure.message();
    }
    return {};
}

StudyFile shelfFileOf(const QByteArray &bytes, const QString &name = QStringLiteral("book.pdf"))
{
    return {QUuid::createUuid(), name, QStringLiteral("com.adobe.pdf"), bytes.size(), Crypto::sha256(bytes),
            Date::now(), {}};
}

} // namespace

class FileShelfTest : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;

    FileShelf freshShelf() const { return FileShelf(m_dir.path(), QUuid::createUuid(), QUuid::createUuid()); }

private slots:
    void aShelfWithoutIndexListsNothing()
    {
        const FileShelf shelf = freshShelf();
        QVERIFY(QFileInfo(shelf.root()).isDir());
        QVERIFY(shelf.loadIndex().items.isEmpty());
        FileIndex index;
        const StudyFile file = shelfFileOf("abc");
        index.items.insert(file.id, file);
        shelf.saveIndex(index);
        QCOMPARE(shelf.loadIndex().items.value(file.id), file);
        writeShelfFile(shelf.root() + QStringLiteral("/index.json"), "{}");
        QVERIFY_THROWS_EXCEPTION(DecodingError, shelf.loadIndex());
    }

    void removalsSurviveACommitAndRemovingTwiceIsHarmless()
    {
        const FileShelf shelf = freshShelf();
        const StudyFile kept = shelfFileOf("a");
        const StudyFile gone = shelfFileOf("b");
        FileIndex index;
        index.items.insert(kept.id, kept);
        index.items.insert(gone.id, gone);
        shelf.saveIndex(index);
        writeShelfFile(shelf.receivingURL(gone.id), "partial");

        shelf.removeFile(gone.id);
        QVERIFY(!QFileInfo::exists(shelf.folder(gone.id)));
        shelf.removeFile(gone.id);
        QCOMPARE(shelfFailureOf([&] { shelf.removeFile(QUuid::createUuid()); }), QStringLiteral("这份文件已不在当前档案中。"));

        // A pass that read the index before the removal writes what it built.
        const FileIndex written = shelf.commitIndex(index);
        QVERIFY(written.removed.contains(gone.id));
        QVERIFY(!written.items.contains(gone.id));
        QVERIFY(shelf.loadIndex().items.contains(kept.id));
        QVERIFY(!shelf.loadIndex().items.contains(gone.id));
    }

    void addingFilesFromTheDisk()
    {
        const FileShelf shelf = freshShelf();
        QTemporaryDir outside;
        const QString real = outside.filePath(QStringLiteral("real.pdf"));
        writeShelfFile(real, "real content");
        const QString link = outside.filePath(QStringLiteral("link.pdf"));
        QVERIFY(QFile::link(real, link));
        const StudyFile added = shelf.importFile(link, QStringLiteral("com.adobe.pdf"));
        QCOMPARE(added.name, QStringLiteral("link.pdf"));
        QCOMPARE(added.size, 12);
        QFile original(shelf.originalURL(added));
        QVERIFY(original.open(QIODevice::ReadOnly));
        QCOMPARE(original.readAll(), QByteArray("real content"));
        QVERIFY(shelf.loadIndex().items.isEmpty());

        const QStringList before = QDir(shelf.root()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries);
        QCOMPARE(shelfFailureOf([&] { shelf.importFile(outside.path(), QStringLiteral("public.folder")); }),
                 QStringLiteral("请选择单个文件或多份文件。"));
        QCOMPARE(QDir(shelf.root()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries), before);
    }

    void filingKeepsAnExistingOriginalAndDropsABadSource()
    {
        const FileShelf shelf = freshShelf();
        const StudyFile file = shelfFileOf("content");
        const QString first = shelf.folder(file.id) + QStringLiteral("/copy1");
        writeShelfFile(first, "content");
        shelf.promote(first, file);
        QVERIFY(!QFileInfo::exists(first));
        const QString second = shelf.folder(file.id) + QStringLiteral("/copy2");
        writeShelfFile(second, "content");
        shelf.promote(second, file);
        QVERIFY(!QFileInfo::exists(second));
        QVERIFY(QFileInfo::exists(shelf.originalURL(file)));

        const StudyFile other = shelfFileOf("content", QStringLiteral("other.pdf"));
        const QString bad = shelf.folder(other.id) + QStringLiteral("/bad");
        writeShelfFile(bad, "contenT");
        QCOMPARE(shelfFailureOf([&] { shelf.promote(bad, other); }), QStringLiteral("文件校验失败，请重新传输。"));
        QVERIFY(!QFileInfo::exists(bad));
        QVERIFY(!QFileInfo::exists(shelf.originalURL(other)));
    }

    // A measurement taken while the file was written stands for its content; the file on disk
    // must still be as long as what was measured.
    void filingAMeasuredSource_data()
    {
        QTest::addColumn<QByteArray>("onDisk");
        QTest::addColumn<QByteArray>("measuredBytes");
        QTest::addColumn<bool>("filed");
        QTest::newRow("as measured") << QByteArray("content") << QByteArray("content") << true;
        QTest::newRow("measured bytes differ") << QByteArray("content") << QByteArray("contenT") << false;
        QTest::newRow("longer on disk") << QByteArray("content+") << QByteArray("content") << false;
        QTest::newRow("shorter on disk") << QByteArray("conten") << QByteArray("content") << false;
    }

    void filingAMeasuredSource()
    {
        QFETCH(QByteArray, onDisk);
        QFETCH(QByteArray, measuredBytes);
        QFETCH(bool, filed);
        const FileShelf shelf = freshShelf();
        const StudyFile file = shelfFileOf("content");
        const QString source = shelf.receivingURL(file.id);
        writeShelfFile(source, onDisk);
        const StudyFile::Measurement measured{measuredBytes.size(), Crypto::sha256(measuredBytes)};
        const QString failure = shelfFailureOf([&] { shelf.promote(source, file, measured); });
        QCOMPARE(failure.isEmpty(), filed);
        if (!filed)
            QCOMPARE(failure, QStringLiteral("文件校验失败，请重新传输。"));
        QCOMPARE(QFileInfo::exists(shelf.originalURL(file)), filed);
        QVERIFY(!QFileInfo::exists(source));
    }

    void resumePoints_data()
    {
        QTest::addColumn<qint64>("receiving");
        QTest::addColumn<qint64>("point");
        QTest::newRow("nothing") << qint64(-1) << qint64(0);
        QTest::newRow("empty") << qint64(0) << qint64(0);
        QTest::newRow("one chunk") << qint64(1048576) << qint64(1048576);
        QTest::newRow("between chunks") << qint64(1500000) << qint64(1048576);
        QTest::newRow("complete") << qint64(3000000) << qint64(3000000);
        QTest::newRow("too long") << qint64(3100000) << qint64(0);
    }
    void resumePoints()
    {
        QFETCH(qint64, receiving);
        QFETCH(qint64, point);
        const FileShelf shelf = freshShelf();
        QByteArray content(3000000, Qt::Uninitialized);
        for (qsizetype i = 0; i < content.size(); ++i)
            content[i] = char(i * 7);
        const StudyFile file = shelfFileOf(content);
        QCOMPARE(shelf.receivedBytes(file), 0);
        if (receiving >= 0) {
            QByteArray partial = content.left(receiving);
            partial.append(QByteArray(std::max<qint64>(0, receiving - content.size()), 'z'));
            writeShelfFile(shelf.receivingURL(file.id), partial);
        }
        QCOMPARE(shelf.resumePoint(file), point);
        QCOMPARE(shelf.receivedBytes(file), point);
        if (point == file.size) {
            QVERIFY(QFileInfo::exists(shelf.originalURL(file)));
            QVERIFY(!QFileInfo::exists(shelf.receivingURL(file.id)));
        }
    }

    void aReceivedFileWithOneWrongByteStartsAgain()
    {
        const FileShelf shelf = freshShelf();
        const QByteArray content(2000000, 'q');
        const StudyFile file = shelfFileOf(content);
        QByteArray wrong = content;
        wrong[1999999] = 'r';
        writeShelfFile(shelf.receivingURL(file.id), wrong);
        QCOMPARE(shelfFailureOf([&] { shelf.resumePoint(file); }), QStringLiteral("文件校验失败，请重新传输。"));
        QCOMPARE(shelf.resumePoint(file), 0);
    }
};

KIVORA_REGISTER_TEST(FileShelfTest)
#include "FileShelfTest.moc"
