#pragma once

#include <QByteArray>
#include <QString>

#include <functional>
#include <optional>

namespace kivora {

class UserDefaults;

/// A switch a parent sets to limit the child, kept in the settings file (which the child,
/// sharing the desktop account, can edit) with a signature beside it under
/// "<key>.signature": an HMAC-SHA256 made with a key from the keyring.
///
/// The keyring's key is made the first time a switch is read; that read adopts the value
/// stored then (or the default) and signs it. From then on a value that is missing, not a
/// Boolean, or does not match its signature reads as the safe value and says it was
/// tampered with. When the keyring cannot give its key, the safe value is read as well.
class ParentSwitch {
public:
    struct SigningKey {
        QByteArray bytes;
        /// Made by this call: no value was signed before.
        bool madeNow = false;
    };
    /// The keyring's key; nothing when the keyring cannot give it.
    using KeySource = std::function<std::optional<SigningKey>()>;

    enum class Verdict { signedValue, adopted, tampered, unverifiable };
    struct Reading {
        bool value = false;
        Verdict verdict = Verdict::signedValue;
    };

    ParentSwitch(UserDefaults &defaults, QString key, bool defaultValue, bool safeValue, KeySource keys);

    Reading read() const;
    /// Stores `value` with its signature; false when the keyring cannot sign (nothing is
    /// stored then) or the file could not be written.
    bool write(bool value) const;

    QString signatureKey() const { return m_key + QStringLiteral(".signature"); }

private:
    QByteArray signatureOf(bool value, const QByteArray &key) const;
    bool store(bool value, const QByteArray &key) const;

    UserDefaults &m_defaults;
    QString m_key;
    bool m_defaultValue;
    bool m_safeValue;
    KeySource m_keys;
};

} // namespace kivora
