// Opening the video cache: what an earlier run left in "Pending" is sealed, adopted or
// deleted; unreadable items are set aside instead of stopping every later start; entries
// are listed, judged and sorted.

#include "KivoraCore/Foundation/KivoraError.h"
#include "KivoraCore/Foundation/UuidText.h"
#include "KivoraCore/VideoCache/VideoCacheStore.h"
#include "tests/KivoraCore/VideoCache/CacheTestKit.h"
#include "tests/support/TestRegistry.h"

#include <QFileInfo>
#include <QTemporaryDir>
#include <QtTest>

namespace kivora {

namespace {

// Hidden names are listed too, so a stray dot file in a folder that should be empty fails the
// comparison. Names come sorted, and a folder that does not exist gives an empty list.
QStringList openingItems(const QString &folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
}

// Qt reports the owner's rights and the current user's rights as separate bits, so both sets are
// named here. The group and other bits are left out, which makes equality with this value mean
// that nobody else can list or enter the folder.
QFileDevice::Permissions privateFolderMode()
{
    return QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner | QFileDevice::ReadUser
           | QFileDevice::WriteUser | QFileDevice::ExeUser;
}

} // namespace

class CacheOpeningTest : public QObject {
    Q_OBJECT

private slots:
    // Qt Test calls this before every test function and every data row, so no case sees another's
    // files or key. `reset` also deletes the previous temporary folder. The cache folder itself is
    // only named, not made: a test that writes straight into it has to create it first.
    void init()
    {
        m_root.reset(new QTemporaryDir);
        m_folder = m_root->filePath(QStringLiteral("Kivora/VideoCache"));
        m_pending = QDir(m_folder).filePath(QStringLiteral("Pending"));
        m_key = Crypto::randomBytes(32);
    }

    void firstStartMakesPrivateFolders()
    {
        VideoCacheStore cache(m_folder, m_key, test::cacheTestServices());
        QVERIFY(cache.entries().isEmpty());
        QVERIFY(cache.pausedShares().isEmpty());
        // The mask keeps all four groups of permission bits (owner, user, group, other), so a
        // right given to the group or to others makes the comparison fail instead of going
        // unnoticed.
        QCOMPARE(QFileInfo(m_folder).permissions() & 0x7777, privateFolderMode());
        QCOMPARE(QFileInfo(m_pending).permissions() & 0x7777, privateFolderMode());
    }

