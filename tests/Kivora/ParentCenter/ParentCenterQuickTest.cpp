// Qt Quick tests of the parent centre (tst_*.qml beside this file), over the program's own
// child session with two children of this computer, one of them with a long ledger, the
// other with a damaged one, and a keychain in memory.
#include "tests/Kivora/QuickTestSupport.h"

#include "Kivora/ParentAccess/MacAdmin.h"
#include "KivoraCore/Activity/MacActivityLog.h"
#include "KivoraCore/ParentAccess/LocalPIN.h"
#include "KivoraCore/Profiles/ChildProfile.h"
#include "KivoraCore/Session/ChildSession.h"
#include "KivoraPlatform/Keychain/Keychain.h"
#include "KivoraPlatform/Keychain/MemoryKeychainBackend.h"
#include "KivoraPlatform/Paths/AppPaths.h"
#include "tests/Kivora/ParentCenter/ParentCenterTestSupport.h"

#include <QDir>
#include <QQmlEngine>
#include <QtQml/qqmlextensionplugin.h>
#include <QtQuickTest>

Q_IMPORT_QML_PLUGIN(Kivora_DesignSystemPlugin)
Q_IMPORT_QML_PLUGIN(Kivora_AppShellPlugin)
Q_IMPORT_QML_PLUGIN(Kivora_AppPlugin)
Q_IMPORT_QML_PLUGIN(Kivora_NavigationPlugin)
Q_IMPORT_QML_PLUGIN(Kivora_RewardPlayerPlugin)
Q_IMPORT_QML_PLUGIN(Kivora_ParentCenterPlugin)
Q_IMPORT_QML_PLUGIN(Kivora_FilesPlugin)

namespace kivora::test {

/// The parent PIN record as the QML tests need it (`ParentPINRecord`): the parent PIN
/// "2468", with or without a security question and a bound fingerprint, or none.
class ParentPINRecord : public QObject {
    Q_OBJECT

public:
    Q_INVOKABLE void store(bool withQuestion) const
    {
        LocalPIN record;
        record.verifier = pin();
        if (withQuestion) {
            record.recoveryQuestion = QStringLiteral("第一只玩具叫什么？");
            record.recoveryAnswer = PINVerifier::make(LocalPIN::normalizedAnswer(QStringLiteral("小熊")));
            record.biometricState = QByteArrayLiteral("reader-1:finger-a");
        }
        record.save();
        MacAdmin::shared().refresh();
    }

    /// No parent PIN: the computer as it comes new.
    Q_INVOKABLE void remove() const
    {
        LocalPIN::storeMigrated(std::nullopt);
        MacAdmin::shared().refresh();
    }

private:
    static const PINVerifier &pin()
    {
        static const PINVerifier verifier = PINVerifier::make(QStringLiteral("2468"));
        return verifier;
    }
};

class ParentCenterQuickTestSetup : public QuickTestSetup {
    Q_OBJECT

public slots:
    void applicationAvailable() override
    {
        QuickTestSetup::applicationAvailable();
        Keychain::setSharedBackendForTesting(std::make_shared<MemoryKeychainBackend>());
        const QString root = AppPaths::dataRoot();
        QDir(root).removeRecursively();
        AppPaths::ensurePrivateDirectory(root);
        testing::ProfileFolder::writeProfilesTo(
            root, {ChildProfile::make(testing::profileID(1), QStringLiteral("小明")),
                   ChildProfile::make(testing::profileID(2), QStringLiteral("小红"))});
        MacActivityLog::shared().record(QStringLiteral("系统"), QStringLiteral("应用启动"), QString(), nullptr,
                                        ActivityModule::lifecycle);
        // 小明's ledger holds more than two pages of older rows.
        appendLedgerRows(ChildSession::shared(), testing::profileID(1), int(LedgerPage::size) * 2 + 30,
                         QStringLiteral("older"));
        // 小红's ledger holds a row altered behind the wallet's back.
        tamperWithLedger(ChildSession::shared(), testing::profileID(2));
        // Parent access is set up: the centre shows its sections.
        static ParentPINRecord record;
        record.store(false);
        qmlRegisterSingletonInstance("KivoraParentCenterTest", 1, 0, "ParentPINRecord", &record);
    }
};

} // namespace kivora::test

QUICK_TEST_MAIN_WITH_SETUP(kivora_parent_center, kivora::test::ParentCenterQuickTestSetup)

#include "ParentCenterQuickTest.moc"
