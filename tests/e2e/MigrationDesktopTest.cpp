#include "tests/e2e/BreakpointKill.h"
#include "tests/e2e/MigrationDesktop.h"
#include "tests/support/DesktopSession.h"
#include "tests/support/ScreenReader.h"
#include "tests/support/TestRegistry.h"
#include "tests/support/XKeyInjector.h"
#include "tests/support/XWindowProbe.h"

#include <QClipboard>
#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QGuiApplication>
#include <QScopeGuard>
#include <QTest>

using namespace kivora::test;

namespace {

const QString movedChild = QStringLiteral("小满");
const QString oldParentPIN = QStringLiteral("2468");
constexpr qint64 albumMegabytes = 160;
const QString albumPath = QStringLiteral("Files/family-album.bin");
const QString saveFailed = QStringLiteral("无法保存迁移设置。");
const QString migrationLinkField = QStringLiteral("迁移链接或 IP 地址:端口");
const QString restoredOwnData = QStringLiteral("已恢复新电脑原有数据，可重试交接或取消。");
const QString finishAndReopen = QStringLiteral("完成并重新打开 Kivora");

/// The digest of every plain file below `folder` by relative path: what a move must carry
/// byte for byte (a database travels as SQLite's consistent copy, compared by its rows through
/// the program instead; the activity journal, its index, the running marker and the video
/// library's lock file change with every run of the program).
QMap<QString, QByteArray> movedFileDigests(const QString &folder)
{
    QMap<QString, QByteArray> digests;
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QString relative = QDir(folder).relativeFilePath(path);
        if (relative.endsWith(QLatin1String(".sqlite")) || relative.contains(QLatin1String(".sqlite-"))
            || relative.startsWith(QLatin1String("activity.jsonl")) || relative == QLatin1String("deviceHealth.running")
            || relative == QLatin1String("VideoLibrary/library.lock"))
            continue;
        QFile file(path);
        QCryptographicHash hash(QCryptographicHash::Sha256);
        if (file.open(QIODevice::ReadOnly))
            hash.addData(&file);
        digests.insert(relative, hash.result());
    }
    return digests;
}

/// The paths whose digests differ between `actual` and `expected`, or that only one holds.
QStringList differingFiles(const QMap<QString, QByteArray> &actual, const QMap<QString, QByteArray> &expected)
{
    QStringList paths;
    for (auto it = expected.cbegin(); it != expected.cend(); ++it) {
        if (actual.value(it.key()) != it.value())
            paths.append(it.key());
    }
    for (auto it = actual.cbegin(); it != actual.cend(); ++it) {
        if (!expected.contains(it.key()))
            paths.append(it.key());
    }
    return paths;
}

qint64 sizeOf(const QString &path)
{
    return QFileInfo(path).exists() ? QFileInfo(path).size() : -1;
}

} // namespace

