/*
 * Checks the exchange of data folders during a migration on real folders in a temporary directory:
 * swap puts the staged folder in the live place and sets the old one aside as the backup, and
 * restore undoes that. The tests fill folders with tagged bytes, call swap or restore with a
 * callback, and compare folder contents read back from disk. The first argument is false in the
 * test that begins without a live folder and true in the others.
 */
#include "KivoraCore/Migration/MigrationReplacement.h"
#include "KivoraPlatform/Files/FileError.h"
#include "tests/support/TestRegistry.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <stdexcept>

using namespace kivora;

namespace {

/// Every file below `folder` with its bytes, by relative path.
QMap<QString, QByteArray> folderContent(const QString &folder)
{
    // A QMap sorts by path, so two results compare equal whatever order the directory iterator
    // used. A folder that does not exist gives an empty map.
    QMap<QString, QByteArray> content;
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        QFile file(path);
        if (file.open(QIODevice::ReadOnly))
            content.insert(QDir(folder).relativeFilePath(path), file.readAll());
    }
    return content;
}

// The tag keeps folders apart that hold the same names: "old:" gives a.sqlite the bytes
// "old:a.sqlite". One file lies in a subfolder so that nested content is compared too.
void fillFolder(const QString &folder, const QByteArray &tag)
{
    QVERIFY(QDir().mkpath(folder + "/sub"));
    for (const QString &name : {QStringLiteral("a.sqlite"), QStringLiteral("sub/b.bin")}) {
        QFile file(folder + "/" + name);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(tag + name.toUtf8());
    }
}

// The root comes first because the paths below are built from it, and members are initialised in
// order of declaration. filePath only composes a path, so none of the three folders exists until a
// test makes it.
struct ReplacementFolders {
    QTemporaryDir root;
    MigrationReplacement replacement{root.filePath("Kivora"), root.filePath("staged"), root.filePath("original-data")};
};

class MigrationReplacementTest : public QObject {
    Q_OBJECT

private slots:
    // A failure after the new data is in place rolls back to the old data, byte for byte.
    void failedInstallRollsBackByteEqual()
    {
        ReplacementFolders folders;
        fillFolder(folders.replacement.live, "old:");
        fillFolder(folders.replacement.staged, "new:");
        const auto oldData = folderContent(folders.replacement.live);
        const auto newData = folderContent(folders.replacement.staged);
        bool settingsRestored = false;
        // A failed comparison returns from the lambda before the throw, so the exception check
        // would fail as well.
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, folders.replacement.swap(true, [&] {
            QCOMPARE(folderContent(folders.replacement.live), newData);
            throw std::runtime_error("install failed");
        }));
        folders.replacement.restore(true, [&] { settingsRestored = true; });
        QVERIFY(settingsRestored);
        QCOMPARE(folderContent(folders.replacement.live), oldData);
        // The new data is moved back to its staged place, not deleted.
        QCOMPARE(folderContent(folders.replacement.staged), newData);
        QVERIFY(!QFileInfo::exists(folders.replacement.backup));
        // Repeating the restore only runs its follow-up.
        int followUps = 0;
        folders.replacement.restore(true, [&] { ++followUps; });
        QCOMPARE(followUps, 1);
        QCOMPARE(folderContent(folders.replacement.live), oldData);
    }

    void computerWithoutDataFolder()
    {
        ReplacementFolders folders;
        fillFolder(folders.replacement.staged, "new:");
        // With no old folder there is nothing to set aside, so no backup may appear, and the
        // restore has to leave the live place empty again.
        folders.replacement.swap(false, [] {});
        QVERIFY(QFileInfo::exists(folders.replacement.live));
        QVERIFY(!QFileInfo::exists(folders.replacement.backup));
        folders.replacement.restore(false, [] {});
        QVERIFY(!QFileInfo::exists(folders.replacement.live));
        QVERIFY(QFileInfo::exists(folders.replacement.staged));
    }

    // The second rename failed: the old data waits in the backup and goes back.
    void swapStoppedAfterTheFirstMove()
    {
        ReplacementFolders folders;
        fillFolder(folders.replacement.live, "old:");
        const auto oldData = folderContent(folders.replacement.live);
        QVERIFY_THROWS_EXCEPTION(FileError, folders.replacement.swap(true, [] {})); // nothing staged
        // The old folder was moved away before the missing staged folder made the swap fail, so at
        // this moment its only copy is the backup.
        QVERIFY(!QFileInfo::exists(folders.replacement.live));
        folders.replacement.restore(true, [] {});
        QCOMPARE(folderContent(folders.replacement.live), oldData);
    }

    void restoreRefusesToOverwrite()
    {
        ReplacementFolders folders;
        fillFolder(folders.replacement.live, "live:");
        fillFolder(folders.replacement.staged, "staged:");
        // With all three places taken, putting the backup back would cost the live or the staged
        // data, so restore has to throw and leave the folders as they are.
        fillFolder(folders.replacement.backup, "backup:");
        const auto live = folderContent(folders.replacement.live);
        const auto backup = folderContent(folders.replacement.backup);
        QVERIFY_THROWS_EXCEPTION(FileError, folders.replacement.restore(true, [] {}));
        QCOMPARE(folderContent(folders.replacement.live), live);
        QCOMPARE(folderContent(folders.replacement.backup), backup);
    }
};

} // namespace

KIVORA_REGISTER_TEST(MigrationReplacementTest)
#include "MigrationReplacementTest.moc"
