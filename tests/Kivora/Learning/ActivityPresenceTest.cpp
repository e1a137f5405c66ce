/*
 * Checks what a page visit leaves behind: the activity text handed to a callback and a line in the
 * journal file on disk. Before each test init() builds defaults, journal, session and presence in
 * that order, and cleanup() takes them down in reverse. The journal lies under the application's
 * data root and not in the test's own folder, so the tests compare line counts before and after a
 * call instead of expecting an empty file.
 */
#include "Kivora/Learning/ActivityPresence.h"
#include "KivoraCore/Activity/ActivityLine.h"
#include "KivoraCore/Activity/MacActivityLog.h"
#include "KivoraCore/Profiles/ChildProfiles.h"
#include "KivoraCore/Session/ChildSession.h"
#include "KivoraPlatform/Defaults/UserDefaults.h"
#include "KivoraPlatform/Paths/AppPaths.h"
#include "tests/support/TestRegistry.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <QTest>

using namespace kivora;

namespace {

using Page = Trainer::Page;

// Depends on the data root, so it is to be called after initTestCase() has configured the paths.
QString presenceJournalPath()
{
    return AppPaths::dataRoot() + QStringLiteral("/activity.jsonl");
}

/// The journal's lines, oldest first.
QList<ActivityLine> presenceJournalLines()
{
    QFile file(presenceJournalPath());
    QList<ActivityLine> lines;
    // A journal that cannot be opened, such as one not yet created, counts as having no lines, so
    // a count taken before the first write is 0.
    if (!file.open(QIODevice::ReadOnly))
        return lines;
    // A file ending in a newline splits into one empty piece too many: "a\nb\n" gives "a", "b" and
    // "". Blank pieces are skipped so that they don't count as entries.
    for (const QByteArray &line : file.readAll().split('\n')) {
        if (!line.trimmed().isEmpty())
            lines.append(ActivityLine::fromJson(QJsonDocument::fromJson(line).object()));
    }
    return lines;
}

} // namespace

class ActivityPresenceTest : public QObject {
    Q_OBJECT

private slots:
    // Runs once before the first init(), so the paths are configured by the time the journal and
    // session are made.
    void initTestCase() { AppPaths::configure(true); }

    void init()
    {
        QVERIFY(m_folder.isValid());
        m_defaults = std::make_unique<UserDefaults>(m_folder.filePath(QStringLiteral("defaults.json")));
        m_journal = std::make_unique<MacActivityLog>(*m_defaults);
        m_session = std::make_unique<ChildSession>(true);
        // Without this, a text left by the previous test could satisfy a check although the
        // callback was never called.
        m_activity.clear();
        m_presence = std::make_unique<ActivityPresence>(*m_session, *m_journal,
                                                        [this](const QString &text) { m_activity = text; });
    }

    void cleanup()
    {
        // The presence was given the session and the journal, and the journal was given the
        // defaults, so each goes before what it was built on.
        m_presence.reset();
        // The folder's path comes from the session's catalog, so it is removed while the session
        // still exists. The next test then doesn't find this one's profiles.
        QDir(m_session->catalog()->folder()).removeRecursively();
        m_session.reset();
        m_journal.reset();
        m_defaults.reset();
    }

    // The presence is the text for the computer's activity, the detail the text for the journal.
    // They differ in the "today" row alone: 空闲 against 学习大厅. Several pages share a module, so
    // dictionary and assistant are both logged under home, and practice and result both under
    // typing.
    void linesOfThePages_data()
    {
        QTest::addColumn<Page>("page");
        QTest::addColumn<bool>("chineseReading");
        QTest::addColumn<QString>("presence");
        QTest::addColumn<QString>("detail");
        QTest::addColumn<QString>("module");
        QTest::newRow("today") << Page::today << false << QStringLiteral("空闲") << QStringLiteral("学习大厅")
                               << QStringLiteral("home");
        QTest::newRow("typing course") << Page::typing << false << QStringLiteral("正在查看键盘指法")
                                       << QStringLiteral("正在查看键盘指法") << QStringLiteral("typing");
        QTest::newRow("practice") << Page::practice << false << QStringLiteral("正在练习打字")
                                  << QStringLiteral("正在练习打字") << QStringLiteral("typing");
        QTest::newRow("result") << Page::result << false << QStringLiteral("正在练习打字")
                                << QStringLiteral("正在练习打字") << QStringLiteral("typing");
        QTest::newRow("reading English") << Page::reading << false << QStringLiteral("正在练打英文")
                                         << QStringLiteral("正在练打英文") << QStringLiteral("reading");
        // Reading is the page tested with both values of the flag: the wording changes with the
        // language, the module doesn't.
        QTest::newRow("reading Chinese") << Page::reading << true << QStringLiteral("正在练打中文")
                                         << QStringLiteral("正在练打中文") << QStringLiteral("reading");
        QTest::newRow("dictionary") << Page::dictionary << false << QStringLiteral("正在查字典")
                                    << QStringLiteral("正在查字典") << QStringLiteral("home");
        QTest::newRow("videos") << Page::videos << false << QStringLiteral("正在查看视频库")
                                << QStringLiteral("正在查看视频库") << QStringLiteral("videoLibrary");
        QTest::newRow("files") << Page::files << false << QStringLiteral("正在查看文件库")
                               << QStringLiteral("正在查看文件库") << QStringLiteral("fileLibrary");
        QTest::newRow("messages") << Page::messages << false << QStringLiteral("正在查看家人消息")
                                  << QStringLiteral("正在查看家人消息") << QStringLiteral("messages");
        QTest::newRow("assistant") << Page::assistant << false << QStringLiteral("正在使用 AI 对话")
                                   << QStringLiteral("正在使用 AI 对话") << QStringLiteral("home");
    }

