// Qt Quick tests of the child home (tst_*.qml beside this file), over the program's own
// child session: its first start finds the keyring without a default collection and the
// person declining to make one, its second a damaged "profiles.json"; and the PIN pad of a
// verification request.
#include "tests/Kivora/QuickTestSupport.h"

#include "Kivora/DesignSystem/ReturnKeyButtons.h"
#include "Kivora/ParentAccess/PINChallengeHost.h"
#include "KivoraCore/Foundation/KivoraError.h"
#include "KivoraCore/ParentAccess/PINChallenge.h"
#include "KivoraCore/Profiles/ChildProfiles.h"
#include "KivoraPlatform/Keychain/Keychain.h"
#include "KivoraPlatform/Keychain/MemoryKeychainBackend.h"
#include "KivoraPlatform/Paths/AppPaths.h"

#include <QDir>
#include <QFile>
#include <QQmlEngine>
#include <QtQml/qqmlextensionplugin.h>
#include <QtQuickTest>
#include <QWindow>
#include <QCoroFuture>
#include <QPromise>

#include <memory>

Q_IMPORT_QML_PLUGIN(Kivora_DesignSystemPlugin)
Q_IMPORT_QML_PLUGIN(Kivora_AppShellPlugin)
Q_IMPORT_QML_PLUGIN(Kivora_AppPlugin)
Q_IMPORT_QML_PLUGIN(Kivora_NavigationPlugin)
Q_IMPORT_QML_PLUGIN(Kivora_TypingPlugin)
Q_IMPORT_QML_PLUGIN(Kivora_PracticePlugin)
Q_IMPORT_QML_PLUGIN(Kivora_LearningPlugin)
Q_IMPORT_QML_PLUGIN(Kivora_ParentCenterPlugin)

namespace kivora::test {

/// The data folder's "profiles.json", as the QML tests see it (`AppTestSupport`).
class ProfilesFile : public QObject {
    Q_OBJECT

public:
    static QString path() { return QDir(AppPaths::dataRoot()).filePath(QString::fromLatin1(ChildProfiles::fileName)); }
    static inline const QByteArray damaged = QByteArrayLiteral("[{\"id\":");

    Q_INVOKABLE QString text() const
    {
        QFile file(path());
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }
    Q_INVOKABLE QString damagedText() const { return QString::fromUtf8(damaged); }
    /// Replaces the file with `bytes`; false when it cannot be written.
    Q_INVOKABLE bool write(const QString &text) const
    {
        QFile file(path());
        return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(text.toUtf8()) >= 0;
    }
};

/// Raises PIN requests over a window of the QML tests and keeps what reached their check;
/// "1111" is refused as a wrong PIN.
class PINRequests : public QObject {
    Q_OBJECT
    Q_PROPERTY(QStringList checked MEMBER m_checked NOTIFY changed)
    Q_PROPERTY(QVariantList outcomes MEMBER m_outcomes NOTIFY changed)

public:
    Q_INVOKABLE void raise(QWindow *window)
    {
        m_checked.clear();
        m_outcomes.clear();
        emit changed();
        auto verify = [this](QString pin) -> QCoro::Task<> {
            m_checked.append(pin);
            emit changed();
            if (pin == QStringLiteral("1111"))
                throw PairingFailure(QStringLiteral("管理员 PIN 不正确。"));
            co_return;
        };
        PINChallengeHost::shared().challenge().present(QStringLiteral("退出 Kivora"), QStringLiteral("请输入管理员 PIN"),
                                                       window, PINChallenge::Method::pinPad(verify),
                                                       [this](bool verified) {
                                                           m_outcomes.append(verified);
                                                           emit changed();
                                                       });
    }

    /// A phone request over the visible host window whose answer never comes.
    Q_INVOKABLE void raisePhone()
    {
        m_outcomes.clear();
        emit changed();
        auto never = std::make_shared<QPromise<void>>();
        never->start();
        PINChallengeHost::shared().challenge().requestPhoneApproval(
            [never]() -> QCoro::Task<> {
                QFuture<void> answered = never->future();
                co_await answered;
            },
            [this](bool verified) {
                m_outcomes.append(verified);
                emit changed();
            });
    }

signals:
    void changed();

private:
    QStringList m_checked;
    QVariantList m_outcomes;
};

class AppQuickTestSetup : public QuickTestSetup {
    Q_OBJECT

public slots:
    void applicationAvailable() override
    {
        QuickTestSetup::applicationAvailable();
        auto keychain = std::make_shared<MemoryKeychainBackend>();
        using Operation = MemoryKeychainBackend::Operation;
        // The parent PIN, the ledger key, the declined request to get ready.
        for (const Operation operation : {Operation::load, Operation::load, Operation::makeReady})
            keychain->failNext(operation, KeychainStatus::noDefaultKeychain);
        Keychain::setSharedBackendForTesting(keychain);
        AppPaths::ensurePrivateDirectory(AppPaths::dataRoot());
        static ProfilesFile profiles;
        profiles.write(QString::fromUtf8(ProfilesFile::damaged));
        qmlRegisterSingletonInstance("KivoraAppTest", 1, 0, "ProfilesFile", &profiles);
        static PINRequests requests;
        qmlRegisterSingletonInstance("KivoraAppTest", 1, 0, "PINRequests", &requests);
        // Buttons take Return as in the program.
        m_returnKeys = std::make_unique<ReturnKeyButtons>();
    }

private:
    std::unique_ptr<ReturnKeyButtons> m_returnKeys;
};

} // namespace kivora::test

QUICK_TEST_MAIN_WITH_SETUP(kivora_app, kivora::test::AppQuickTestSetup)

#include "AppQuickTest.moc"
