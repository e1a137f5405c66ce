/*
 * Checks what ActivityLog writes to disk and what it refuses to write to. Most tests bind a log to
 * a path in a fresh temporary folder, append entries and then examine the raw bytes or decode the
 * lines with ActivityLine, without going through the log's own reading. Failures are provoked with
 * real system means: a file size limit, links, a fifo, a held lock and the append-only attribute.
 * Those that outlive a test's folder or block its removal are undone by scope objects, so later
 * tests start from normal conditions.
 */
#include "KivoraCore/Activity/ActivityLine.h"
#include "KivoraCore/Activity/ActivityLog.h"
#include "KivoraCore/Foundation/JsonError.h"
#include "KivoraPlatform/Files/AppendFile.h"
#include "KivoraPlatform/Files/FileError.h"
#include "KivoraPlatform/Paths/AppPaths.h"
#include "tests/KivoraCore/Activity/ActivityTestSupport.h"
#include "tests/support/FileMode.h"
#include "tests/support/TestRegistry.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>

#include <atomic>
#include <chrono>
#include <cmath>
#include <csignal>
#include <memory>
#include <thread>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace kivora;
using namespace std::chrono_literals;
using kivora::test::fileModeOf;
using kivora::test::json;
using kivora::test::pageEntry;
using kivora::test::piecesOf;

