/*
 * Checks how preferences, keys and the PIN are exported from one computer, validated against a
 * manifest and applied to another. Each test gets a fresh in-memory keychain and a preferences
 * file in a temporary folder; DeviceSecret and LocalPIN reach that keychain through the shared
 * backend, so it has to be installed before they are used. Export tests fill these stores and read
 * the resulting MigrationSettings, while apply tests mostly begin with snapshotSettings() and read
 * the stores afterwards. Refusals are compared by their text, and an empty text means that nothing
 * was refused.
 */
#include "KivoraCore/Foundation/JsonError.h"
#include "KivoraCore/Migration/MigrationManifest.h"
#include "KivoraCore/Migration/MigrationSettings.h"
#include "KivoraCore/Migration/PropertyList.h"
#include "KivoraCore/Profiles/DeviceSecret.h"
#include "KivoraPlatform/Defaults/ParentSwitch.h"
#include "KivoraPlatform/Defaults/UserDefaults.h"
#include "KivoraPlatform/Keychain/Keychain.h"
#include "KivoraPlatform/Keychain/MemoryKeychainBackend.h"
#include "tests/support/FailureMessage.h"
#include "tests/support/TestRegistry.h"

#include <QTemporaryDir>
#include <QTest>

using namespace kivora;
using kivora::test::pairingFailureOf;

namespace {

// Goes into the preferences as text and into the manifest as a parsed QUuid; validation passes
// only when the two agree.
const QString installationText = QStringLiteral("6F9619FF-8B86-D011-B42D-00C04FC964FF");
// A well-formed UUID follows the prefix here. The account "local-ai-not-a-uuid" further down is
// the refused counterpart.
const QString aiAccount = QStringLiteral("local-ai-0E984725-C51C-4BF4-9960-E1C80E27ABA0");
const QString deviceService = QString::fromLatin1(DeviceSecret::service);

// A salt of 16 bytes is accepted, while malformedCarriedPIN shows that 15 are not. The biometric
// state stays unset unless asked for, because validate() refuses settings whose PIN still has one.
LocalPIN pinRecord(bool withBiometrics)
{
    LocalPIN record;
    record.verifier = PINVerifier{QByteArray(16, 's'), QByteArray(32, 'd')};
    record.familyScope = QStringLiteral("family-7");
    if (withBiometrics)
        record.biometricState = QByteArray("touch-domain");
    return record;
}

// Only the path counts in these tests. Size and digest are fillers, since no file stands behind
// the entry.
MigrationEntry entry(const QString &path)
{
    return MigrationEntry{path, 1, QByteArray(32, 'x')};
}

/// Settings that validate against `manifestFor()`.
MigrationSettings snapshotSettings()
{
    // Both keys have exactly 32 bytes, the length that apply accepts: the rows below show 31 and
    // 33 being refused. The PIN comes without its biometric state for the same reason, so a test
    // can break one thing at a time.
    MigrationSettings settings;
    settings.preferences = PropertyList::encodeBinary({{"familyPairingInstallation", installationText}});
    settings.secrets = {{"ledger-hmac", QByteArray(32, 'l')}, {"video-library-v1", QByteArray(32, 'v')}};
    settings.pin = pinRecord(false);
    return settings;
}

// Passing std::nullopt describes an old computer that had no installation. The id is new on each
// call, so two manifests made here are never the same one.
MigrationManifest manifestFor(const QStringList &paths, std::optional<QUuid> installation = QUuid(installationText))
{
    MigrationManifest manifest;
    manifest.id = QUuid::createUuid();
    manifest.installation = installation;
    for (const QString &path : paths)
        manifest.entries.append(entry(path));
    return manifest;
}

// Comparing decoded values keeps the tests independent of how the binary property list lays out
// its bytes.
QVariantMap carriedPreferences(const MigrationSettings &settings)
{
    return PropertyList::decodeDictionary(settings.preferences);
}

} // namespace