    void linesOfThePages()
    {
        QFETCH(Page, page);
        QFETCH(bool, chineseReading);
        QFETCH(QString, presence);
        QFETCH(QString, detail);
        QFETCH(QString, module);
        // Called on the class itself, so the mapping depends on the page and the flag and not on
        // the session or journal from init().
        const ActivityPresence::Line line = ActivityPresence::lineFor(page, chineseReading);
        QCOMPARE(line.presence, presence);
        QCOMPARE(line.detail, detail);
        QCOMPARE(line.module.rawValue(), module);
    }

    void selectedChildGetsOneJournalLine()
    {
        // Earlier tests may have written to the same file, so the expected count is relative to
        // this one.
        const qsizetype before = presenceJournalLines().size();
        m_presence->writePresence(Page::today);
        QCOMPARE(m_activity, QStringLiteral("空闲"));
        // Read back from disk directly after the call, without waiting, so the line must have been
        // written by the time writePresence() returns.
        const QList<ActivityLine> lines = presenceJournalLines();
        QCOMPARE(lines.size(), before + 1);
        const ActivityLine &line = lines.constLast();
        QCOMPARE(line.action, QStringLiteral("使用模块"));
        QCOMPARE(line.detail, QStringLiteral("学习大厅"));
        // The child is both the one who acted and the one the line is about, so both names are the
        // same.
        QCOMPARE(line.actor, ChildSession::testChildName);
        QCOMPARE(line.childName, ChildSession::testChildName);
        QCOMPARE(line.profileID, m_session->selected());
        QCOMPARE(line.loggedModule, ActivityModule(ActivityModule::home));
    }

    // Without a signed-in child the computer's activity still changes.
    void withoutAChildOnlyTheActivityChanges()
    {
        m_session->setSelected(std::nullopt);
        const qsizetype before = presenceJournalLines().size();
        m_presence->writePresence(Page::typing);
        QCOMPARE(m_activity, QStringLiteral("正在查看键盘指法"));
        QCOMPARE(presenceJournalLines().size(), before);
        // A fresh random id belongs to no profile. A selection that leads to no child must be
        // treated like no selection: the activity changes, the journal doesn't grow.
        m_session->setSelected(QUuid::createUuid());
        m_presence->writePresence(Page::map);
        QCOMPARE(m_activity, QStringLiteral("正在查看地图"));
        QCOMPARE(presenceJournalLines().size(), before);
    }

    // A journal that cannot be written tells the parent and keeps the child going.
    void unwritableJournalSetsTheProblem()
    {
        const QString journal = presenceJournalPath();
        // A folder takes the place of the journal file, so opening it for writing fails whatever
        // rights the user running the test has. The file has to go first, because mkpath() cannot
        // create a folder where a file stands.
        QFile::remove(journal);
        QVERIFY(QDir().mkpath(journal));
        m_presence->writePresence(Page::practice);
        // Removed before the checks, since a failing check leaves the function at once and the
        // folder would then block the journal for the tests that follow.
        QDir(journal).removeRecursively();
        QCOMPARE(m_activity, QStringLiteral("正在练习打字"));
        // Only the start of the text is compared, as what follows it may vary; the whole text is
        // printed if the check fails.
        QVERIFY2(m_journal->problemText().startsWith(QStringLiteral("有操作日志未能写入：")),
                 qPrintable(m_journal->problemText()));
    }

private:
    // Lives as long as the test object, so every init() opens defaults.json at the same path.
    QTemporaryDir m_folder;
    std::unique_ptr<UserDefaults> m_defaults;
    std::unique_ptr<MacActivityLog> m_journal;
    std::unique_ptr<ChildSession> m_session;
    std::unique_ptr<ActivityPresence> m_presence;
    // The last text the presence passed to its callback, standing in for the computer's activity.
    QString m_activity;
};

KIVORA_REGISTER_TEST(ActivityPresenceTest)
#include "ActivityPresenceTest.moc"
