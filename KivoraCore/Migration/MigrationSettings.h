#pragma once

#include "KivoraCore/ParentAccess/LocalPIN.h"
#include "KivoraPlatform/Defaults/ParentSwitch.h"

#include <QByteArray>
#include <QMap>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace kivora {

class UserDefaults;
struct MigrationManifest;

/// What a move to another computer carries besides the data folder: the carried settings
/// (a binary property list of one dictionary), the device keys by account name and the
/// parent PIN record. The settings store stands for the program's whole persistent domain
/// (its one settings file). Synchronous; failures are `PairingFailure`s with the sentence
/// the user sees, keychain and file errors as their operations throw them.
struct MigrationSettings {
    static inline const QString keychainChangedText = QStringLiteral("钥匙串项目已变化，请重试。");
    static inline const QString mismatchText = QStringLiteral("家长 PIN 或安装标识与快照不符。");
    static inline const QString missingVideoKeyText = QStringLiteral("快照缺少视频解密密钥。");
    static inline const QString missingLedgerKeyText =
        QStringLiteral("快照缺少核验账本流水及本机恢复副本的签名密钥。");
    static inline const QString malformedText = QStringLiteral("迁移的设置或密钥格式无效。");
    static inline const QString saveFailedText = QStringLiteral("无法保存迁移设置。");

    /// The keychain as export and apply reach it; `device()` gives the real one.
    struct Keychain {
        std::function<QStringList()> listItems;
        std::function<std::optional<QByteArray>(const QString &account)> read;
        std::function<void(const QByteArray &value, const QString &account)> write;
        std::function<void(const QString &account)> remove;
        std::function<LocalPIN()> loadPIN;
        std::function<void(const std::optional<LocalPIN> &record)> installPIN;
        /// The key that signs a parent's switches on this computer.
        ParentSwitch::KeySource switchKey;

        static Keychain device();
    };

    QByteArray preferences;
    QMap<QString, QByteArray> secrets;
    std::optional<LocalPIN> pin;

    /// Whether a settings key travels to the other computer.
    static bool carries(const QString &key);
    /// Whether a keychain account travels (the device keys the other computer needs).
    static bool isEligibleSecret(const QString &account);

    /// This computer's settings. `forSnapshot`: for another computer (the fingerprint
    /// binding stays behind); else the new computer's own rollback copy. Changes nothing
    /// (a parent's switch read for the first time is signed, as every first read does).
    static MigrationSettings exportSettings(UserDefaults &defaults, const Keychain &keychain, bool forSnapshot);
    /// Throws unless these settings belong to the snapshot `manifest` describes.
    void validate(const MigrationManifest &manifest) const;
    /// Writes the settings into this computer. Checks the whole value first (a malformed
    /// one changes nothing); a later failure leaves a part replaced, which the caller undoes
    /// by applying its rollback copy.
    void apply(UserDefaults &defaults, const Keychain &keychain) const;

    /// The binary property list with the keys "preferences", "secrets" and "pin".
    QByteArray encoded() const;
    /// Reads a property list of any format; throws `DecodingError`.
    static MigrationSettings decode(const QByteArray &bytes);

    friend bool operator==(const MigrationSettings &, const MigrationSettings &) = default;
};

} // namespace kivora