    // Follows one finished download through the whole path: sealed after the constructor returns,
    // moved from "Pending" to the cache's own folder under the same id, screened, and readable
    // again with the key.
    void completeDownloadIsSealedAfterOpening()
    {
        const LibraryVideo video = test::cacheWebVideo(QStringLiteral("恐龙"), QStringLiteral("https://v.example/a"));
        const QUuid id = QUuid::createUuid();
        const QByteArray plain = Crypto::randomBytes(600'000);
        const QString item = test::cacheItem(m_pending, id);
        test::makeCachePendingDownload(item, id, m_key, video, plain);
        // A vault file of an interrupted sealing lies beside the download.
        test::writeCacheFile(test::cacheItem(item, QUuid::createUuid()), "half");

        VideoCacheStore cache(m_folder, m_key, test::cacheTestServices());
        // Both checks come straight after the constructor, before a QTRY macro runs the event
        // loop. The sealing is still under way then, and the video must not count as playable
        // until it ends.
        QVERIFY(cache.isSealingLeftovers());
        QVERIFY(!cache.allowsPlayback(video));
        QTRY_VERIFY_WITH_TIMEOUT(!cache.isSealingLeftovers(), 20'000);
        QCOMPARE(cache.entries().size(), 1);
        // Then it is screened, and its review copy is gone with the screening.
        QTRY_VERIFY(!cache.screening());
        QCOMPARE(cache.entries().first().record->review->state, VideoReview::State::clear);
        // The whole pending folder has to go, the half-written vault file included, not just the
        // download that was sealed.
        QCOMPARE(openingItems(m_pending), QStringList{});
        const CachedVideo &entry = cache.entries().first();
        QCOMPARE(entry.id, id);
        QCOMPARE(entry.name, QStringLiteral("恐龙"));
        QVERIFY(!entry.damaged);
        // The vault file is decrypted from its final folder and compared byte for byte, so a copy
        // that was cut or sealed under another key would show here: the helper returns an empty
        // array for a file it cannot read whole.
        QCOMPARE(test::cacheVaultPlaintext(entry.record->media, test::cacheItem(m_folder, id), m_key), plain);
        // Exactly one vault file, the record and no download.
        QCOMPARE(openingItems(test::cacheItem(m_folder, id)).size(), 3);
        QVERIFY(!QFile::exists(QDir(test::cacheItem(m_folder, id)).filePath(QStringLiteral("download"))));
    }

    // `kind` chooses how the pending folder is built, and `adopted` says whether it must become an
    // entry. Only the first row holds a whole vault file with a record bound to the folder's own
    // id.
    void pendingFoldersAreSettled_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("adopted");
        QTest::newRow("sealed, no download") << QStringLiteral("sealed") << true;
        QTest::newRow("vault file one byte short") << QStringLiteral("short") << false;
        QTest::newRow("only a descriptor") << QStringLiteral("descriptor") << false;
        QTest::newRow("record of another folder") << QStringLiteral("foreign") << false;
    }

    void pendingFoldersAreSettled()
    {
        QFETCH(QString, kind);
        QFETCH(bool, adopted);
        const LibraryVideo video = test::cacheWebVideo(QStringLiteral("海洋"), QStringLiteral("https://v.example/b"));
        const QUuid id = QUuid::createUuid();
        const QString item = test::cacheItem(m_pending, id);
        // The helper makes a descriptor and a download. Removing the download leaves a folder that
        // has nothing to seal.
        if (kind == QLatin1String("descriptor")) {
            test::makeCachePendingDownload(item, id, m_key, video, "x");
            QFile::remove(QDir(item).filePath(QStringLiteral("download")));
        } else {
            // The record is sealed bound to an id. For "foreign" that id is a fresh one, so it
            // differs from the id the folder is named after and the record must not be accepted
            // there.
            const QUuid boundTo = kind == QLatin1String("foreign") ? QUuid::createUuid() : id;
            const CacheRecord record = test::makeCacheCopy(item, boundTo, m_key, video, Crypto::randomBytes(5000),
                                                           VideoReview::State::clear);
            // The record keeps the full `encryptedBytes`, while the file is cut to one byte less.
            // A single missing byte is enough to reject the copy.
            if (kind == QLatin1String("short"))
                QFile(QDir(item).filePath(record.media.fileName())).resize(record.encryptedBytes - 1);
        }
        VideoCacheStore cache(m_folder, m_key, test::cacheTestServices());
        // No waiting is needed here, unlike for a download that still has to be sealed: these
        // folders are settled by the time the constructor returns. "Pending" ends up empty in
        // every row, whether the folder was adopted or deleted.
        QCOMPARE(openingItems(m_pending), QStringList{});
        QCOMPARE(cache.entries().size(), adopted ? 1 : 0);
        // A rejected folder is deleted, not set aside. Setting aside is reported to the user, and
        // none of these rows may cause such a report.
        QVERIFY(cache.setAside().isEmpty());
    }

    // Two folders carry the same id, one already in the cache and one in "Pending". The entry in
    // the cache wins even though the pending copy is complete and valid.
    void pendingFolderOfAnExistingEntryIsDropped()
    {
        const LibraryVideo video = test::cacheWebVideo(QStringLiteral("旧的"), QStringLiteral("https://v.example/c"));
        const QUuid id = QUuid::createUuid();
        const CacheRecord kept = test::makeCacheCopy(test::cacheItem(m_folder, id), id, m_key, video, "kept", VideoReview::State::clear);
        test::makeCacheCopy(test::cacheItem(m_pending, id), id, m_key, video, "newer", VideoReview::State::clear);
        VideoCacheStore cache(m_folder, m_key, test::cacheTestServices());
        QCOMPARE(cache.entries().size(), 1);
        // The two copies hold different bytes ("kept" and "newer"), so comparing the whole record,
        // media included, tells which of them survived.
        QCOMPARE(cache.entries().first().record, std::optional(kept));
        QCOMPARE(openingItems(m_pending), QStringList{});
    }

    void unreadableDescriptorIsSetAsideOnce()
    {
        const LibraryVideo video = test::cacheWebVideo(QStringLiteral("坏的"), QStringLiteral("https://v.example/d"));
        const QUuid id = QUuid::createUuid();
        // Sealed under a key that has since been replaced.
        test::makeCachePendingDownload(test::cacheItem(m_pending, id), id, Crypto::randomBytes(32), video, "plain video");
        {
            // The inner block ends the first store before the folder is opened a second time, so
            // the second opening starts from what is on disk.
            VideoCacheStore cache(m_folder, m_key, test::cacheTestServices());
            // The message names the item by the text of its id, which is also its folder name, so
            // that a person can find it under "Set aside".
            QCOMPARE(cache.setAside(), QStringList{QStringLiteral("缓存中的“%1”无法读取，已移到“Set aside”："
                                                                  "内容已损坏，或不是用这台电脑的密钥保存的。")
                                                       .arg(uuidText(id))});
            // Without a readable descriptor the download cannot be tied to a video, so no sealing
            // may start for it although the plain file is there.
            QVERIFY(!cache.isSealingLeftovers());
            QCOMPARE(openingItems(m_pending), QStringList{});
        }
        // Kept for a person to look at, out of the cache's way: the next start is clean.
        const QString aside = QDir(m_folder).filePath(QStringLiteral("Set aside"));
        QCOMPARE(openingItems(aside), QStringList{uuidText(id)});
        VideoCacheStore again(m_folder, m_key, test::cacheTestServices());
        // The list covers only what this opening moved. The folder from the first opening still
        // lies in "Set aside" but is not reported again.
        QVERIFY(again.setAside().isEmpty());
    }

    void pausedSharesUnderAnotherKeyAreSetAside()
    {
        // No store has been opened yet, so the folder has to exist before a file can be written
        // into it.
        QDir().mkpath(m_folder);
        const SharedCacheKey key{QUuid::createUuid(), QUuid::createUuid(), QUrl(QStringLiteral("https://v.example/e"))};
        // The list belongs to the whole cache and not to one item, so it is sealed without an id
        // to bind it to. The random key makes it unreadable for the store below.
        CacheSealedFile::writeAtomically(QDir(m_folder).filePath(QStringLiteral("paused-shares")),
                                         QJsonArray{key.toJson()}, Crypto::randomBytes(32), std::nullopt);
        VideoCacheStore cache(m_folder, m_key, test::cacheTestServices());
        QVERIFY(cache.pausedShares().isEmpty());
        // An unreadable list counts as an empty one and costs a single report; the cache still
        // opens.
        QCOMPARE(cache.setAside().size(), 1);
        // Written again under the right key, it is read back.
        cache.setSharePaused(true, key);
        // The first store is still open here, so the second can find the key only if
        // `setSharePaused` has already written it to disk.
        VideoCacheStore again(m_folder, m_key, test::cacheTestServices());
        QCOMPARE(again.pausedShares(), QSet<SharedCacheKey>{key});
    }

    // Builds six items, each with a different state, and checks the listing in one go: which are
    // marked damaged, which keep their name, and in what order they come.
    void entriesAreJudgedAndSorted()
    {
        // `id` names the folder and `boundTo` is the id the record is sealed to. The copy is
        // readable only when the two are equal, which is how "Copied" below is made to look like a
        // folder copied under a new name.
        const auto copy = [this](const QString &name, const QUuid &id, const QUuid &boundTo) {
            const LibraryVideo video = test::cacheWebVideo(name, QStringLiteral("https://v.example/") + name);
            return test::makeCacheCopy(test::cacheItem(m_folder, id), boundTo, m_key, video, "video of " + name.toUtf8(),
                                       VideoReview::State::clear);
        };
        const QUuid ten = QUuid::createUuid(), two = QUuid::createUuid(), marked = QUuid::createUuid(),
                    copied = QUuid::createUuid(), cut = QUuid::createUuid(), plainFile = QUuid::createUuid();
        copy(QStringLiteral("Video 10"), ten, ten);
        copy(QStringLiteral("video 2"), two, two);
        copy(QStringLiteral("Marked"), marked, marked);
        // An empty file called "damaged" is enough to mark the entry. The vault file and the
        // record beside it are intact, so the name can still be read.
        test::writeCacheFile(QDir(test::cacheItem(m_folder, marked)).filePath(QStringLiteral("damaged")), {});
        copy(QStringLiteral("Copied"), copied, QUuid::createUuid());
        const CacheRecord shortened = copy(QStringLiteral("Cut"), cut, cut);
        // The record is left as it was and only the vault file shrinks to 10 bytes, so this entry
        // is damaged but keeps its name.
        QFile(QDir(test::cacheItem(m_folder, cut)).filePath(shortened.media.fileName())).resize(10);
        // A plain file stands where an item's folder should be. It has no record, so its id can
        // come only from its file name.
        test::writeCacheFile(test::cacheItem(m_folder, plainFile), {});

        VideoCacheStore cache(m_folder, m_key, test::cacheTestServices());
        QStringList listed;
        for (const CachedVideo &entry : cache.entries())
            listed.append(entry.name + (entry.damaged ? QStringLiteral(" (damaged)") : QString()));
        // Names compare without regard to case and numbers by value, so "video 2" comes before
        // "Video 10". Damaged entries with a readable record sort among the others by name.
        // "Copied" and the plain file have no usable record, so both appear under the same
        // placeholder name.
        QCOMPARE(listed, (QStringList{QStringLiteral("Cut (damaged)"), QStringLiteral("Marked (damaged)"),
                                      QStringLiteral("video 2"), QStringLiteral("Video 10"),
                                      QStringLiteral("无法读取的缓存 (damaged)"), QStringLiteral("无法读取的缓存 (damaged)")}));
        // Two entries share the placeholder name, so the plain file's entry is looked up by id.
        const auto plainEntry = std::find_if(cache.entries().cbegin(), cache.entries().cend(),
                                             [&](const CachedVideo &e) { return e.id == plainFile; });
        // The empty file adds nothing to the size, while the total below still counts the other
        // items.
        QCOMPARE(plainEntry->bytes, 0);
        QVERIFY(cache.cachedBytes() > 0);
    }

    // A review carries the id of the copy it was made for. Saving one with another id must throw
    // and leave the stored record as it was.
    void reviewOfAnotherCopyIsRefused()
    {
        const LibraryVideo video = test::cacheWebVideo(QStringLiteral("审核"), QStringLiteral("https://v.example/f"));
        const QUuid id = QUuid::createUuid();
        test::makeCacheCopy(test::cacheItem(m_folder, id), id, m_key, video, "copy", VideoReview::State::pending);
        VideoCacheStore cache(m_folder, m_key, test::cacheTestServices());
        const QString record = QDir(test::cacheItem(m_folder, id)).filePath(QStringLiteral("record"));
        QFile file(record);
        QVERIFY(file.open(QIODevice::ReadOnly));
        // The sealed bytes are kept as they lie on disk, so even a rewrite with the same content
        // but a fresh encryption would probably be noticed.
        const QByteArray sealed = file.readAll();
        try {
            // The stored review's version is the id of the entry's media; a fresh id stands for a
            // review of a copy that has since been replaced.
            cache.saveReview(VideoReview{QUuid::createUuid(), VideoReview::State::approved, {}}, cache.entries().first());
            QFAIL("saved a review of another copy");
        } catch (const PairingFailure &error) {
            QCOMPARE(error.message(), QStringLiteral("视频版本已变化。"));
        }
        // The file is closed and opened again by name. Had the record been replaced by a new file,
        // the old handle could still show the old bytes.
        file.close();
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), sealed);
    }

private:
    // Owns the temporary folder; replacing or destroying it removes everything the test wrote.
    std::unique_ptr<QTemporaryDir> m_root;
    QString m_folder;
    QString m_pending;
    QByteArray m_key;
};

KIVORA_REGISTER_TEST(CacheOpeningTest)

} // namespace kivora

#include "CacheOpeningTest.moc"