/// A whole move between two real programs on one display, each on a desktop of its own
/// (home, XDG folders, session bus, keyring): the parents start it on both computers from
/// their settings, the link goes from the old computer to the new one through the
/// clipboard, the new computer is killed in the middle of the transfer and goes on from
/// its staged files after it is started again, an install whose settings cannot be stored
/// gives it its own data back until it is started again, so does an install the new computer
/// is killed in the middle of, and after the final restart it is the
/// family's computer with the old one's child, parent PIN and signed ledger, while the old
/// computer stays retired, also after a restart and after losing its work folder.
class MigrationDesktopTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY2(m_display.isConnected(), "no X display: run this test under xvfb-run");
        QVERIFY(m_input.isConnected());
    }

    void familyMovesToTheNewComputer()
    {
        DesktopSession oldDesktop(DesktopSession::Bus::own);
        QVERIFY2(oldDesktop.isReady(), qPrintable(oldDesktop.failure()));
        DesktopSession newDesktop(DesktopSession::Bus::own);
        QVERIFY2(newDesktop.isReady(), qPrintable(newDesktop.failure()));
        QByteArray errors;
        QVERIFY2(MigrationDesktop::runHelper(oldDesktop,
                                      {QStringLiteral("prepare"), oldParentPIN, movedChild, QString::number(albumMegabytes)},
                                      errors),
                 errors.constData());

        MigrationDesktop oldComputer(oldDesktop, QPoint(0, 0), m_display, m_input);
        MigrationDesktop newComputer(newDesktop, QPoint(960, 0), m_display, m_input);
        QVERIFY(oldComputer.reader().isConnected());
        QVERIFY(newComputer.reader().isConnected());
        oldComputer.beginMove(true, oldParentPIN);
        if (QTest::currentTestFailed())
            return;
        QVERIFY(oldComputer.shows(QStringLiteral("解锁后可查看本次迁移")));
        QString link;
        startTheService(oldComputer, link);
        if (QTest::currentTestFailed())
            return;
        // What the snapshot holds.
        const QMap<QString, QByteArray> oldFiles = movedFileDigests(oldComputer.dataFolder());
        QVERIFY(oldFiles.contains(albumPath));
        newComputer.beginMove(false);
        if (QTest::currentTestFailed())
            return;
        // A computer without a parent PIN opens with an empty one.
        newComputer.unlock(QString());
        newComputer.waitFor(QStringLiteral("读取迁移清单"));
        pasteTheLinkAndReplace(newComputer, link);
        if (QTest::currentTestFailed())
            return;
        const QMap<QString, QByteArray> ownFiles = movedFileDigests(newComputer.dataFolder());
        killMidTransferAndResume(newComputer);
        if (QTest::currentTestFailed())
            return;
        rollBackAndRestart(newComputer, ownFiles);
        if (QTest::currentTestFailed())
            return;
        killDuringInstallAndRetry(newDesktop, newComputer, ownFiles, oldFiles);
        if (QTest::currentTestFailed())
            return;
        finishOnTheNewComputer(newComputer);
        if (QTest::currentTestFailed())
            return;

        // The family's data, byte for byte, and the old computer's child, PIN and ledger.
        QCOMPARE(differingFiles(movedFileDigests(newComputer.dataFolder()), oldFiles), QStringList());
        QVERIFY2(!QFileInfo::exists(newComputer.workFolder()), "the work folder outlived the move");
        newComputer.kill();
        QVERIFY2(MigrationDesktop::runHelper(newDesktop, {QStringLiteral("check"), oldParentPIN, movedChild}, errors),
                 errors.constData());

        oldComputerStaysRetired(oldComputer);
    }