namespace {

// Most tests leave the attribute out because Linux does not let an append-only file be removed or
// truncated, which would get in the way of the tests and of deleting their folder.
constexpr auto off = ActivityLog::AppendOnlyFlag::off;

// A file that cannot be opened reads as empty, just like one without bytes. Tests that need to
// tell the two apart check for existence as well.
QByteArray contentOf(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Replaces whatever the file held. On failure QVERIFY marks the test as failed and returns from
// this helper, not from its caller.
void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(file.write(bytes), bytes.size());
}

FileDescriptor openForReading(const QString &path)
{
    // O_NOFOLLOW makes a symbolic link at the path fail to open, so the helpers below act on the
    // journal itself and not on a link's target.
    return FileDescriptor(::open(QFile::encodeName(path).constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
}

// Does nothing when the file is missing or its file system has no attributes, and a refused change
// is not reported either. A test must therefore look with hasAppendOnlyAttribute whether the
// change took effect.
void setAppendOnlyAttribute(const QString &path, bool on)
{
    const FileDescriptor file = openForReading(path);
    int attributes = 0;
    if (!file.isValid() || ::ioctl(file.get(), FS_IOC_GETFLAGS, &attributes) != 0)
        return;
    // The flags are read first and written back with one bit changed, so the file's other
    // attributes survive.
    attributes = on ? (attributes | FS_APPEND_FL) : (attributes & ~FS_APPEND_FL);
    ::ioctl(file.get(), FS_IOC_SETFLAGS, &attributes);
}

// A file that cannot be opened counts as one without the attribute.
bool hasAppendOnlyAttribute(const QString &path)
{
    const FileDescriptor file = openForReading(path);
    return file.isValid() && AppendFile::hasAppendOnlyFlag(file.get());
}

/// Clears the append-only attribute when the scope ends, so that the test's folder can be
/// removed even where the attribute could be set.
class AppendOnlyAttributeCleanup {
public:
    explicit AppendOnlyAttributeCleanup(QString path) : m_path(std::move(path)) {}
    ~AppendOnlyAttributeCleanup() { setAppendOnlyAttribute(m_path, false); }

private:
    QString m_path;
};

/// Lets at most `bytes` more be written to the file of `path` by this process: a write that
/// crosses the limit stops short and the next fails with EFBIG, as on a full disk.
class FileSizeLimit {
public:
    FileSizeLimit(const QString &path, qint64 bytes)
    {
        ::getrlimit(RLIMIT_FSIZE, &m_saved);
        // By default SIGXFSZ ends the process. Ignoring it turns the crossing of the limit into a
        // failed write with EFBIG, which the log can report.
        m_savedHandler = std::signal(SIGXFSZ, SIG_IGN);
        // RLIMIT_FSIZE bounds the size a file may reach, not the bytes written, so the present
        // size is added: a file of 200 bytes with 20 more allowed gets a limit of 220. The hard
        // limit stays as it was, because an unprivileged process could not raise it again.
        const rlimit limit{rlim_t(QFileInfo(path).size() + bytes), m_saved.rlim_max};
        ::setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit()
    {
        ::setrlimit(RLIMIT_FSIZE, &m_saved);
        // The signal handler comes back after the limit is lifted. In the other order a write in
        // between could still end the process.
        std::signal(SIGXFSZ, m_savedHandler);
    }

private:
    rlimit m_saved{};
    void (*m_savedHandler)(int) = nullptr;
};

} // namespace

class ActivityLogTest : public QObject {
    Q_OBJECT

private slots:
    // Runs before every test and table row. Replacing the pointer also deletes the folder of the
    // previous run.
    void init()
    {
        m_folder = std::make_unique<QTemporaryDir>();
        // This only names the file. Each test decides whether the log creates it or finds
        // something already there.
        m_path = m_folder->filePath("activity.jsonl");
    }

    void bindingCreatesAPrivateEmptyFile()
    {
        const ActivityLog log(m_path, off);
        QCOMPARE(log.file(), m_path);
        QVERIFY(QFileInfo(m_path).isFile());
        QCOMPARE(QFileInfo(m_path).size(), 0);
        // Readable and writable by the owner alone, since the journal holds children's names and
        // activities.
        QCOMPARE(fileModeOf(m_path), 0600u);
        QVERIFY(!hasAppendOnlyAttribute(m_path));
    }

    void appendedLineParsesBackWithAnInternetDate()
    {
        const ActivityLog log(m_path, off);
        ActivityLog::Entry entry = pageEntry("正在练习打字");
        // The fraction is cut off, not rounded: 08:30:00.9 must be written as 08:30:00Z.
        entry.date = Date::fromUnixSeconds(1710059400.9);
        log.append(entry);

        const QList<QByteArray> pieces = piecesOf(m_path);
        // One complete line gives two pieces, the line and the empty rest after its line feed. A
        // missing line feed would leave just one.
        QCOMPARE(pieces.size(), 2);
        QCOMPARE(pieces.last(), QByteArray());
        QJsonParseError error;
        const QJsonObject object = QJsonDocument::fromJson(pieces.first(), &error).object();
        QCOMPARE(error.error, QJsonParseError::NoError);
        QCOMPARE(object.value("date"), QJsonValue("2024-03-10T08:30:00Z"));
        QCOMPARE(object.value("actor"), QJsonValue("小明"));
        QCOMPARE(object.value("action"), QJsonValue("使用模块"));
        QCOMPARE(object.value("detail"), QJsonValue("正在练习打字"));
        QCOMPARE(object.value("loggedModule"), QJsonValue("typing"));
        QVERIFY(!QUuid::fromString(object.value("eventID").toString()).isNull());
        // The id must already be in upper case, so converting it changes nothing.
        QCOMPARE(object.value("eventID").toString(), object.value("eventID").toString().toUpper());
        // Values that were not given leave their keys out altogether; they are not written as null
        // or false.
        for (const char *absent : {"localOnly", "profileID", "family", "child", "childName", "video", "videoDestination"})
            QVERIFY2(!object.contains(absent), absent);
    }

    void everyArgumentReachesItsKey()
    {
        const ActivityLog log(m_path, off);
        // Four different random ids, so that two keys mixed up in the encoding cannot go
        // unnoticed.
        const QUuid profile = QUuid::createUuid();
        const QUuid family = QUuid::createUuid();
        const QUuid child = QUuid::createUuid();
        const QUuid video = QUuid::createUuid();
        log.append({.date = Date::fromUnixSeconds(1710059400),
                    .actor = "小红",
                    .profile = profile,
                    .family = family,
                    .child = child,
                    .localOnly = true,
                    .childName = "小红",
                    .action = "观看视频",
                    .detail = "",
                    .module = ActivityModule::videoWatching,
                    .video = VideoWatch{"恐龙", VideoWatch::Source::free, 61},
                    .videoDestination = VideoWatch::Destination::library(video)});

        const std::optional<ActivityLine> line = ActivityLine::decode(piecesOf(m_path).first());
        QVERIFY(line);
        QCOMPARE(line->profileID, profile);
        QCOMPARE(line->family, family);
        QCOMPARE(line->child, child);
        QVERIFY(line->localOnly);
        QCOMPARE(line->childName, QString("小红"));
        QCOMPARE(line->detail, QString());
        QCOMPARE(line->loggedModule, ActivityModule(ActivityModule::videoWatching));
        QCOMPARE(line->video, (VideoWatch{"恐龙", VideoWatch::Source::free, 61}));
        QCOMPARE(line->videoDestination, VideoWatch::Destination::library(video));
    }

    void equalEntriesGetDifferentEventIDs()
    {
        // The log makes a new id for each append, so even two entries with the same content stay
        // distinguishable.
        const ActivityLog log(m_path, off);
        log.append(pageEntry("正在查看地图"));
        log.append(pageEntry("正在查看地图"));
        const QList<QByteArray> pieces = piecesOf(m_path);
        QCOMPARE(pieces.size(), 3);
        const std::optional<QUuid> first = ActivityLine::decode(pieces[0])->eventID;
        const std::optional<QUuid> second = ActivityLine::decode(pieces[1])->eventID;
        QVERIFY(first && second);
        QVERIFY(*first != *second);
    }

    void appendRespectsWhatIsAlreadyThere_data()
    {
        QTest::addColumn<QByteArray>("existing");
        // What the file must start with after the append: the existing bytes, plus a line feed
        // where the last line lacked one.
        QTest::addColumn<QByteArray>("before");

        const QByteArray complete = json("{'date':'2024-03-10T08:00:00Z','actor':'系统','action':'应用启动','detail':''}");
        QTest::newRow("complete lines") << complete + '\n' << complete + '\n';
        QTest::newRow("torn line") << json("{'date':'2024-03-10T0") << json("{'date':'2024-03-10T0")
                                                                                    + '\n';
        // The first 40 bytes leave the object unclosed. The complete line before them must not
        // gain a second line feed.
        QTest::newRow("complete then torn") << complete + '\n' + complete.left(40) << complete + '\n'
                                                                                          + complete.left(40) + '\n';
        // The file already ends in a line feed, so nothing is inserted, and the empty lines stay.
        QTest::newRow("empty lines") << QByteArray("\n\n") << QByteArray("\n\n");
    }

    void appendRespectsWhatIsAlreadyThere()
    {
        QFETCH(QByteArray, existing);
        QFETCH(QByteArray, before);
        writeFile(m_path, existing);

        ActivityLog(m_path, off).append(pageEntry("正在背单词"));

        const QByteArray content = contentOf(m_path);
        QVERIFY(content.startsWith(before));
        // What follows the expected start must be exactly one line with its line feed, which is
        // taken off before decoding.
        const QByteArray added = content.mid(before.size());
        QVERIFY(added.endsWith('\n'));
        QCOMPARE(added.count('\n'), 1);
        QCOMPARE(ActivityLine::decode(added.chopped(1))->detail, QString("正在背单词"));
    }

    void failedWriteIsThrownAndItsTornLineRepaired()
    {
        const ActivityLog log(m_path, off);
        log.append(pageEntry("正在查看奖励"));
        const QByteArray before = contentOf(m_path);

        {
            // The inner scope ends the limit before the next append. The exception is thrown after
            // part of the line has reached the file.
            const FileSizeLimit limit(m_path, 20);
            QVERIFY_THROWS_EXCEPTION(FileError, log.append(pageEntry("正在玩小游戏")));
        }
        const QByteArray torn = contentOf(m_path);
        // Exactly the 20 permitted bytes were added, and the log leaves them there after the
        // failure.
        QCOMPARE(torn.size(), before.size() + 20);
        QVERIFY(torn.startsWith(before));

        log.append(pageEntry("正在查看地图"));
        const QList<QByteArray> pieces = piecesOf(m_path);
        // The pieces are the first line, the 20 torn bytes, the new line and the empty rest. Had
        // the second append not closed the torn line first, the new entry would be glued to it and
        // both would be unreadable.
        QCOMPARE(pieces.size(), 4);
        QCOMPARE(ActivityLine::decode(pieces[0])->detail, QString("正在查看奖励"));
        QCOMPARE(pieces[1], torn.mid(before.size()));
        QVERIFY(!ActivityLine::decode(pieces[1]));
        QCOMPARE(ActivityLine::decode(pieces[2])->detail, QString("正在查看地图"));
        QCOMPARE(pieces[3], QByteArray());
    }

    void encodingFailureLeavesTheFileAlone()
    {
        const ActivityLog log(m_path, off);
        // With the file gone, its absence at the end shows that encoding comes before anything is
        // created on disk. The date is not a number, so it has no text form.
        QVERIFY(QFile::remove(m_path));
        ActivityLog::Entry entry = pageEntry("正在背单词");
        entry.date = Date(std::nan(""));
        QVERIFY_THROWS_EXCEPTION(EncodingError, log.append(entry));
        QVERIFY(!QFileInfo::exists(m_path));
    }

    void refusesWhatIsNoRegularFile_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("symbolic link to a file") << "link";
        QTest::newRow("symbolic link to nothing") << "dangling link";
        QTest::newRow("folder") << "folder";
        QTest::newRow("fifo") << "fifo";
    }

    void refusesWhatIsNoRegularFile()
    {
        QFETCH(QString, kind);
        // The log is bound while a regular file is there, which is then swapped. This way append
        // has to notice the change by itself; the constructor is checked separately below.
        const ActivityLog log(m_path, off);
        QVERIFY(QFile::remove(m_path));
        const QString target = m_folder->filePath("target");
        if (kind == "link") {
            writeFile(target, "kept\n");
            QVERIFY(QFile::link(target, m_path));
        } else if (kind == "dangling link") {
            QVERIFY(QFile::link(target, m_path));
        } else if (kind == "folder") {
            QVERIFY(QDir().mkdir(m_path));
        } else {
            // No process reads from this fifo. A blocking open for writing alone would wait for a
            // reader, so an implementation that did that would hang here.
            QCOMPARE(::mkfifo(QFile::encodeName(m_path).constData(), 0600), 0);
        }

        QVERIFY_THROWS_EXCEPTION(FileError, log.append(pageEntry("正在查看地图")));
        QVERIFY_THROWS_EXCEPTION(FileError, ActivityLog(m_path, off));
        // A refused link must leave its target untouched, and a dangling link must not bring its
        // target into being.
        QCOMPARE(contentOf(target), kind == "link" ? QByteArray("kept\n") : QByteArray());
        QCOMPARE(QFileInfo::exists(target), kind == "link");
    }

    void symbolicLinkIsRefusedAsSuch()
    {
        writeFile(m_folder->filePath("target"), "");
        QVERIFY(QFile::link(m_folder->filePath("target"), m_path));
        // Written as try and catch because the error number matters: ELOOP is what open reports
        // for a symbolic link under O_NOFOLLOW.
        try {
            ActivityLog(m_path, off);
            QFAIL("a symbolic link was followed");
        } catch (const FileError &error) {
            QCOMPARE(error.errorNumber(), ELOOP);
        }
    }

    void missingFolderIsRefused()
    {
        QVERIFY_THROWS_EXCEPTION(FileError, ActivityLog(m_folder->filePath("missing/activity.jsonl"), off));
        // The log creates its file but not the folder above it.
        QVERIFY(!QFileInfo::exists(m_folder->filePath("missing")));
    }

    void appendWaitsWhileAReaderHoldsTheLock()
    {
        const ActivityLog log(m_path, off);
        const FileDescriptor reader = openForReading(m_path);
        // flock locks belong to the open file, not to the process, so this shared lock holds back
        // the writer thread although both run in the same process. The writer can only be blocked
        // by it if append asks for an exclusive lock.
        QCOMPARE(::flock(reader.get(), LOCK_SH), 0);

        std::atomic<bool> appended = false;
        std::thread writer([&] {
            log.append(pageEntry("正在查看家人消息"));
            appended = true;
        });
        std::this_thread::sleep_for(300ms);
        // The findings are stored now and checked after join. A failing check returns at once, and
        // destroying a thread that is still joinable would end the whole process.
        const bool appendedWhileLocked = appended;
        const qint64 sizeWhileLocked = QFileInfo(m_path).size();
        ::flock(reader.get(), LOCK_UN);
        writer.join();

        QVERIFY(!appendedWhileLocked);
        QCOMPARE(sizeWhileLocked, 0);
        QVERIFY(appended);
        QCOMPARE(piecesOf(m_path).size(), 2);
    }

    void appendOnlyAttributeIsSetAgainWhereMissing()
    {
        // Holds just the path, so it can be declared before the file exists. It also runs when the
        // test is skipped or fails midway.
        const AppendOnlyAttributeCleanup cleanup(m_path);
        const ActivityLog log(m_path, ActivityLog::AppendOnlyFlag::bestEffort);
        // With bestEffort the log opens even where the attribute is refused, so the test can find
        // that out here and skip.
        if (!hasAppendOnlyAttribute(m_path))
            QSKIP("The append-only attribute cannot be set here (it needs CAP_LINUX_IMMUTABLE).");

        // A journal copied back without the attribute gets it again at the next open.
        setAppendOnlyAttribute(m_path, false);
        QVERIFY(!hasAppendOnlyAttribute(m_path));
        log.append(pageEntry("正在练打英文"));
        QVERIFY(hasAppendOnlyAttribute(m_path));
        // The kernel refuses to truncate an append-only file, which shows that the attribute is
        // really in force. The next append still succeeds.
        QVERIFY(!QFile(m_path).resize(0));
        log.append(pageEntry("正在练打中文"));
        QCOMPARE(piecesOf(m_path).size(), 3);
    }

    void standardJournalLivesInTheDataRoot()
    {
        // This setting applies to the whole process. The results are therefore gathered first and
        // the setting is reset before any check, since a failing check would return and leave it
        // on for later tests.
        AppPaths::configure(true);
        const ActivityLog log = ActivityLog::openStandard();
        const QString expected = QDir(AppPaths::dataRoot()).filePath("activity.jsonl");
        const bool created = QFileInfo(expected).isFile();
        const bool attributeSet = hasAppendOnlyAttribute(expected);
        const unsigned folderMode = fileModeOf(AppPaths::dataRoot());
        AppPaths::configure(false);

        QCOMPARE(log.file(), expected);
        QVERIFY(created);
        // The isolated folder is removed at exit, which the attribute would prevent.
        QCOMPARE(log.appendOnlyFlag(), ActivityLog::AppendOnlyFlag::off);
        QVERIFY(!attributeSet);
        // Only the owner may enter or list the data folder.
        QCOMPARE(folderMode, 0700u);
    }

private:
    std::unique_ptr<QTemporaryDir> m_folder;
    QString m_path;
};

KIVORA_REGISTER_TEST(ActivityLogTest)
#include "ActivityLogTest.moc"
