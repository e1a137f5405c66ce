// The chat's local database on real SQLite files: its name and schema, the pending queue,
// unread flags, voice bytes, pages of cloud changes with their cursor, and its file modes.
#include "KivoraCore/Chat/ChatEndpoint.h"
#include "KivoraCore/Chat/ChatStore.h"
#include "KivoraCore/Database/Database.h"
#include "KivoraPlatform/Crypto/Crypto.h"
#include "tests/support/TestRegistry.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

using namespace kivora;

namespace {

// The ids are fixed so that the identity text, and with it the file name, can be written out in a
// test. Only the generation varies.
ChatEndpoint chatStoreEndpoint(qint64 generation = 3)
{
    return {QUuid("{0f5c2a9e-7e32-4d0b-9a51-3f1d2b4c5e6f}"), QUuid("{a1b2c3d4-e5f6-4a7b-8c9d-0e1f2a3b4c5d}"),
            QUuid("{11111111-2222-4333-8444-555555555555}"), generation, QStringLiteral("_owner"), std::nullopt,
            std::nullopt, std::nullopt};
}

// The family and child ids are random and do not match the endpoint; the cases turn on contact,
// sender, date and id. Messages come from the child unless a case says otherwise.
ChatMessage chatStoreMessage(const QUuid &contact, double date, ChatSide sender = ChatSide::child,
                             const QUuid &id = QUuid::createUuid())
{
    return {id, QUuid::createUuid(), QUuid::createUuid(), contact, sender, Date(date), QStringLiteral("话 %1").arg(date),
            std::nullopt};
}

mode_t chatFileMode(const QString &path)
{
    // Zeroed first, so a path that cannot be read gives mode 0 and fails the comparison instead of
    // giving a random value.
    struct stat info {};
    ::stat(QFile::encodeName(path).constData(), &info);
    // Drops the file type bits and keeps the permissions for owner, group and others.
    return info.st_mode & 0777;
}

// Keeps the order of the list, so a comparison also checks how a page is sorted.
QList<double> chatDates(const QList<ChatMessage> &messages)
{
    QList<double> dates;
    for (const ChatMessage &message : messages)
        dates.append(message.date.secondsSinceReferenceDate());
    return dates;
}

/// Markers of lost records made at the Unix seconds `times`.
QList<LostChatMessage> lostMarkersAt(const QList<int> &times)
{
    QList<LostChatMessage> markers;
    for (const int time : times)
        markers.append({QUuid::createUuid(), Date::fromUnixSeconds(1'700'000'000 + time), QStringLiteral("_mum")});
    return markers;
}

// The reverse of lostMarkersAt(), in the order given: a marker at 1,700,000,050 gives 50. Rounding
// is needed because the dates are floating-point numbers that pass through a conversion between
// epochs.
QList<int> lostMarkerTimes(const QList<LostChatMessage> &markers)
{
    QList<int> times;
    for (const LostChatMessage &marker : markers)
        times.append(qRound(marker.date.unixSeconds() - 1'700'000'000));
    return times;
}

// timeRange(50, 3) gives 50, 51, 52; a count of 0 gives an empty list.
QList<int> timeRange(int first, int count)
{
    QList<int> times;
    for (int time = first; time < first + count; ++time)
        times.append(time);
    return times;
}

} // namespace

// Each case works in a folder of its own, while the two contact ids are made once and shared,
// which does no harm because no case sees another one's file.
class ChatStoreTest : public QObject {
    Q_OBJECT

    QTemporaryDir m_root;
    QString m_folder;
    const QUuid m_mum = QUuid::createUuid();
    const QUuid m_dad = QUuid::createUuid();

    std::unique_ptr<ChatStore> openStore() { return ChatStore::open(chatStoreEndpoint(), m_folder); }
    // Reads through a connection of its own, so it counts the rows really in the file and not what
    // the store chooses to return. The table name is joined into the text because SQL cannot bind
    // one as a parameter; callers pass literals.
    qint64 rowCount(ChatStore &store, const QString &table)
    {
        Database db(store.path());
        return db.fetchScalar<qint64>(QStringLiteral("SELECT count(*) FROM ") + table);
    }

private slots:
    // Only picks a new path. The folder itself appears when the store is opened, which lets a case
    // check the mode it is created with.
    void init()
    {
        m_folder = QDir(m_root.path()).filePath(QStringLiteral("FamilyChat-%1").arg(QUuid::createUuid().toString(QUuid::Id128)));
    }

    void fileIsNamedByTheIdentityDigestInAPrivateFolder()
    {
        const ChatEndpoint endpoint = chatStoreEndpoint();
        // The ids are in upper case without braces, and the three unset optional fields leave the
        // ending child//. The file name is a digest of this text, so any change in case or
        // separators would lead to another file and the stored chat would no longer be found.
        const QString identity = "_owner/0F5C2A9E-7E32-4D0B-9A51-3F1D2B4C5E6F/A1B2C3D4-E5F6-4A7B-8C9D-0E1F2A3B4C5D/"
                                 "11111111-2222-4333-8444-555555555555/3/child//";
        QCOMPARE(endpoint.identityText(), identity);
        const std::unique_ptr<ChatStore> store = openStore();
        // The expected name is worked out here from the literal text: 64 lower-case hex digits and
        // the suffix.
        QCOMPARE(QFileInfo(store->path()).fileName(),
                 QString::fromLatin1(Crypto::sha256(identity.toUtf8()).toHex()) + ".sqlite");
        QCOMPARE(chatFileMode(m_folder), mode_t(0700));
        // A write comes before the loop so that any side files SQLite keeps next to the database
        // exist by then and have their modes checked too.
        store->save(chatStoreMessage(m_mum, 1), QByteArray("voice"));
        for (const QString &name : QDir(m_folder).entryList(QDir::Files))
            QCOMPARE(chatFileMode(QDir(m_folder).filePath(name)), mode_t(0600));

        // Only the generation differs, 4 instead of 3, and that is enough for a separate file in
        // the same folder.
        const std::unique_ptr<ChatStore> otherGeneration = ChatStore::open(chatStoreEndpoint(4), m_folder);
        QVERIFY(otherGeneration->path() != store->path());
        QCOMPARE(QFileInfo(otherGeneration->path()).dir(), QFileInfo(store->path()).dir());
    }

    void schemaIsTheStoredOne()
    {
        const std::unique_ptr<ChatStore> store = openStore();
        Database db(store->path());
        // SQLite makes its own indexes for the TEXT primary keys and stores no SQL for them; the
        // condition leaves those out. Sorting by name makes the order match the list below.
        const std::vector<Row> rows = db.fetchAll("SELECT name, sql FROM sqlite_master WHERE sql IS NOT NULL ORDER BY name");
        QStringList schema;
        for (const Row &row : rows)
            schema.append(row.get<QString>(0) + ": " + row.get<QString>(1));
        // SQLite keeps the text of a CREATE statement, so line breaks and spacing inside it count
        // in this comparison as well.
        QCOMPARE(schema, QStringList({
            "audio: CREATE TABLE audio(id TEXT PRIMARY KEY, bytes BLOB NOT NULL)",
            "history: CREATE INDEX history ON message(contact, time, id)",
            "lost: CREATE TABLE lost(id TEXT PRIMARY KEY, time REAL NOT NULL, author TEXT NOT NULL)",
            "message: CREATE TABLE message(\n    id TEXT PRIMARY KEY, contact TEXT NOT NULL, time REAL NOT NULL,\n"
            "    payload BLOB NOT NULL, pending INTEGER NOT NULL, unread INTEGER NOT NULL)",
            "pending: CREATE INDEX pending ON message(time, id) WHERE pending = 1",
            "state: CREATE TABLE state(key TEXT PRIMARY KEY, value BLOB NOT NULL)",
            "unread: CREATE INDEX unread ON message(contact) WHERE unread = 1",
        }));
    }

    void savingKeepsTheFirstCopyAndItsVoice()
    {
        const std::unique_ptr<ChatStore> store = openStore();
        const ChatMessage voice = chatStoreMessage(m_mum, 10);
        store->save(voice, QByteArray("first"));
        // The same id with another text and other voice bytes. The second save must change neither
        // the message nor the audio.
        ChatMessage again = voice;
        again.text = "改过";
        store->save(again, QByteArray("second"));
        QCOMPARE(store->pendingMessages(), QList<ChatMessage>{voice});
        QCOMPARE(store->audio(voice.id), QByteArray("first"));
        // A message saved on this device is pending but does not count as unread.
        QCOMPARE(store->unreadCount(m_mum), 0);
        Database db(store->path());
        const Row row = *db.fetchOne("SELECT id, contact, time, pending, unread FROM message");
        // Ids are stored in upper case without braces, while QUuid writes lower case, hence the
        // conversion.
        QCOMPARE(row.get<QString>(0), voice.id.toString(QUuid::WithoutBraces).toUpper());
        QCOMPARE(row.get<QString>(1), m_mum.toString(QUuid::WithoutBraces).toUpper());
        // The column counts seconds from the Unix epoch, while Date counts from its reference
        // date: 10 is stored as 10 plus the offset.
        QCOMPARE(row.get<double>(2), 10 + Date::unixEpochOffset);
        QCOMPARE(row.get<qint64>(3), 1);
    }

    void pagesConfirmSentMessagesAndNeverUnreadAgain()
    {
        const std::unique_ptr<ChatStore> store = openStore();
        const ChatMessage mine = chatStoreMessage(m_mum, 1);
        store->save(mine, std::nullopt);
        const ChatMessage reply = chatStoreMessage(m_mum, 2, ChatSide::parent);
        // The page brings back the device's own message, which confirms it and takes it off the
        // queue. Only the reply comes from the other side, so two messages give one unread.
        store->apply({{mine, reply}, {}, "t1", false}, ChatSide::child, std::nullopt);
        QVERIFY(store->pendingMessages().isEmpty());
        QCOMPARE(store->unreadCount(m_mum), 1);
        QCOMPARE(store->latestUnread(m_mum), reply);
        store->markRead(m_mum);
        // The same reply arrives once more. Its row already exists and stays read, but the cursor
        // still moves on to "t2".
        store->apply({{reply}, {}, "t2", false}, ChatSide::child, std::nullopt);
        QCOMPARE(store->unreadCount(m_mum), 0);
        QCOMPARE(store->state(ChatStore::cursorKey), QByteArray("t2"));
        QVERIFY(!store->latestUnread(m_mum));
        // A key that was never written gives no value, which callers can tell from an empty one.
        QVERIFY(!store->state("never written"));
        QCOMPARE(store->unreadCount(m_dad), 0);
    }

    void deletionsSparePendingMessages()
    {
        const std::unique_ptr<ChatStore> store = openStore();
        const ChatMessage waiting = chatStoreMessage(m_mum, 1);
        const ChatMessage sent = chatStoreMessage(m_mum, 2);
        store->save(waiting, QByteArray("a"));
        store->save(sent, QByteArray("b"));
        // From here on the second message is no longer pending, the only difference between the
        // two that matters to the deletion below.
        store->markSent(sent.id);
        // Both ids are reported as deleted. The sent message goes together with its voice; the
        // waiting one stays with its own, since it has yet to be sent and this may be the only
        // copy.
        store->apply({{}, {waiting.id, sent.id}, "t", false}, ChatSide::child, std::nullopt);
        QCOMPARE(store->page(m_mum, 10), QList<ChatMessage>{waiting});
        QCOMPARE(store->audio(waiting.id), QByteArray("a"));
        QVERIFY(!store->audio(sent.id));
    }

    void aFullReadRemovesSentMessagesItDidNotList()
    {
        const std::unique_ptr<ChatStore> store = openStore();
        const ChatMessage waiting = chatStoreMessage(m_mum, 1);
        const ChatMessage kept = chatStoreMessage(m_mum, 2, ChatSide::parent);
        const ChatMessage gone = chatStoreMessage(m_mum, 3, ChatSide::parent);
        store->save(waiting, std::nullopt);
        store->apply({{kept, gone}, {}, "t", false}, ChatSide::child, std::nullopt);
        store->saveAudio("gone voice", gone.id);
        // The argument is the set of ids a full read listed. The waiting message is not in it and
        // stays because it is pending; the third one was received, is missing from the set and
        // goes.
        store->removeSentMessagesOutside({kept.id});
        QCOMPARE(store->page(m_mum, 10), (QList<ChatMessage>{waiting, kept}));
        QVERIFY(!store->audio(gone.id));
        // Counts the table itself, so that voice bytes without a message would show up.
        QCOMPARE(rowCount(*store, "audio"), 0);
    }

    void aPhoneKeepsOnlyItsOwnConversation()
    {
        const std::unique_ptr<ChatStore> store = openStore();
        const ChatMessage toMum = chatStoreMessage(m_mum, 1);
        const ChatMessage toDad = chatStoreMessage(m_dad, 2);
        // On the parent side without a contact there is no conversation to keep, so both messages
        // are skipped.
        store->apply({{toMum, toDad}, {}, "t", false}, ChatSide::parent, std::nullopt);
        QCOMPARE(rowCount(*store, "message"), 0);
        // With mum as the contact the same page leaves one message. It was written by the child,
        // so here it counts as unread.
        store->apply({{toMum, toDad}, {}, "t", false}, ChatSide::parent, m_mum);
        QCOMPARE(store->page(m_mum, 5), QList<ChatMessage>{toMum});
        QCOMPARE(store->unreadCount(m_mum), 1);
        QCOMPARE(store->page(m_dad, 5), QList<ChatMessage>());
    }

    void pagesGiveTheNewestOldestFirst()
    {
        const std::unique_ptr<ChatStore> store = openStore();
        QList<ChatMessage> messages;
        // Mixed on purpose, so that the order of insertion cannot pass for the order by date.
        for (double date : {5.0, 1.0, 4.0, 2.0, 3.0})
            messages.append(chatStoreMessage(m_mum, date, ChatSide::parent));
        store->apply({messages, {}, "t", false}, ChatSide::child, std::nullopt);
        // A page of 3 takes the newest three of 1 to 5 and then gives them oldest first: 3, 4, 5.
        QCOMPARE(chatDates(store->page(m_mum, 3)), (QList<double>{3, 4, 5}));

        const QUuid low("{00000000-0000-4000-8000-000000000001}");
        const QUuid high("{ffffffff-0000-4000-8000-000000000001}");
        // Equal dates are ordered by id. The high id is put in first, so the order of insertion
        // would give the opposite result.
        store->apply({{chatStoreMessage(m_dad, 9, ChatSide::parent, high), chatStoreMessage(m_dad, 9, ChatSide::parent, low)},
                      {}, "t", false},
                     ChatSide::child, std::nullopt);
        const QList<ChatMessage> tied = store->page(m_dad, 2);
        QCOMPARE(tied.first().id, low);
        QCOMPARE(tied.last().id, high);
        // With room for one, the higher id counts as the newer message.
        QCOMPARE(store->page(m_dad, 1).first().id, high);
    }

    // The store keeps the newest markers of lost records, up to its bound, across pages.
    void lostMarkersAreKeptUpToTheBoundNewestFirst_data()
    {
        // Each inner list is one page and holds the times of its markers; the pages are applied
        // one after another.
        QTest::addColumn<QList<QList<int>>>("pages");
        QTest::addColumn<QList<int>>("kept");
        const int bound = LostChatMessage::maximumKept;
        QTest::newRow("as many as the bound") << QList<QList<int>>{timeRange(0, bound)} << timeRange(0, bound);
        // Times 0 to bound + 49 arrive together. The 50 oldest go, which leaves 50 to bound + 49.
        QTest::newRow("one page past the bound") << QList<QList<int>>{timeRange(0, bound + 50)} << timeRange(50, bound);
        QTest::newRow("one more on the next page")
            << QList<QList<int>>{timeRange(0, bound), {bound}} << timeRange(1, bound);
        // The markers that arrive last have times 0 to 4, older than all that are stored, and are
        // dropped at once: age is decided by the date, not by arrival.
        QTest::newRow("older ones after a full store give way themselves")
            << QList<QList<int>>{timeRange(1000, bound), timeRange(0, 5)} << timeRange(1000, bound);
        // The first page is one over the bound and loses time 0. The empty second page must not
        // clear the rest.
        QTest::newRow("a page without markers keeps them")
            << QList<QList<int>>{timeRange(0, bound + 1), {}} << timeRange(1, bound);
    }

    void lostMarkersAreKeptUpToTheBoundNewestFirst()
    {
        QFETCH(QList<QList<int>>, pages);
        QFETCH(QList<int>, kept);
        const std::unique_ptr<ChatStore> store = openStore();
        for (const QList<int> &times : pages) {
            ChatPage page{{}, {}, "t", false};
            page.lost = lostMarkersAt(times);
            store->apply(page, ChatSide::child, std::nullopt);
        }
        // The expected times rise, so lostMessages() is checked to return the oldest kept marker
        // first.
        QCOMPARE(lostMarkerTimes(store->lostMessages()), kept);
        // Markers past the bound are deleted from the table, not merely left out when reading.
        QCOMPARE(rowCount(*store, "lost"), qint64(kept.size()));
    }

    void aFailingPageChangesNothing()
    {
        const std::unique_ptr<ChatStore> store = openStore();
        store->setState(ChatStore::cursorKey, "before");
        // The broken message stands second in the page, after a valid one. Without a transaction
        // around the whole page the valid one would already be written when the failure comes.
        ChatMessage broken = chatStoreMessage(m_mum, 1, ChatSide::parent);
        broken.seconds = std::numeric_limits<double>::quiet_NaN(); // JSON cannot hold it
        QVERIFY_THROWS_EXCEPTION(std::exception, store->apply({{chatStoreMessage(m_mum, 0, ChatSide::parent), broken}, {}, "after", false},
                                                    ChatSide::child, std::nullopt));
        QCOMPARE(rowCount(*store, "message"), 0);
        // The old cursor has to stay: with "after" stored, the next request would begin behind a
        // page that was never kept.
        QCOMPARE(store->state(ChatStore::cursorKey), QByteArray("before"));
    }
};

// Makes the class known to the test runner. The .moc include follows because the class uses
// Q_OBJECT in a .cpp.
KIVORA_REGISTER_TEST(ChatStoreTest)
#include "ChatStoreTest.moc"