private:
    /// Unlocked with the parent PIN, the old computer serves its snapshot and copies the link.
    void startTheService(MigrationDesktop &computer, QString &link)
    {
        // A wrong PIN leaves the window locked with the PIN check's sentence.
        computer.enterPIN(QStringLiteral("0000"));
        QTRY_VERIFY2_WITH_TIMEOUT(computer.controlStartingWith(QStringLiteral("管理员 PIN 不正确。")).has_value(),
                                  "no wrong-PIN sentence", MigrationDesktop::waitMs);
        QVERIFY2(computer.shows(MigrationDesktop::lockedTitle), "a wrong PIN unlocked the window");
        QVERIFY(computer.shows(QStringLiteral("解锁后可查看本次迁移")));
        computer.unlock(oldParentPIN);
        computer.waitFor(QStringLiteral("迁移到新电脑"));
        computer.click(QStringLiteral("开启迁移服务"), ScreenReader::button);
        computer.waitFor(QStringLiteral("复制迁移链接"));
        computer.waitFor(QStringLiteral("暂停服务"));
        const std::optional<ScreenReader::Control> address = computer.controlStartingWith(QStringLiteral("地址 "));
        const std::optional<ScreenReader::Control> code = computer.controlStartingWith(QStringLiteral("迁移码 "));
        QVERIFY2(address && code, "the service shows no address or code");
        QGuiApplication::clipboard()->clear();
        computer.click(QStringLiteral("复制迁移链接"), ScreenReader::button);
        QTRY_VERIFY2_WITH_TIMEOUT(
            (link = QGuiApplication::clipboard()->text()).startsWith(QLatin1String("kivora-migrate://")),
            "the link is not on the clipboard", MigrationDesktop::waitMs);
        QCOMPARE(link, QStringLiteral("kivora-migrate://%1#%2").arg(address->name.mid(3), code->name.mid(4)));
        QVERIFY2(address->name.mid(3).startsWith(MigrationDesktop::loopbackHost + QLatin1Char(':')),
                 qPrintable(address->name));
    }

    /// The link pasted with Ctrl+V; the manifest read; the replacement confirmed.
    void pasteTheLinkAndReplace(MigrationDesktop &computer, const QString &link)
    {
        computer.click(migrationLinkField);
        m_input.chord(XKeyInjector::ControlL, XKeyInjector::V);
        QString field;
        const auto pasted = [&] {
            for (const ScreenReader::Control &control : computer.reader().controls(MigrationDesktop::application)) {
                // A name with Chinese in it compares as a QString: QLatin1String would read its
                // UTF-8 bytes as Latin-1 and never match.
                if (control.name == migrationLinkField)
                    field = control.text;
            }
            return field == link;
        };
        if (!QTest::qWaitFor(pasted, MigrationDesktop::waitMs))
            QFAIL(qPrintable(QStringLiteral("the link did not arrive through the clipboard: ") + field
                             + QStringLiteral(" instead of ") + link + QString::fromUtf8(computer.screenText())));
        computer.click(QStringLiteral("读取迁移清单"), ScreenReader::button);
        computer.waitFor(QStringLiteral("1 个孩子档案"));
        computer.click(QStringLiteral("替换本机数据并迁入…"), ScreenReader::button);
        computer.waitFor(QStringLiteral("保留现有数据"));
        computer.click(QStringLiteral("确认替换并迁入"), ScreenReader::button);
    }

    /// Killed once part of the album is staged, the new computer starts again in
    /// maintenance and goes on from its staged bytes instead of from the start. This time its
    /// settings cannot be stored (their folder is a file): the install rolls back.
    void killMidTransferAndResume(MigrationDesktop &computer)
    {
        const QString staged = computer.workFolder() + QStringLiteral("/snapshot/data/") + albumPath;
        const qint64 total = albumMegabytes << 20;
        QTRY_VERIFY2_WITH_TIMEOUT(sizeOf(staged) >= (8 << 20), "the transfer did not start", MigrationDesktop::waitMs);
        computer.kill();
        const qint64 kept = sizeOf(staged);
        QVERIFY2(kept > 0 && kept < total, qPrintable(QStringLiteral("not mid-transfer: %1 bytes staged").arg(kept)));

        computer.start();
        computer.waitFor(MigrationDesktop::lockedTitle);
        computer.unlock(QString());
        blockTheSettings(computer);
        computer.click(QStringLiteral("继续迁移"), ScreenReader::button);
        // Whole mebibytes already staged are kept: the file never starts again from zero.
        qint64 smallest = total;
        const auto settled = [&] {
            const qint64 size = sizeOf(staged);
            if (size >= 0)
                smallest = std::min(smallest, size);
            return computer.controlStartingWith(saveFailed).has_value() || computer.shows(finishAndReopen);
        };
        QTRY_VERIFY2_WITH_TIMEOUT(settled(), "the resumed move did not end", 300000);
        QVERIFY2(smallest >= (kept & ~qint64((1 << 20) - 1)),
                 qPrintable(QStringLiteral("the staged album fell from %1 to %2 bytes").arg(kept).arg(smallest)));
        QVERIFY2(computer.controlStartingWith(saveFailed).has_value(), "the settings were stored into a file");
    }

    /// The settings folder replaced by a file: no preferences can be written.
    void blockTheSettings(MigrationDesktop &computer)
    {
        const QString config = computer.configFolder();
        QVERIFY(QDir().mkpath(config));
        QVERIFY(QDir().rename(config, config + QStringLiteral(".kept")));
        QFile blocker(config);
        QVERIFY(blocker.open(QIODevice::WriteOnly));
    }

    /// The failed install gave the new computer its own data back and kept what it received;
    /// started again with its settings folder back, it offers the hand-over again.
    void rollBackAndRestart(MigrationDesktop &computer, const QMap<QString, QByteArray> &ownFiles)
    {
        QCOMPARE(differingFiles(movedFileDigests(computer.dataFolder()), ownFiles), QStringList());
        QCOMPARE(sizeOf(computer.workFolder() + QStringLiteral("/snapshot/data/") + albumPath), albumMegabytes << 20);
        computer.kill();
        const QString config = computer.configFolder();
        QVERIFY(QFile::remove(config));
        QVERIFY(QDir().rename(config + QStringLiteral(".kept"), config));

        computer.start();
        computer.waitFor(MigrationDesktop::lockedTitle);
        computer.unlock(QString());
        computer.waitFor(restoredOwnData);
    }

    /// Killed twice in the middle of the install, and each time started again with its own
    /// data and parent PIN back and everything it received kept: between the move of its own
    /// data aside and the move of the family's into place, and once its data folder holds the
    /// family's data and its device keys and parent PIN are the old computer's but its settings
    /// are not yet. Then killed once the install is done, and started again it hands over.
    void killDuringInstallAndRetry(const DesktopSession &desktop, MigrationDesktop &computer,
                                   const QMap<QString, QByteArray> &ownFiles, const QMap<QString, QByteArray> &oldFiles)
    {
        const QStringList family{QStringLiteral("check"), oldParentPIN, movedChild};
        QByteArray errors;
        // At the second move: its own data set aside, the family's still staged, no data folder.
        killInstallAt(computer, QStringLiteral("'kivora::(anonymous namespace)::moveFolder'"), 1);
        QVERIFY2(!QFileInfo::exists(computer.dataFolder()), "the data folder was not moved aside");
        QCOMPARE(differingFiles(movedFileDigests(computer.workFolder() + QStringLiteral("/original-data")), ownFiles),
                 QStringList());
        startWithOwnDataBack(computer, ownFiles);
        if (QTest::currentTestFailed())
            return;

        // At the settings: the family's data, device keys and parent PIN in place.
        killInstallAt(computer, QStringLiteral("kivora::UserDefaults::replacePersistentDomain"), 0);
        QCOMPARE(differingFiles(movedFileDigests(computer.dataFolder()), oldFiles), QStringList());
        QCOMPARE(differingFiles(movedFileDigests(computer.workFolder() + QStringLiteral("/original-data")), ownFiles),
                 QStringList());
        QVERIFY2(MigrationDesktop::runHelper(desktop, family, errors), errors.constData());
        startWithOwnDataBack(computer, ownFiles);
        QVERIFY2(!MigrationDesktop::runHelper(desktop, family, errors), "the old computer's PIN and child stayed");
        QVERIFY2(errors.contains("parent PIN"), errors.constData());

        // Once installed, before the old computer is told: started again, the install holds
        // (the family's parent PIN opens the window) and the move goes on to its end.
        killInstallAt(computer, QStringLiteral("'kivora::MacMigration::handOver()'"), 0);
        QCOMPARE(differingFiles(movedFileDigests(computer.dataFolder()), oldFiles), QStringList());
        QVERIFY2(MigrationDesktop::runHelper(desktop, family, errors), errors.constData());
        computer.start();
        computer.waitFor(MigrationDesktop::lockedTitle);
        computer.unlock(oldParentPIN);
        computer.click(QStringLiteral("继续迁移"), ScreenReader::button);
        computer.waitFor(finishAndReopen, 300000);
    }

    /// The hand-over retried, the program is killed where it enters `function` (after
    /// `passes` earlier entries) and has ended.
    void killInstallAt(MigrationDesktop &computer, const QString &function, int passes)
    {
        if (QTest::currentTestFailed())
            return;
        BreakpointKill killer(computer.program(), function, passes);
        QVERIFY2(killer.waitUntilArmed(MigrationDesktop::waitMs), killer.output().constData());
        computer.click(QStringLiteral("继续迁移"), ScreenReader::button);
        QVERIFY2(killer.waitForKill(300000), killer.output().constData());
        computer.kill();
    }

    /// Started again after an install was cut short, the computer opens with its own parent
    /// PIN (none) and has its own data in place and the received snapshot staged whole.
    void startWithOwnDataBack(MigrationDesktop &computer, const QMap<QString, QByteArray> &ownFiles)
    {
        computer.start();
        computer.waitFor(MigrationDesktop::lockedTitle);
        computer.unlock(QString());
        computer.waitFor(restoredOwnData);
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(differingFiles(movedFileDigests(computer.dataFolder()), ownFiles), QStringList());
        QVERIFY2(!QFileInfo::exists(computer.workFolder() + QStringLiteral("/original-data")),
                 "the own data stayed in the backup");
        QCOMPARE(sizeOf(computer.workFolder() + QStringLiteral("/snapshot/data/") + albumPath), albumMegabytes << 20);
    }

    /// The final restart: out of maintenance, as the family's computer.
    void finishOnTheNewComputer(MigrationDesktop &computer)
    {
        const qint64 finishing = computer.program();
        const QString &finish = finishAndReopen;
        const auto ended = [&] { return !computer.programs().contains(finishing); };
        computer.click(finish, ScreenReader::button);
        // On a busy machine a click can land while the page still settles; as a person
        // would, the test clicks again while the button is still there and nothing happened.
        for (int retry = 0; retry < 2 && !QTest::qWaitFor(ended, 20000) && computer.shows(finish); ++retry) {
            qInfo("clicking \"%s\" again: the program had not begun to restart", qPrintable(finish));
            computer.click(finish, ScreenReader::button);
        }
        if (!QTest::qWaitFor(ended, MigrationDesktop::waitMs))
            QFAIL(qPrintable(QStringLiteral("the finished program %1 did not end").arg(finishing)
                             + QString::fromUtf8(computer.screenText() + computer.programOutput())));
        computer.waitForProgram(finishing);
        computer.waitUntilGone(MigrationDesktop::lockedTitle);
        computer.waitFor(movedChild);
    }

    /// The old computer shows that it handed its place over, and does so again after a
    /// restart instead of running as before.
    void oldComputerStaysRetired(MigrationDesktop &computer)
    {
        computer.unlock(oldParentPIN);
        computer.waitFor(QStringLiteral("迁移完成，原始资料保存在这台电脑。"));
        QVERIFY(!computer.shows(QStringLiteral("开启迁移服务")));
        computer.kill();

        computer.start();
        computer.waitFor(MigrationDesktop::lockedTitle);
        QVERIFY2(!computer.shows(movedChild), "the retired computer shows the child");
        computer.unlock(oldParentPIN);
        computer.waitFor(QStringLiteral("这台电脑已交接，家庭同步已停用。"));
        QVERIFY(!computer.shows(QStringLiteral("开启迁移服务")));
        computer.kill();

        // Its work folder lost, the mark kept with its keys still holds it, and says so.
        QVERIFY(QDir(computer.workFolder()).removeRecursively());
        computer.start();
        computer.waitFor(MigrationDesktop::lockedTitle);
        QVERIFY2(!computer.shows(movedChild), "the retired computer shows the child");
        computer.enterPIN(oldParentPIN);
        computer.waitFor(QStringLiteral("这台电脑已交接，家庭同步已停用。"));
        QVERIFY(computer.shows(MigrationDesktop::lockedTitle));
        computer.kill();
    }

    XWindowProbe m_display;
    XKeyInjector m_input;
};

KIVORA_REGISTER_TEST(MigrationDesktopTest)
#include "MigrationDesktopTest.moc"
