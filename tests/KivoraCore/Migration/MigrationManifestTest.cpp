/*
 * Checks what a migration manifest accepts before any file is moved: paths, sizes, digests, the
 * version, the family identity and the free space. `manifestWith` builds a manifest that is valid
 * as it stands, and each test then spoils one thing, so the sentence thrown by `validate` can be
 * traced to that one cause. An empty sentence in the data means that the manifest passes. The last
 * test covers encoding and what counts as equal.
 */
#include "KivoraCore/Migration/MigrationManifest.h"
#include "tests/support/FailureMessage.h"
#include "tests/support/TestRegistry.h"

#include <QTest>

#include <limits>

using namespace kivora;
using kivora::test::pairingFailureOf;

namespace {

// The defaults give a valid entry: one byte in size and a digest of 32 bytes. The digest belongs
// to no real content, as only its length matters here.
MigrationEntry manifestEntry(const QString &path, qint64 size = 1, qsizetype digestLength = 32)
{
    return {path, size, QByteArray(digestLength, 'd')};
}

// The settings entry always comes last, after the given ones. Other tests depend on it: they
// change it through `last()` or drop it with `removeLast()`.
MigrationManifest manifestWith(const QList<MigrationEntry> &dataEntries, const QStringList &emptyDirectories = {})
{
    MigrationManifest manifest;
    manifest.id = QUuid::fromString(QStringLiteral("44444444-4444-4444-4444-444444444444"));
    manifest.name = QStringLiteral("客厅的电脑");
    manifest.profiles = 2;
    manifest.entries = dataEntries;
    manifest.entries.append(manifestEntry(QStringLiteral("settings")));
    manifest.emptyDirectories = emptyDirectories;
    return manifest;
}

} // namespace

// Needed for the column that holds a list of entries.
Q_DECLARE_METATYPE(kivora::MigrationEntry)

class MigrationManifestTest : public QObject {
    Q_OBJECT

private slots:
    void validation_data()
    {
        QTest::addColumn<QStringList>("paths");
        QTest::addColumn<QStringList>("emptyDirectories");
        QTest::addColumn<QString>("sentence");
        const QString invalid = MigrationManifest::invalidEntryText;
        QTest::newRow("settings alone") << QStringList{} << QStringList{} << QString();
        // Besides `settings`, an entry has to lie below `data/`. The rows break this in turn: no
        // name after the folder, a leading, doubled or trailing slash, `.` and `..` as parts,
        // other capitals in the fixed names, and another top folder.
        for (const char *path : {"data", "/data/a", "data//a", "data/a/", "data/./a", "data/../a", "Settings", "DATA/a",
                                 "other/a"}) {
            QTest::addRow("path %s", path) << QStringList{QString::fromUtf8(path)} << QStringList{} << invalid;
        }
        // Has a row of its own because the loop above works with C strings, which end at the first
        // NUL.
        QTest::newRow("path with NUL") << QStringList{QStringLiteral("data/a") + QChar(0) + QStringLiteral("b")}
                                       << QStringList{} << invalid;
        // Both paths are valid alone, but they would be one file on a file system that ignores
        // case.
        QTest::newRow("case clash") << QStringList{"data/A.txt", "data/a.txt"} << QStringList{}
                                    << MigrationManifest::fileClashText;
        // The same visible name, once with é as one character and once as e with a combining
        // accent. Paths are compared in a form where the two are equal.
        QTest::newRow("composed and decomposed") << QStringList{QString::fromUtf8("data/caf\u00e9"), QString::fromUtf8("data/cafe\u0301")}
                                                 << QStringList{} << MigrationManifest::fileClashText;
        // The order of the entries decides the sentence. Here the file `data/a` comes first and
        // the folder needed for `data/a/b` clashes with it; in the next row the folder is there
        // first and the file `data/A` clashes, again regardless of case.
        QTest::newRow("file then folder of that name") << QStringList{"data/a", "data/a/b"} << QStringList{}
                                                       << MigrationManifest::directoryClashText;
        QTest::newRow("folder then file of that name") << QStringList{"data/a/b", "data/A"} << QStringList{}
                                                       << MigrationManifest::fileClashText;
        QTest::newRow("empty folder named as a file") << QStringList{"data/X"} << QStringList{"data/x"}
                                                      << MigrationManifest::emptyDirectoryClashText;
        QTest::newRow("empty folder below a file") << QStringList{"data/a"} << QStringList{"data/a/b"}
                                                   << MigrationManifest::emptyDirectoryClashText;
        // Allowed: the folder is listed as empty although a file lies in it, but file and folder
        // do not compete for a name.
        QTest::newRow("empty folder that holds a file") << QStringList{"data/a/b"} << QStringList{"data/a"} << QString();
        QTest::newRow("empty folder: data") << QStringList{} << QStringList{"data"} << MigrationManifest::invalidEmptyDirectoryText;
        QTest::newRow("empty folder: settings") << QStringList{} << QStringList{"settings"}
                                                << MigrationManifest::invalidEmptyDirectoryText;
    }

