/*
 * Runs the shared keychain contract against FileKeychainBackend and adds checks of what the store
 * leaves on disk: file modes, names, the order file and the answers when its folder can't be used.
 * makeBackend() puts the store in a Keychain folder inside a fresh temporary one, so a test can
 * look both inside the store and around it. One test opens a second backend on the same folder and
 * another rewrites the order file, to see what is read back from disk.
 */
#include "KivoraPlatform/Keychain/FileKeychainBackend.h"
#include "tests/KivoraPlatform/Keychain/KeychainBackendContract.h"
#include "tests/support/FileMode.h"
#include "tests/support/TestRegistry.h"

#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>


using namespace kivora;

namespace {

QStringList everythingBelow(const QString &folder)
{
    QStringList paths;
    // Hidden is needed to list names that begin with a dot, such as a leftover .pending file. The
    // folder itself isn't in the result.
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext())
        paths.append(it.next());
    return paths;
}

} // namespace

class FileKeychainBackendTest : public test::KeychainBackendContract {
    Q_OBJECT

protected:
    std::shared_ptr<KeychainBackend> makeBackend() override
    {
        // The previous test's folder is deleted here; cleanup() has by then let go of the backend
        // that used it.
        m_temporary = std::make_unique<QTemporaryDir>();
        return std::make_shared<FileKeychainBackend>(folder());
    }

    QString folder() const { return m_temporary->filePath("Keychain"); }

private slots:
    void foldersAndFilesAreOwnerOnly()
    {
        QCOMPARE(backend().add(service(), "key", "secret"), 0);
        QCOMPARE(backend().add(service(), "other", "secret"), 0);
        QCOMPARE(backend().update(service(), "key", "newer"), 0);
        const QStringList paths = everythingBelow(folder());
        QCOMPARE(paths.size(), 4); // the service folder, two items, the order file
        QCOMPARE(kivora::test::fileModeOf(folder()), 0700u);
        for (const QString &path : paths) {
            const bool isFolder = QFileInfo(path).isDir();
            QVERIFY2(!QFileInfo(path).fileName().startsWith(".pending"), qPrintable(path));
            QCOMPARE(kivora::test::fileModeOf(path), isFolder ? 0700u : 0600u);
        }
    }

    void hostileAccountNamesStayInsideTheFolder()
    {
        for (const char *account : {"../../x", "../outside", "/tmp/absolute", "..", "a/../../b"})
            QCOMPARE(backend().add(service(), account, "payload"), 0);
        for (const QString &path : everythingBelow(m_temporary->path())) {
            // The slash keeps a sibling whose name merely begins with Keychain from passing as
            // part of the store.
            QVERIFY2(path == folder() || path.startsWith(folder() + "/"), qPrintable(path));
            QVERIFY2(!QFileInfo(path).fileName().contains(".."), qPrintable(path));
        }
        // Used as a plain path from the service folder, "../../x" would climb out of it and out of
        // Keychain and land here.
        QVERIFY(!QFileInfo::exists(m_temporary->filePath("x")));
        QCOMPARE(backend().accounts(service()).accounts.size(), 5);
    }

    void reopeningKeepsItemsAndOrder()
    {
        // The names are added out of alphabetical order, so a reopened store that merely sorted
        // them would fail.
        for (const char *account : {"c", "a", "b"})
            QCOMPARE(backend().add(service(), account, QByteArray("value of ") + account), 0);
        FileKeychainBackend reopened(folder());
        QCOMPARE(reopened.accounts(service()).accounts, (QStringList{"c", "a", "b"}));
        QCOMPARE(reopened.load(service(), "a").data, QByteArray("value of a"));
        QCOMPARE(reopened.add(service(), "a", "again"), KeychainStatus::duplicateItem);
    }

    void itemsMissingFromTheOrderFileAreStillListed()
    {
        for (const char *account : {"first", "second"})
            QCOMPARE(backend().add(service(), account, "v"), 0);
        const QStringList orderFiles = everythingBelow(folder()).filter(QRegularExpression("/order$"));
        QCOMPARE(orderFiles.size(), 1);
        // As after an add that was interrupted before the order file was saved.
        QFile order(orderFiles.first());
        QVERIFY(order.open(QIODevice::WriteOnly | QIODevice::Truncate));
        order.write("item-bm8tc3VjaC1pdGVt\n"); // and a stale entry, of "no-such-item"
        order.close();
        // The order file now names neither item, so their order is open and the test sorts them
        // before comparing. The stale entry must not appear, as no item stands behind it.
        QStringList listed = backend().accounts(service()).accounts;
        listed.sort();
        QCOMPARE(listed, (QStringList{"first", "second"}));
        QCOMPARE(backend().add(service(), "third", "v"), 0);
        QCOMPARE(backend().accounts(service()).accounts.size(), 3);
    }

    void unusableFolderIsUnavailableNotMissing()
    {
        // A regular file where the store's parent folder should be.
        QFile blocker(m_temporary->filePath("blocked"));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        FileKeychainBackend blocked(m_temporary->filePath("blocked/Keychain"));
        // itemNotFound would tell the caller that nothing is stored, while here the store can't be
        // reached at all.
        QCOMPARE(blocked.load(service(), "key").status, KeychainStatus::notAvailable);
        QCOMPARE(blocked.update(service(), "key", "v"), KeychainStatus::notAvailable);
        QCOMPARE(blocked.add(service(), "key", "v"), KeychainStatus::notAvailable);
        QCOMPARE(blocked.remove(service(), "key"), KeychainStatus::notAvailable);
        QCOMPARE(blocked.accounts(service()).status, KeychainStatus::notAvailable);
    }

    void overlongAccountIsRefused()
    {
        const QString account(200, QLatin1Char('a'));
        QCOMPARE(backend().add(service(), account, "v"), KeychainStatus::parameterError);
        // The add is refused as a bad parameter, but looking up such a name is an ordinary miss,
        // and the refusal leaves no trace in the listing.
        QCOMPARE(backend().load(service(), account).status, KeychainStatus::itemNotFound);
        QVERIFY(backend().accounts(service()).accounts.isEmpty());
    }

private:
    std::unique_ptr<QTemporaryDir> m_temporary;
};

KIVORA_REGISTER_TEST(FileKeychainBackendTest)
#include "FileKeychainBackendTest.moc"
