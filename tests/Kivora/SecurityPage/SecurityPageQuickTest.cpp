// Qt Quick tests of the security and system settings page (tst_*.qml beside this file),
// over the program's shared parent-access model and learning lock, with a keychain in
// memory and the learning-lock switch stored as on.
#include "tests/Kivora/QuickTestSupport.h"

#include "Kivora/Pairing/MacPairing.h"
#include "Kivora/ParentAccess/LearningLock.h"
#include "Kivora/ParentAccess/MacAdmin.h"
#include "KivoraCore/ParentAccess/LocalPIN.h"
#include "KivoraCore/Profiles/DeviceSecret.h"
#include "KivoraPlatform/Defaults/UserDefaults.h"
#include "KivoraPlatform/Keychain/Keychain.h"
#include "KivoraPlatform/Keychain/MemoryKeychainBackend.h"
#include "KivoraPlatform/SystemInfo/SystemInfo.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QQmlEngine>
#include <QtQml/qqmlextensionplugin.h>
#include <QtQuickTest>

Q_IMPORT_QML_PLUGIN(Kivora_DesignSystemPlugin)
Q_IMPORT_QML_PLUGIN(Kivora_AppShellPlugin)
Q_IMPORT_QML_PLUGIN(Kivora_AppPlugin)
Q_IMPORT_QML_PLUGIN(Kivora_NavigationPlugin)
Q_IMPORT_QML_PLUGIN(Kivora_ParentCenterPlugin)

namespace kivora::test {

/// What the page's tests arrange outside QML: the parent PIN record, the entry-method
/// item, the pairing's PIN problem and the login item. Each change is followed by a refresh
/// of the shared model only where the test says so.
class SecurityPageArrangement : public QObject {
    Q_OBJECT

public:
    Q_INVOKABLE void storePIN(bool refresh) const
    {
        static const PINVerifier pin = PINVerifier::make(QStringLiteral("2468"));
        LocalPIN record;
        record.verifier = pin;
        record.save();
        if (refresh)
            MacAdmin::shared().refresh();
    }
    Q_INVOKABLE void storeDamagedRecord() const
    {
        Keychain::shared().store(QString::fromLatin1(LocalPIN::keychainService),
                                 QString::fromLatin1(LocalPIN::keychainAccount), QByteArrayLiteral("{\"broken\":"));
        MacAdmin::shared().refresh();
    }
    Q_INVOKABLE void removeRecord() const
    {
        Keychain::shared().remove(QString::fromLatin1(LocalPIN::keychainService),
                                  QString::fromLatin1(LocalPIN::keychainAccount));
        MacAdmin::shared().refresh();
    }
    /// Stores `json` as the entry-method item; empty removes it.
    Q_INVOKABLE void setEntryItem(const QString &json) const
    {
        const QString account = QString::fromLatin1(DeviceSecret::Account::parentCenterEntryMethod);
        if (json.isEmpty())
            DeviceSecret::remove(account);
        else
            DeviceSecret::store(json.toUtf8(), account);
    }
    Q_INVOKABLE void setPINProblem(const QString &problem) const
    {
        MacPairing::shared().setPINProblem(problem.isEmpty() ? std::nullopt : std::optional<QString>(problem));
    }
    /// Writes the autostart entry with `extraLines`; "none" removes it.
    Q_INVOKABLE void setLoginItem(const QString &extraLines) const
    {
        const QString path = SystemInfo::loginItemPath();
        QFile::remove(path);
        if (extraLines != QLatin1String("none")) {
            QDir().mkpath(QFileInfo(path).absolutePath());
            QFile file(path);
            if (file.open(QIODevice::WriteOnly))
                file.write("[Desktop Entry]\nType=Application\nName=Kivora\nExec=kivora\n" + extraLines.toUtf8());
        }
    }
    Q_INVOKABLE void clearMessage() const { MacAdmin::shared().setLoginMessage(std::nullopt); }
};

class SecurityPageQuickTestSetup : public QuickTestSetup {
    Q_OBJECT

public slots:
    void applicationAvailable() override
    {
        QuickTestSetup::applicationAvailable();
        Keychain::setSharedBackendForTesting(std::make_shared<MemoryKeychainBackend>());
        UserDefaults::standard().set(LearningLock::learningLockEnabledKey, true);
        static SecurityPageArrangement arrangement;
        qmlRegisterSingletonInstance("KivoraSecurityTest", 1, 0, "Arrange", &arrangement);
    }
};

} // namespace kivora::test

QUICK_TEST_MAIN_WITH_SETUP(kivora_security_page, kivora::test::SecurityPageQuickTestSetup)

#include "SecurityPageQuickTest.moc"