    void validation()
    {
        QFETCH(QStringList, paths);
        QFETCH(QStringList, emptyDirectories);
        QFETCH(QString, sentence);
        QList<MigrationEntry> entries;
        for (const QString &path : paths)
            entries.append(manifestEntry(path));
        const MigrationManifest manifest = manifestWith(entries, emptyDirectories);
        QCOMPARE(pairingFailureOf([&] { manifest.validate(); }), sentence);
    }

    void sizesDigestsAndVersions_data()
    {
        QTest::addColumn<qint64>("version");
        QTest::addColumn<QList<MigrationEntry>>("entries");
        QTest::addColumn<QString>("sentence");
        const QString invalid = MigrationManifest::invalidEntryText;
        const qint64 largest = std::numeric_limits<qint64>::max();
        for (qint64 version : {0, 8, -1})
            QTest::addRow("version %lld", version) << version << QList<MigrationEntry>{} << MigrationManifest::versionText;
        QTest::newRow("version 1") << qint64(1) << QList<MigrationEntry>{} << QString();
        // These rows use version 7 and expect the sentence about entries, so the version is not
        // what fails them.
        QTest::newRow("negative size") << qint64(7) << QList{manifestEntry("data/a", -1)} << invalid;
        QTest::newRow("31-byte digest") << qint64(7) << QList{manifestEntry("data/a", 1, 31)} << invalid;
        QTest::newRow("33-byte digest") << qint64(7) << QList{manifestEntry("data/a", 1, 33)} << invalid;
        // 9,223,372,036,854,775,807 is the largest `qint64`, and one more byte no longer fits.
        // Each size is fine alone; the sum has to be checked before it overflows.
        QTest::newRow("sizes beyond 64 bits") << qint64(7) << QList{manifestEntry("data/a", largest), manifestEntry("data/b", 1)}
                                              << invalid;
    }

    void sizesDigestsAndVersions()
    {
        QFETCH(qint64, version);
        QFETCH(QList<MigrationEntry>, entries);
        QFETCH(QString, sentence);
        MigrationManifest manifest = manifestWith(entries);
        // The settings entry would add one byte to every total. At 0 the total depends on the
        // sizes in the row alone.
        manifest.entries.last().size = 0;
        manifest.version = version;
        QCOMPARE(pairingFailureOf([&] { manifest.validate(); }), sentence);
    }

