/*
 * Reads and writes a signed Boolean setting through UserDefaults. read() and write() first ask the
 * key source for a key. read() then checks the stored pair, or signs what it finds when the key is
 * new; both save through store(), which writes the signature and then the value.
 */
#include "KivoraPlatform/Defaults/ParentSwitch.h"

#include "KivoraPlatform/Crypto/Crypto.h"
#include "KivoraPlatform/Defaults/UserDefaults.h"

namespace kivora {

ParentSwitch::ParentSwitch(UserDefaults &defaults, QString key, bool defaultValue, bool safeValue, KeySource keys)
    : m_defaults(defaults)
    , m_key(std::move(key))
    , m_defaultValue(defaultValue)
    , m_safeValue(safeValue)
    , m_keys(std::move(keys))
{
}

// The message names the switch as well as the value, for example "kivora.parentSwitch:web=true"
// for the key web, so a signature copied from another switch or from the opposite value does not
// match.
QByteArray ParentSwitch::signatureOf(bool value, const QByteArray &key) const
{
    const QByteArray message = QByteArrayLiteral("kivora.parentSwitch:") + m_key.toUtf8() + '='
        + (value ? QByteArrayLiteral("true") : QByteArrayLiteral("false"));
    return Crypto::hmacSha256(key, message);
}

bool ParentSwitch::store(bool value, const QByteArray &key) const
{
    // The signature first: a value without its signature never passes for signed.
    const bool signatureWritten = m_defaults.set(signatureKey(), signatureOf(value, key));
    return m_defaults.set(m_key, value) && signatureWritten;
}

ParentSwitch::Reading ParentSwitch::read() const
{
    // Calling an empty std::function would throw, so a missing source counts as no key.
    const std::optional<SigningKey> key = m_keys ? m_keys() : std::nullopt;
    if (!key)
        return {m_safeValue, Verdict::unverifiable};
    const std::optional<bool> stored = m_defaults.optionalBool(m_key);
    if (key->madeNow) {
        // Nothing was signed before this key existed: what is there now is the parent's.
        const bool value = stored.value_or(m_defaultValue);
        store(value, key->bytes);
        return {value, Verdict::adopted};
    }
    const QVariant signature = m_defaults.object(signatureKey());
    // The order matters: *stored may be read only once !stored has been ruled out.
    if (!stored || signature.typeId() != QMetaType::QByteArray
        || !Crypto::constantTimeEquals(signature.toByteArray(), signatureOf(*stored, key->bytes)))
        return {m_safeValue, Verdict::tampered};
    return {*stored, Verdict::signedValue};
}

bool ParentSwitch::write(bool value) const
{
    const std::optional<SigningKey> key = m_keys ? m_keys() : std::nullopt;
    return key && store(value, key->bytes);
}

} // namespace kivora
