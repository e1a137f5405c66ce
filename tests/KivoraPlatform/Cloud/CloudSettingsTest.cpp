// The process's container from the settings: "cloud.folder" and "cloud.account", the
// account made on first use, and a change of account while running.
#include "KivoraPlatform/Cloud/CloudContainer.h"
#include "KivoraPlatform/Defaults/UserDefaults.h"
#include "tests/KivoraPlatform/Cloud/CloudTestSupport.h"
#include "tests/support/TestRegistry.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace kivora;
using namespace kivora::test;

// Checks how a container takes its folder and account from a UserDefaults file, which each test
// puts in its own temporary folder. An account missing from the settings is generated and written
// back, and a container already built picks up a later change of the account key.
class CloudSettingsTest : public QObject {
    Q_OBJECT

private slots:
    void accountIsMadeOnceAndKept()
    {
        QTemporaryDir config;
        UserDefaults settings(QDir(config.path()).filePath(QStringLiteral("preferences.json")));
        const QString made = CloudContainer::accountFromSettings(settings);
        QVERIFY(QRegularExpression(QStringLiteral("^_[0-9a-f]{32}$")).match(made).hasMatch());
        QCOMPARE(settings.string(QStringLiteral("cloud.account")), made);
        // The second call must return the stored account; a newly generated one would make the
        // same user a stranger to existing data.
        QCOMPARE(CloudContainer::accountFromSettings(settings), made);
        QVERIFY(CloudContainer::folderFromSettings(settings).endsWith(QLatin1String("/Kivora-Cloud")));
    }

    void containerFollowsTheSettings()
    {
        QTemporaryDir config;
        QTemporaryDir folder;
        UserDefaults settings(QDir(config.path()).filePath(QStringLiteral("preferences.json")));
        settings.set(QStringLiteral("cloud.folder"), folder.path());
        // Set before the container is built, so that no account is generated and the spy below
        // counts only the change to "_second".
        settings.set(QStringLiteral("cloud.account"), QStringLiteral("_first"));
        const auto container = CloudContainer::fromSettings(settings);
        QCOMPARE(container->folder(), folder.path());
        QCOMPARE(awaitCloud(container->userRecordName()), QStringLiteral("_first"));

        QSignalSpy changed(container.get(), &CloudContainer::accountChanged);
        settings.set(QStringLiteral("cloud.account"), QStringLiteral("_second"));
        // No event loop runs between set() and this check, so the signal has to be emitted before
        // set() returns.
        QCOMPARE(changed.size(), 1);
        QCOMPARE(awaitCloud(container->userRecordName()), QStringLiteral("_second"));
        QVERIFY(QFileInfo::exists(QDir(folder.path()).filePath(QStringLiteral("cloud.sqlite"))));
    }
};

KIVORA_REGISTER_TEST(CloudSettingsTest)
#include "CloudSettingsTest.moc"