    // Family and account come only together, and only with an installation; an installation may
    // stand alone. The first row has none of the three, so what it lacks is the settings entry.
    void familyIdentity_data()
    {
        QTest::addColumn<bool>("settings");
        QTest::addColumn<bool>("installation");
        QTest::addColumn<bool>("family");
        QTest::addColumn<bool>("account");
        QTest::addColumn<bool>("valid");
        QTest::newRow("no settings entry") << false << false << false << false << false;
        QTest::newRow("family without account") << true << true << true << false << false;
        QTest::newRow("account without family") << true << true << false << true << false;
        QTest::newRow("family without installation") << true << false << true << true << false;
        QTest::newRow("installation alone") << true << true << false << false << true;
        QTest::newRow("whole identity") << true << true << true << true << true;
    }

    void familyIdentity()
    {
        QFETCH(bool, settings);
        QFETCH(bool, installation);
        QFETCH(bool, family);
        QFETCH(bool, account);
        QFETCH(bool, valid);
        MigrationManifest manifest = manifestWith({manifestEntry("data/a")});
        // Removes the settings entry, which `manifestWith` puts at the end.
        if (!settings)
            manifest.entries.removeLast();
        if (installation)
            manifest.installation = QUuid::createUuid();
        if (family)
            manifest.family = QUuid::createUuid();
        if (account)
            manifest.account = QStringLiteral("KV1._abc");
        // Whichever part is missing, the sentence is the same.
        QCOMPARE(pairingFailureOf([&] { manifest.validate(); }), valid ? QString() : MigrationManifest::incompleteText);
    }

    void derivedValuesAndFreeSpace()
    {
        const MigrationManifest manifest = manifestWith({manifestEntry("data/A.sqlite", 10), manifestEntry("data/LocalAI/B.sqlite", 20),
                                                         manifestEntry("data/x.sqlite-wal", 30)});
        // 10 + 20 + 30, and 1 for the settings entry.
        QCOMPARE(manifest.totalSize(), 61);
        // Only `data/A.sqlite` counts as a database: the file under `data/LocalAI` and the one
        // ending in `-wal` are left out.
        QCOMPARE(manifest.databaseEntries().size(), 1);
        QCOMPARE(manifest.databaseEntries().first().path, QString("data/A.sqlite"));
        // The second number is taken off the total: 61 - 20 = 41 bytes are still needed, so 41 is
        // just enough and 40 is not.
        QCOMPARE(pairingFailureOf([&] { manifest.checkFreeSpace(41, 20); }), QString());
        QCOMPARE(pairingFailureOf([&] { manifest.checkFreeSpace(40, 20); }), MigrationManifest::noRoomText);
        // A second number outside 0 to 61 is refused even with plenty of room: -1 here, and 62 in
        // the next line, more than the whole total.
        QCOMPARE(pairingFailureOf([&] { manifest.checkFreeSpace(1000, -1); }), MigrationManifest::noRoomText);
        QCOMPARE(pairingFailureOf([&] { manifest.checkFreeSpace(1000, 62); }), MigrationManifest::noRoomText);
    }

    void codingAndEquality()
    {
        MigrationManifest manifest = manifestWith({manifestEntry("data/a", 5), manifestEntry("data/b", 6)}, {"data/empty"});
        manifest.installation = QUuid::createUuid();
        manifest.family = QUuid::createUuid();
        manifest.account = QStringLiteral("KV1._abc");
        QCOMPARE(MigrationManifest::decode(manifest.encoded()), manifest);
        MigrationManifest reordered = manifest;
        // Swaps the two data entries and leaves the settings entry last. The order of entries is
        // part of equality.
        std::swap(reordered.entries[0], reordered.entries[1]);
        QVERIFY(!(reordered == manifest));
        // Copied before the name of `manifest` changes, so the two differ in nothing but the
        // spelling of é, which does not count as a difference.
        MigrationManifest decomposed = manifest;
        decomposed.name = QString::fromUtf8("cafe\u0301");
        manifest.name = QString::fromUtf8("caf\u00e9");
        QVERIFY(decomposed == manifest);
    }
};

KIVORA_REGISTER_TEST(MigrationManifestTest)
#include "MigrationManifestTest.moc"
