/*
 * Checks SystemInfo against the machine the test runs on: group membership, the path and state of
 * the autostart entry, and the version texts. The entry's states are table driven, each row being
 * written to a desktop file in a temporary folder, so the user's own entry is not touched.
 */
#include "KivoraPlatform/SystemInfo/SystemInfo.h"
#include "tests/support/TestRegistry.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <grp.h>
#include <unistd.h>

using namespace kivora;

namespace {

/// A group of the system this process is not a member of, if there is one.
QByteArray foreignGroup()
{
    // Asked with size 0, getgroups() only returns the number of groups; the second call fills the
    // list.
    std::vector<gid_t> own(static_cast<size_t>(getgroups(0, nullptr)));
    getgroups(int(own.size()), own.data());
    // POSIX leaves open whether getgroups() reports the effective group, so it is added. A
    // duplicate does no harm to the search.
    own.push_back(getegid());
    QByteArray found;
    setgrent();
    while (group *entry = getgrent()) {
        if (std::find(own.begin(), own.end(), entry->gr_gid) == own.end()) {
            // Copied into the QByteArray here, as the entry's storage may be reused once the group
            // database is closed.
            found = entry->gr_name;
            break;
        }
    }
    endgrent();
    return found;
}

} // namespace

// Lets the enum travel through QVariant as a column of test data.
Q_DECLARE_METATYPE(kivora::SystemInfo::LoginItemStatus)

class SystemInfoTest : public QObject {
    Q_OBJECT

private slots:
    void groupMembership()
    {
        const group *own = getgrgid(getegid());
        QVERIFY(own);
        QCOMPARE(SystemInfo::isMemberOfGroup(own->gr_name), std::optional<bool>(true));
        // An unknown group gives no answer at all, which is distinct from the `false` of a group
        // that exists without us.
        QCOMPARE(SystemInfo::isMemberOfGroup("kivora-no-such-group"), std::nullopt);
        const QByteArray other = foreignGroup();
        if (other.isEmpty())
            QSKIP("Every group of the system is one of ours");
        QCOMPARE(SystemInfo::isMemberOfGroup(other.constData()), std::optional<bool>(false));
    }

    void theLoginItemIsTheAutostartEntry()
    {
        // Expects XDG_CONFIG_HOME to be set in the environment of the test.
        QCOMPARE(SystemInfo::loginItemPath(), qEnvironmentVariable("XDG_CONFIG_HOME") + "/autostart/kivora.desktop");
    }

    void loginItemState_data()
    {
        using Status = SystemInfo::LoginItemStatus;
        QTest::addColumn<QByteArray>("entry");
        QTest::addColumn<Status>("status");
        // A null QByteArray, unlike an empty one, stands for no file: loginItemState() then writes
        // nothing.
        QTest::newRow("missing") << QByteArray() << Status::notRegistered;
        QTest::newRow("plain") << QByteArray("[Desktop Entry]\nType=Application\nExec=kivora\n") << Status::enabled;
        QTest::newRow("hidden") << QByteArray("[Desktop Entry]\nExec=kivora\nHidden=true\n") << Status::requiresApproval;
        QTest::newRow("hidden with spaces") << QByteArray("[Desktop Entry]\nHidden = true\n") << Status::requiresApproval;
        QTest::newRow("not hidden") << QByteArray("[Desktop Entry]\nHidden=false\n") << Status::enabled;
        // Hidden counts only within [Desktop Entry]; a search of the whole file for the key would
        // get this row wrong.
        QTest::newRow("hidden in another group")
            << QByteArray("[Desktop Entry]\nExec=kivora\n[Desktop Action x]\nHidden=true\n") << Status::enabled;
        QTest::newRow("switched off in the desktop's settings")
            << QByteArray("[Desktop Entry]\nExec=kivora\nX-GNOME-Autostart-enabled=false\n") << Status::requiresApproval;
        QTest::newRow("switched on") << QByteArray("[Desktop Entry]\nExec=kivora\nX-GNOME-Autostart-enabled=true\n")
                                     << Status::enabled;
    }

    void loginItemState()
    {
        QFETCH(QByteArray, entry);
        QFETCH(SystemInfo::LoginItemStatus, status);
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("kivora.desktop"));
        // The block ends before the status is asked, which closes the file and flushes the entry
        // to disk.
        if (!entry.isNull()) {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(entry);
        }
        QCOMPARE(SystemInfo::loginItemStatus(path), status);
        // Of the three states only `enabled` counts as on; an entry that is present but hidden
        // does not.
        QCOMPARE(SystemInfo::isLoginItemEnabled(path), status == SystemInfo::LoginItemStatus::enabled);
    }

    void versions()
    {
        QVERIFY(!SystemInfo::operatingSystemText().isEmpty());
        QCOMPARE(SystemInfo::kernelName(), QStringLiteral("Linux"));
        // Anchored at both ends, so "6.8.0" passes while a release with a suffix, such as
        // "6.8.0-45-generic", does not.
        QVERIFY2(QRegularExpression(QStringLiteral("^\\d+\\.\\d+\\.\\d+$")).match(SystemInfo::kernelVersion()).hasMatch(),
                 qPrintable(SystemInfo::kernelVersion()));
    }
};

KIVORA_REGISTER_TEST(SystemInfoTest)
#include "SystemInfoTest.moc"