class MigrationSettingsTest : public QObject {
    Q_OBJECT

private slots:
    // Runs before each test function and each data row, so nothing stored by one row is seen by
    // the next. The folder has to exist before the UserDefaults whose file lies in it.
    void init()
    {
        m_keychain = std::make_shared<MemoryKeychainBackend>();
        Keychain::setSharedBackendForTesting(m_keychain);
        m_folder = std::make_unique<QTemporaryDir>();
        m_defaults = std::make_unique<UserDefaults>(m_folder->filePath("preferences.json"));
    }

    void cleanup()
    {
        // The defaults go before the folder that holds their file. The shared backend is global to
        // the process, so it is withdrawn here to keep this test's keys out of other test classes.
        m_defaults.reset();
        m_folder.reset();
        Keychain::setSharedBackendForTesting(nullptr);
    }

    // The rows mark the border of what travels: full names, prefixes that include their dot, and
    // close neighbours that have to stay behind.
    void carriedKeys_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<bool>("carried");
        QTest::newRow("installation") << "familyPairingInstallation" << true;
        QTest::newRow("device health") << "deviceHealth.events" << true;
        QTest::newRow("reports") << "diagnostics.sendReports" << true;
        QTest::newRow("learning lock") << "learningLock.enabled" << true;
        // The signature stays because the switch is signed anew on the new computer; see
        // learningLockSwitchIsResigned().
        QTest::newRow("lock signature stays") << "learningLock.enabled.signature" << false;
        QTest::newRow("ui prefix") << "ui.theme" << true;
        QTest::newRow("reward prefix") << "reward.sound" << true;
        QTest::newRow("mountain prefix") << "mountain.level" << true;
        QTest::newRow("guide prefix") << "guide.seen" << true;
        QTest::newRow("activity log") << "activityLog.firstFamily" << true;
        // Refused although activityLog.firstFamily is carried, so "activityLog." must not be
        // treated as a prefix.
        QTest::newRow("activity cursor") << "activityLog.cursor.ABC" << false;
        QTest::newRow("accepted zones") << "familyPairing.acceptedZones.x" << true;
        QTest::newRow("device owner") << "household.deviceOwner.y" << true;
        QTest::newRow("video receipts") << "video-cache-receipts.z" << true;
        QTest::newRow("zone index") << "family.index.zone" << false;
        QTest::newRow("case matters") << "UI.theme" << false;
        // The prefix is "ui." with its dot, so the bare word does not match.
        QTest::newRow("prefix alone needs its dot") << "ui" << false;
        QTest::newRow("other pairing key") << "familyPairing.other" << false;
    }

    void carriedKeys()
    {
        QFETCH(QString, key);
        QFETCH(bool, carried);
        QCOMPARE(MigrationSettings::carries(key), carried);
    }

    // A snapshot export keeps only carried keys, the eligible items and a PIN without its
    // fingerprint binding; the rollback copy keeps the binding. Both survive their file form.
    void exportKeepsWhatTravels()
    {
        // Carried and uncarried keys are mixed on purpose: the activity cursor and the zone index
        // set here must be missing from the export.
        m_defaults->set("ui.theme", "cozyNight");
        m_defaults->set("activityLog.firstFamily", true);
        m_defaults->set("activityLog.cursor.zone", "token");
        m_defaults->set("family.index.zone", QVariantMap{{"a", qint64(1)}});
        m_defaults->set("familyPairingInstallation", installationText);
        // An integer, a fraction and raw bytes in one list; each has to come back with its value
        // after the trip through the property list.
        m_defaults->set("reward.list", QVariantList{qint64(1), 2.5, QByteArray("b")});
        DeviceSecret::store(QByteArray(32, 'l'), "ledger-hmac");
        DeviceSecret::store(QByteArray("ai-key"), aiAccount);
        // This session key and the chat key after it have to stay behind. Only the ledger key and
        // the AI key appear in the export.
        DeviceSecret::store(QByteArray(16, 'k'), "migration-session-job");
        DeviceSecret::store(QByteArray("phone"), "family-chat-phone");
        // Saved with its biometric state, so that the two exports below can differ in exactly that
        // field.
        pinRecord(true).save();

        // The last argument selects the kind of export: true strips the biometric state for a
        // snapshot, false keeps it for the rollback copy.
        const MigrationSettings forSnapshot =
            MigrationSettings::exportSettings(*m_defaults, MigrationSettings::Keychain::device(), true);
        const QVariantMap preferences = carriedPreferences(forSnapshot);
        // The keys of a QVariantMap come out sorted, so the expected list is in alphabetical order
        // and not in the order of the set calls.
        QCOMPARE(preferences.keys(), (QStringList{"activityLog.firstFamily", "familyPairingInstallation",
                                                  "reward.list", "ui.theme"}));
        QCOMPARE(preferences.value("reward.list"), QVariant(QVariantList{qint64(1), 2.5, QByteArray("b")}));
        QCOMPARE(forSnapshot.secrets.keys(), (QStringList{"ledger-hmac", aiAccount}));
        QVERIFY(forSnapshot.pin);
        QCOMPARE(forSnapshot.pin->biometricState, std::nullopt);
        QCOMPARE(forSnapshot.pin->familyScope, QString("family-7"));
        QCOMPARE(MigrationSettings::decode(forSnapshot.encoded()), forSnapshot);

        const MigrationSettings rollback =
            MigrationSettings::exportSettings(*m_defaults, MigrationSettings::Keychain::device(), false);
        QCOMPARE(rollback.pin, std::optional<LocalPIN>(pinRecord(true)));
        QCOMPARE(MigrationSettings::decode(rollback.encoded()), rollback);
    }

    void exportOfAnEmptyComputer()
    {
        const MigrationSettings settings =
            MigrationSettings::exportSettings(*m_defaults, MigrationSettings::Keychain::device(), true);
        // Even with nothing to carry, the preferences are an encoded empty dictionary that can be
        // decoded, not empty bytes.
        QCOMPARE(carriedPreferences(settings), QVariantMap());
        QVERIFY(settings.secrets.isEmpty());
        QCOMPARE(settings.pin, std::nullopt);
        // The manifest lists no files and no installation, so the missing PIN is what makes
        // validation refuse. Exporting an empty computer works, but its settings do not pass as a
        // snapshot.
        QCOMPARE(pairingFailureOf([&] { settings.validate(manifestFor({}, std::nullopt)); }),
                 MigrationSettings::mismatchText);
    }

    void exportFailsWhenAnItemVanishes()
    {
        // The listing names a key that was never stored, which looks the same as an item deleted
        // between listing and reading. The export has to fail then, because skipping the key would
        // lose it unnoticed.
        MigrationSettings::Keychain keychain = MigrationSettings::Keychain::device();
        keychain.listItems = [] { return QStringList{"ledger-hmac"}; };
        QCOMPARE(pairingFailureOf([&] { MigrationSettings::exportSettings(*m_defaults, keychain, true); }),
                 MigrationSettings::keychainChangedText);
    }

    void validation_data()
    {
        // Each row holds the settings in encoded form, so every case also passes through decode.
        // An empty expected text means that validation accepts the pair.
        QTest::addColumn<QByteArray>("settingsBytes");
        QTest::addColumn<QStringList>("paths");
        QTest::addColumn<bool>("manifestHasInstallation");
        QTest::addColumn<QString>("expected");

        // The top-level database calls for the ledger key and the file in VideoLibrary for the
        // video key, so this list needs both.
        const QStringList everything{"data/a.sqlite", "data/VideoLibrary/v.bin", "settings"};
        const MigrationSettings good = snapshotSettings();
        QTest::newRow("valid") << good.encoded() << everything << true << QString();

        // Each row stores the bytes encoded at that moment, so later edits of this variable do not
        // reach it. Where it is not set back to the good settings, the previous edit is still in
        // force for the next row.
        MigrationSettings changed = good;
        changed.pin.reset();
        QTest::newRow("no pin") << changed.encoded() << everything << true << MigrationSettings::mismatchText;
        changed = good;
        changed.pin->verifier.reset();
        QTest::newRow("pin without verifier") << changed.encoded() << everything << true << MigrationSettings::mismatchText;
        changed = good;
        changed.pin->biometricState = QByteArray("x");
        QTest::newRow("biometric state") << changed.encoded() << everything << true << MigrationSettings::mismatchText;
        changed = good;
        // Preferences without an installation are refused when the manifest names one and accepted
        // when it names none. Both sides have to agree, also on the absence.
        changed.preferences = PropertyList::encodeBinary({});
        QTest::newRow("installation missing") << changed.encoded() << everything << true << MigrationSettings::mismatchText;
        QTest::newRow("both without installation") << changed.encoded() << everything << false << QString();
        QTest::newRow("manifest without installation") << good.encoded() << everything << false
                                                       << MigrationSettings::mismatchText;
        // A number under the right key does not count as an installation. It leads to the ordinary
        // mismatch text, not to a decoding error.
        changed.preferences = PropertyList::encodeBinary({{"familyPairingInstallation", qint64(4)}});
        QTest::newRow("installation of another type") << changed.encoded() << everything << true
                                                       << MigrationSettings::mismatchText;
        // Well formed but random, so this row fails on the value and not on the form.
        changed.preferences = PropertyList::encodeBinary({{"familyPairingInstallation", QUuid::createUuid().toString(QUuid::WithoutBraces)}});
        QTest::newRow("another installation") << changed.encoded() << everything << true << MigrationSettings::mismatchText;

        changed = good;
        // The key stays removed for the next three rows: files in VideoLibrary and in VideoCache
        // both demand it, while a list with nothing but a database passes without it.
        changed.secrets.remove("video-library-v1");
        QTest::newRow("no video key") << changed.encoded() << everything << true << MigrationSettings::missingVideoKeyText;
        QTest::newRow("cache needs video key") << changed.encoded() << QStringList{"data/VideoCache/c"} << true
                                               << MigrationSettings::missingVideoKeyText;
        QTest::newRow("no videos, no video key") << changed.encoded() << QStringList{"data/a.sqlite"} << true << QString();
        // A key of 31 bytes is present but one byte short, and is reported with the same text as a
        // missing one.
        changed.secrets.insert("video-library-v1", QByteArray(31, 'v'));
        QTest::newRow("short video key") << changed.encoded() << everything << true << MigrationSettings::missingVideoKeyText;

        changed = good;
        changed.secrets.remove("ledger-hmac");
        QTest::newRow("no ledger key") << changed.encoded() << everything << true << MigrationSettings::missingLedgerKeyText;
        // The ledger key is demanded for a database directly below data/, as in the row above, but
        // not for one in the LocalAI subfolder.
        QTest::newRow("nested database needs none") << changed.encoded() << QStringList{"data/LocalAI/a.sqlite"} << true
                                                    << QString();
    }

    void validation()
    {
        QFETCH(QByteArray, settingsBytes);
        QFETCH(QStringList, paths);
        QFETCH(bool, manifestHasInstallation);
        QFETCH(QString, expected);
        // Decoding stays outside pairingFailureOf, so a failure to decode cannot pass for a
        // refusal by validate().
        const MigrationSettings settings = MigrationSettings::decode(settingsBytes);
        const MigrationManifest manifest =
            manifestFor(paths, manifestHasInstallation ? std::optional<QUuid>(QUuid(installationText)) : std::nullopt);
        QCOMPARE(pairingFailureOf([&] { settings.validate(manifest); }), expected);
    }

    // The new computer ends with the carried settings, keys and PIN: its own carried keys
    // and zone indexes go, its cursors, its session keys and its other settings stay.
    void applyReplacesWhatTravels()
    {
        m_defaults->set("ui.onlyHere", true);
        // carries() answers false for this key, yet apply has to remove it. The removal therefore
        // cannot be decided by carries() alone.
        m_defaults->set("family.index.zone", "stale");
        m_defaults->set("activityLog.cursor.zone", "mine");
        m_defaults->set("window.size", qint64(3));
        // Three fates for keys already on the new computer: this one is overwritten by the carried
        // key, the entry method goes because the carried settings have none, and the session key
        // stays untouched.
        DeviceSecret::store(QByteArray(32, 'o'), "video-library-v1");
        DeviceSecret::store(QByteArray(32, 'o'), "parent-center-entry-method");
        DeviceSecret::store(QByteArray(16, 'k'), "migration-session-job");

        MigrationSettings settings = snapshotSettings();
        settings.preferences = PropertyList::encodeBinary(
            {{"familyPairingInstallation", installationText}, {"ui.theme", "warmLight"}, {"activityLog.firstFamily", true}});
        settings.apply(*m_defaults, MigrationSettings::Keychain::device());

        // Of the four settings made above, ui.onlyHere and family.index.zone are gone, while the
        // cursor and window.size remain beside the three carried ones.
        QCOMPARE(m_defaults->persistentDomain().keys(),
                 (QStringList{"activityLog.cursor.zone", "activityLog.firstFamily", "familyPairingInstallation",
                              "ui.theme", "window.size"}));
        // A second UserDefaults reads the file afresh, which shows that the changes reached the
        // disk and not just the object in memory.
        QCOMPARE(UserDefaults(m_defaults->filePath()).persistentDomain(), m_defaults->persistentDomain());
        QCOMPARE(DeviceSecret::load("video-library-v1"), QByteArray(32, 'v'));
        QCOMPARE(DeviceSecret::load("ledger-hmac"), QByteArray(32, 'l'));
        QCOMPARE(DeviceSecret::load("parent-center-entry-method"), std::nullopt);
        QCOMPARE(DeviceSecret::load("migration-session-job"), QByteArray(16, 'k'));
        QCOMPARE(LocalPIN::load(), pinRecord(false));

        // Settings without a PIN remove the one already there. They do not mean "leave it as it
        // is".
        settings.pin.reset();
        settings.apply(*m_defaults, MigrationSettings::Keychain::device());
        QCOMPARE(LocalPIN::load().verifier, std::nullopt);
    }

    void malformedSettingsChangeNothing_data()
    {
        QTest::addColumn<QByteArray>("preferences");
        QTest::addColumn<QString>("account");
        QTest::addColumn<QByteArray>("secret");
        QTest::addColumn<QString>("expected");
        // Each row breaks either the preferences or the secret and keeps the other one valid, so
        // the expected text belongs to a single cause.
        const QByteArray fine = PropertyList::encodeBinary({{"ui.theme", "x"}});
        // A readable property list with an array at its top gives the malformed text; the row
        // after it cannot be read at all and gives a DecodingError instead.
        QTest::newRow("not a dictionary")
            << QByteArray("<?xml version=\"1.0\"?><plist version=\"1.0\"><array><string>ui.a</string></array></plist>")
            << "ledger-hmac" << QByteArray(32, 'l') << MigrationSettings::malformedText;
        QTest::newRow("not a property list") << QByteArray("garbage") << "ledger-hmac" << QByteArray(32, 'l')
                                             << "decoding error";
        QTest::newRow("key not carried") << PropertyList::encodeBinary({{"window.size", qint64(1)}}) << "ledger-hmac"
                                         << QByteArray(32, 'l') << MigrationSettings::malformedText;
        QTest::newRow("malformed ai account") << fine << "local-ai-not-a-uuid" << QByteArray("k")
                                              << MigrationSettings::malformedText;
        QTest::newRow("session key") << fine << "migration-session-job" << QByteArray(16, 'k')
                                     << MigrationSettings::malformedText;
        // This row and the next lie one byte on either side of the required 32, so the length has
        // to match exactly.
        QTest::newRow("short ledger key") << fine << "ledger-hmac" << QByteArray(31, 'l') << MigrationSettings::malformedText;
        QTest::newRow("long video key") << fine << "video-library-v1" << QByteArray(33, 'v')
                                        << MigrationSettings::malformedText;
    }

    void malformedSettingsChangeNothing()
    {
        QFETCH(QByteArray, preferences);
        QFETCH(QString, account);
        QFETCH(QByteArray, secret);
        QFETCH(QString, expected);
        // The computer starts with its own setting, key and PIN. The key bytes and the biometric
        // state differ from the carried ones, so a partly finished apply would show.
        m_defaults->set("ui.mine", true);
        DeviceSecret::store(QByteArray(32, 'o'), "ledger-hmac");
        pinRecord(true).save();
        // Taken as raw bytes, so even a rewrite of the file with equal values in another layout
        // would be noticed.
        const QByteArray fileBefore = fileBytes(m_defaults->filePath());

        MigrationSettings settings = snapshotSettings();
        settings.preferences = preferences;
        // Replaces both keys of snapshotSettings(), so the account under test is the only one
        // carried.
        settings.secrets = {{account, secret}};
        // Stays empty if apply does not throw, which then fails the comparison with the expected
        // text.
        QString failure;
        try {
            settings.apply(*m_defaults, MigrationSettings::Keychain::device());
        } catch (const PairingFailure &error) {
            failure = error.message();
        } catch (const DecodingError &) {
            failure = QStringLiteral("decoding error");
        }
        QCOMPARE(failure, expected);
        // Preferences, keys and PIN must all be unchanged, so apply has to check everything before
        // its first write. Checking each part just before writing it would leave a mixture of two
        // computers.
        QCOMPARE(fileBytes(m_defaults->filePath()), fileBefore);
        QCOMPARE(DeviceSecret::load("ledger-hmac"), QByteArray(32, 'o'));
        QCOMPARE(LocalPIN::load(), pinRecord(true));
    }

    void malformedCarriedPIN()
    {
        MigrationSettings settings = snapshotSettings();
        // One byte short of the 16 that pinRecord() uses. validate() is not called here, so apply
        // has to check the PIN on its own.
        settings.pin->verifier->salt = QByteArray(15, 's');
        QCOMPARE(pairingFailureOf([&] { settings.apply(*m_defaults, MigrationSettings::Keychain::device()); }),
                 QString("迁移的家长 PIN 无效。"));
    }

    // The learning lock's switch travels as its signature reads it on the old computer and
    // is signed anew on the new one, so an edited value cannot unlock either.
    void learningLockSwitchIsResigned()
    {
        // write() stores the value together with its signature, under a key that comes from the
        // keychain of this test.
        const ParentSwitch lockSwitch(*m_defaults, "learningLock.enabled", false, true, &DeviceSecret::parentSwitchKey);
        QVERIFY(lockSwitch.write(true));
        // Setting the key directly goes past ParentSwitch, so the stored signature still belongs
        // to true. The export has to give true and not the raw false.
        m_defaults->set("learningLock.enabled", false); // the child's edit
        const MigrationSettings exported =
            MigrationSettings::exportSettings(*m_defaults, MigrationSettings::Keychain::device(), true);
        QCOMPARE(carriedPreferences(exported).value("learningLock.enabled"), QVariant(true));

        // The new computer: another keyring and another settings file.
        Keychain::setSharedBackendForTesting(std::make_shared<MemoryKeychainBackend>());
        // Lies in the same temporary folder under another name, so the first computer's
        // preferences file is not touched.
        UserDefaults newDefaults(m_folder->filePath("new.json"));
        MigrationSettings carried = snapshotSettings();
        // A bare value without any signature, as it travels. The new computer has to sign it with
        // its own key, since the old key is not among the carried secrets.
        carried.preferences = PropertyList::encodeBinary({{"learningLock.enabled", false}});
        carried.apply(newDefaults, MigrationSettings::Keychain::device());
        const ParentSwitch::Reading reading =
            ParentSwitch(newDefaults, "learningLock.enabled", false, true, &DeviceSecret::parentSwitchKey).read();
        QCOMPARE(reading.value, false);
        // The value alone would not show that it was signed. The verdict proves that the reading
        // rests on a signature valid in the new keychain.
        QCOMPARE(reading.verdict, ParentSwitch::Verdict::signedValue);
    }

private:
    // A file that cannot be opened gives empty bytes.
    static QByteArray fileBytes(const QString &path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    // Owned jointly with the Keychain class, to which init() hands it as the shared backend.
    std::shared_ptr<MemoryKeychainBackend> m_keychain;
    // Declared before the defaults, so it is also destroyed after them if cleanup() did not run.
    std::unique_ptr<QTemporaryDir> m_folder;
    std::unique_ptr<UserDefaults> m_defaults;
};

KIVORA_REGISTER_TEST(MigrationSettingsTest)
#include "MigrationSettingsTest.moc"
