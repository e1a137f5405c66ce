/*
 * Gathers the carried preferences, device keys and PIN record of one computer into a single value,
 * turns it into a property list and back, and writes it into another computer. Export filters the
 * persistent domain through `carries` and reads the keychain through the functions of the given
 * `Keychain`. `validate` compares the value with a snapshot's manifest and changes nothing.
 * `apply` repeats the key filters on the receiving side and finishes all its checks before the
 * first change. It then replaces the keychain items, the PIN and the preferences, and signs the
 * carried switches last.
 */
#include "KivoraCore/Migration/MigrationSettings.h"

#include "KivoraCore/Foundation/JsonError.h"
#include "KivoraCore/Foundation/KivoraError.h"
#include "KivoraCore/Migration/MigrationManifest.h"
#include "KivoraCore/Migration/PropertyList.h"
#include "KivoraCore/Profiles/DeviceSecret.h"
#include "KivoraPlatform/Defaults/UserDefaults.h"

#include <QJsonValue>
#include <QUuid>

#include <array>

namespace kivora {

namespace {

const QString settingsPreferencesKey = QStringLiteral("preferences");
const QString settingsSecretsKey = QStringLiteral("secrets");
const QString settingsPinKey = QStringLiteral("pin");
const QString installationKey = QStringLiteral("familyPairingInstallation");

/// A parent's switch among the carried keys. Its signature stays behind (it is made with
/// this computer's own key): the old computer exports the value as its signature reads it,
/// and the new computer signs the carried value with its own key.
struct CarriedSwitch {
    const char *key;
    bool defaultValue;
    bool safeValue;
};
// A switch added here needs its key in `carries` as well: export looks for it only among the keys
// already kept.
constexpr std::array carriedSwitches{CarriedSwitch{"learningLock.enabled", false, true}};

ParentSwitch switchOf(UserDefaults &defaults, const CarriedSwitch &carried, const ParentSwitch::KeySource &keys)
{
    return ParentSwitch(defaults, QString::fromLatin1(carried.key), carried.defaultValue, carried.safeValue, keys);
}

[[noreturn]] void failSettings(const QString &sentence)
{
    throw PairingFailure(sentence);
}

/// The carried preferences as a dictionary; throws `otherwise` when the top level is not one.
QVariantMap preferencesDictionary(const QByteArray &preferences, const QString &otherwise)
{
    // A well-formed property list can also hold an array or a string at its top, so the type is
    // checked before `toMap`, which would turn those into an empty dictionary.
    const QVariant parsed = PropertyList::decode(preferences);
    if (parsed.typeId() != QMetaType::QVariantMap)
        failSettings(otherwise);
    return parsed.toMap();
}

std::optional<QUuid> installationOf(const QVariantMap &preferences)
{
    const QVariant value = preferences.value(installationKey);
    // `toString` would convert a number as well, so only a stored string is taken as an
    // identifier.
    if (value.typeId() != QMetaType::QString)
        return std::nullopt;
    const QUuid id = QUuid::fromString(value.toString());
    // `QUuid` also reads the form in braces, which is 38 characters long; the length test leaves
    // just the plain form of 36.
    if (id.isNull() || value.toString().size() != 36)
        return std::nullopt;
    return id;
}

// False for an absent account as well as for a wrong length. A caller that tolerates absence has
// to test for it first, as `apply` does.
bool holdsKeyOfLength(const QMap<QString, QByteArray> &secrets, const char *account, qsizetype length)
{
    const auto it = secrets.constFind(QString::fromLatin1(account));
    return it != secrets.cend() && it->size() == length;
}

} // namespace

MigrationSettings::Keychain MigrationSettings::Keychain::device()
{
    return Keychain{
        .listItems = &DeviceSecret::migrationAccounts,
        .read = &DeviceSecret::load,
        .write = &DeviceSecret::store,
        .remove = &DeviceSecret::remove,
        .loadPIN = &LocalPIN::load,
        .installPIN = &LocalPIN::storeMigrated,
        .switchKey = &DeviceSecret::parentSwitchKey,
    };
}

// Both ends use this rule: export drops a key that fails it, while `apply` refuses the whole value
// for one such key. A key removed from these lists therefore makes values exported with it
// unacceptable here.
bool MigrationSettings::carries(const QString &key)
{
    static const QStringList exactKeys{installationKey, QStringLiteral("deviceHealth.events"),
                                       QStringLiteral("diagnostics.sendReports"),
                                       QStringLiteral("learningLock.enabled")};
    static const QStringList prefixes{QStringLiteral("ui."),
                                      QStringLiteral("reward."),
                                      QStringLiteral("mountain."),
                                      QStringLiteral("guide."),
                                      QStringLiteral("activityLog."),
                                      QStringLiteral("familyPairing.acceptedZones."),
                                      QStringLiteral("household.deviceOwner."),
                                      QStringLiteral("video-cache-receipts.")};
    if (exactKeys.contains(key))
        return true;
    // Has to come before the prefix loop, where "activityLog." would match: "activityLog.cursor.a"
    // stays behind, "activityLog.a" travels.
    if (key.startsWith(QLatin1String("activityLog.cursor.")))
        return false;
    for (const QString &prefix : prefixes) {
        if (key.startsWith(prefix))
            return true;
    }
    return false;
}

bool MigrationSettings::isEligibleSecret(const QString &account)
{
    return DeviceSecret::isMigrationAccount(account);
}

MigrationSettings MigrationSettings::exportSettings(UserDefaults &defaults, const Keychain &keychain,
                                                    bool forSnapshot)
{
    QVariantMap kept;
    const QVariantMap domain = defaults.persistentDomain();
    for (auto it = domain.cbegin(); it != domain.cend(); ++it) {
        if (carries(it.key()))
            kept.insert(it.key(), it.value());
    }
    // A switch the child edited leaves as the value its signature allows.
    for (const CarriedSwitch &carried : carriedSwitches) {
        const QString key = QString::fromLatin1(carried.key);
        // A switch missing from the domain stays missing instead of being exported with its
        // default.
        if (kept.contains(key))
            kept.insert(key, switchOf(defaults, carried, keychain.switchKey).read().value);
    }

    MigrationSettings settings;
    for (const QString &account : keychain.listItems()) {
        const std::optional<QByteArray> value = keychain.read(account);
        // Listing and reading are separate calls, so an account can vanish between them. The
        // export fails then, because `apply` removes accounts that `secrets` lacks and would take
        // the gap for a deletion.
        if (!value)
            failSettings(keychainChangedText);
        settings.secrets.insert(account, *value);
    }
    LocalPIN record = keychain.loadPIN();
    if (forSnapshot)
        record.biometricState.reset();
    settings.preferences = PropertyList::encodeBinary(kept);
    // A record without a verifier counts as no PIN, whatever else it holds; `apply` then passes an
    // empty optional to `installPIN`.
    if (record.verifier)
        settings.pin = record;
    return settings;
}

void MigrationSettings::validate(const MigrationManifest &manifest) const
{
    // A snapshot needs a PIN with a verifier and without biometric state, which is how export
    // leaves the record when `forSnapshot` is set. A rollback copy may keep that state and is not
    // meant for this check.
    if (!pin || !pin->verifier || pin->biometricState)
        failSettings(mismatchText);
    const QVariantMap carried = preferencesDictionary(preferences, mismatchText);
    // A missing or malformed identifier arrives as an empty optional, which does not equal any
    // actual id in the manifest.
    if (installationOf(carried) != manifest.installation)
        failSettings(mismatchText);

    // Only listed files make the video key necessary; a video folder that appears among the empty
    // directories does not.
    bool holdsVideos = false;
    for (const MigrationEntry &entry : manifest.entries) {
        if (entry.path.startsWith(QLatin1String("data/VideoLibrary/"))
            || entry.path.startsWith(QLatin1String("data/VideoCache/")))
            holdsVideos = true;
    }
    if (holdsVideos && !holdsKeyOfLength(secrets, DeviceSecret::Account::videoLibraryKey, DeviceSecret::keyLength))
        failSettings(missingVideoKeyText);
    if (!manifest.databaseEntries().isEmpty()
        && !holdsKeyOfLength(secrets, DeviceSecret::Account::walletKey, DeviceSecret::keyLength))
        failSettings(missingLedgerKeyText);
}

void MigrationSettings::apply(UserDefaults &defaults, const Keychain &keychain) const
{
    const QVariantMap carried = preferencesDictionary(preferences, malformedText);
    // These three loops only read. They have to stay ahead of the first `remove`, or a malformed
    // value would leave the keychain half replaced.
    for (auto it = carried.cbegin(); it != carried.cend(); ++it) {
        if (!carries(it.key()))
            failSettings(malformedText);
    }
    for (auto it = secrets.cbegin(); it != secrets.cend(); ++it) {
        if (!isEligibleSecret(it.key()))
            failSettings(malformedText);
    }
    for (const char *account : {DeviceSecret::Account::walletKey, DeviceSecret::Account::videoLibraryKey}) {
        // Only a wrong length is refused. Absence is left to `validate`, so a rollback copy from a
        // computer without these keys can still be applied.
        if (secrets.contains(QString::fromLatin1(account)) && !holdsKeyOfLength(secrets, account, DeviceSecret::keyLength))
            failSettings(malformedText);
    }

    // Listed accounts that the value lacks are removed and the rest overwritten, so no key of the
    // previous setup stays beside the carried ones.
    for (const QString &account : keychain.listItems()) {
        if (!secrets.contains(account))
            keychain.remove(account);
    }
    for (auto it = secrets.cbegin(); it != secrets.cend(); ++it)
        keychain.write(it.value(), it.key());
    keychain.installPIN(pin);

    // Starts from the whole domain, since the store is replaced as one: keys that do not travel
    // have to be put back unchanged.
    QVariantMap domain = defaults.persistentDomain();
    for (auto it = domain.begin(); it != domain.end();) {
        // The "family.index." keys do not pass `carries`, so they are dropped here without a
        // replacement.
        if (carries(it.key()) || it.key().startsWith(QLatin1String("family.index.")))
            it = domain.erase(it);
        else
            ++it;
    }
    for (auto it = carried.cbegin(); it != carried.cend(); ++it)
        domain.insert(it.key(), it.value());
    if (!defaults.replacePersistentDomain(domain))
        failSettings(saveFailedText);

    // The carried switches are signed with this computer's key; one the old computer did
    // not have reads as its safe value here.
    for (const CarriedSwitch &carried : carriedSwitches) {
        // Comes after the domain is replaced, which would overwrite a switch written earlier. A
        // missing value or one that is not a boolean is left unsigned.
        const QVariant value = domain.value(QString::fromLatin1(carried.key));
        if (value.typeId() == QMetaType::Bool && !switchOf(defaults, carried, keychain.switchKey).write(value.toBool()))
            failSettings(saveFailedText);
    }
}

QByteArray MigrationSettings::encoded() const
{
    QVariantMap carriedSecrets;
    for (auto it = secrets.cbegin(); it != secrets.cend(); ++it)
        carriedSecrets.insert(it.key(), it.value());
    // The preferences go in as data, one property list inside another, so `decode` can hand them
    // on without reading their content.
    QVariantMap dictionary{{settingsPreferencesKey, preferences}, {settingsSecretsKey, carriedSecrets}};
    if (pin)
        dictionary.insert(settingsPinKey, pin->toJson().toVariant());
    return PropertyList::encodeBinary(dictionary);
}

// Checks the form only. Which keys and accounts are allowed, and how long the keys are, is decided
// later by `apply` and `validate`.
MigrationSettings MigrationSettings::decode(const QByteArray &bytes)
{
    const QVariantMap dictionary = PropertyList::decodeDictionary(bytes);
    MigrationSettings settings;
    settings.preferences = PropertyList::requiredData(dictionary, settingsPreferencesKey);
    const QVariantMap carriedSecrets = PropertyList::requiredDictionary(dictionary, settingsSecretsKey);
    for (auto it = carriedSecrets.cbegin(); it != carriedSecrets.cend(); ++it) {
        // `toByteArray` would also convert a string, so the type is tested first. For an account
        // "a" the error names the path "secrets.a".
        if (it.value().typeId() != QMetaType::QByteArray)
            throw DecodingError(settingsSecretsKey + QLatin1Char('.') + it.key(),
                                QStringLiteral("Expected data but found another type instead."));
        settings.secrets.insert(it.key(), it.value().toByteArray());
    }
    if (dictionary.contains(settingsPinKey))
        settings.pin = LocalPIN::fromJson(QJsonValue::fromVariant(
            PropertyList::asDictionary(dictionary.value(settingsPinKey), settingsPinKey)));
    return settings;
}

} // namespace kivora
