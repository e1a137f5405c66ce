#include "KivoraPlatform/Paths/TemporaryLeftovers.h"
#include "tests/support/TestRegistry.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

using namespace kivora;

namespace {

void writeLeftover(const QString &path, qsizetype size)
{
    QVERIFY(QDir().mkpath(QFileInfo(path).absolutePath()));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(QByteArray(size, 'x'));
}

} // namespace

class TemporaryLeftoversTest : public QObject {
    Q_OBJECT

private slots:
    // Everything goes but the kept names; a link goes as a link, its target stays.
    void everythingButTheKeptNamesGoes()
    {
        QTemporaryDir root;
        const QString folder = root.filePath("Temporary");
        writeLeftover(folder + "/preview.mp4", 1000);
        writeLeftover(folder + "/backup-a1/backup.json", 200);
        writeLeftover(folder + "/payload-b2/inner/payload", 30);
        writeLeftover(folder + "/.hidden", 4);
        writeLeftover(folder + "/kivora-instance-1000.lock", 0);
        QVERIFY(QFile::setPermissions(folder + "/backup-a1", QFile::ReadOwner | QFile::ExeOwner));
        writeLeftover(root.filePath("outside/precious"), 7);
        QVERIFY(QFile::link(root.filePath("outside"), folder + "/link-to-folder"));
        QVERIFY(QFile::link(root.filePath("outside/precious"), folder + "/link-to-file"));

        const TemporaryLeftovers::Removed removed =
            TemporaryLeftovers::remove(folder, {QStringLiteral("kivora-instance-1000.lock")});
        QCOMPARE(removed.entries, 6);
        QCOMPARE(removed.bytes, 1234);
        QCOMPARE(removed.failed, 0);
        QCOMPARE(QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
                 QStringList{"kivora-instance-1000.lock"});
        QVERIFY(QFileInfo::exists(root.filePath("outside/precious")));
    }

    void aMissingFolderRemovesNothing()
    {
        QTemporaryDir root;
        const TemporaryLeftovers::Removed removed = TemporaryLeftovers::remove(root.filePath("none"));
        QCOMPARE(removed.entries, 0);
        QCOMPARE(removed.failed, 0);
    }
};

KIVORA_REGISTER_TEST(TemporaryLeftoversTest)
#include "TemporaryLeftoversTest.moc"
