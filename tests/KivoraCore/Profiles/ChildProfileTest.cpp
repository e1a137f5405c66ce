/*
 * Checks how ChildProfile turns into JSON and back, and which avatar and database file name it
 * derives from its members. Two fixtures mark the extremes: a profile with every member set, and a
 * JSON object with just the keys that reading demands. The tests compare whole profiles after a
 * round trip, then change or remove single keys to find what reading tolerates and what it
 * rejects.
 */
#include "KivoraPlatform/Defaults/UserDefaults.h"
#include "tests/support/StandardMetaTypes.h"
#include "tests/KivoraCore/Profiles/ProfileTestSupport.h"
#include "tests/support/TestRegistry.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

using namespace kivora;
using namespace kivora::testing;
using Preset = ChildAvatar::Preset;

namespace {

// The complete set of keys in the file format. A new member has to be added here and set in
// fullProfile, or everyKeyRoundTrips fails on the key comparison.
const QStringList everyKey{"id",         "name",     "avatar",         "learning",    "gradeRevision", "accessEdit",
                           "family",     "child",    "rewardZoneOwner", "generation", "reset",         "available",
                           "generationFile", "legacyStore", "legacyScope", "verifier", "attempts"};

/// Every member present, none at its default.
ChildProfile fullProfile()
{
    // The child, family, generation and reset keys have to come from linkedProfile, since nothing
    // below sets them.
    ChildProfile profile = linkedProfile(1, 3);
    profile.name = QStringLiteral("小明");
    profile.avatar = ChildAvatar::preset(Preset::fox);
    profile.learning = LearningSettings{4, true, false};
    profile.gradeRevision = 2;
    // The second choice has a revision but no value, so the round trip also covers an absent value
    // inside a present member.
    profile.accessEdit = LearningAccessEdit{LearningAccessEdit::Choice{true, 3}, LearningAccessEdit::Choice{std::nullopt, 1}};
    profile.rewardZoneOwner = QStringLiteral("_owner7");
    profile.available = false;
    profile.generationFile = QStringLiteral("00000000-0000-4000-8000-000000000001-g3.sqlite");
    profile.legacyStore = true;
    profile.legacyScope = QStringLiteral("family-scope");
    profile.verifier = PINVerifier{QByteArray(16, '\x01'), QByteArray(32, '\x02')};
    // The half second shows that dates keep their fraction in JSON.
    profile.attempts = PINAttempts{4, Date(731000000.5)};
    return profile;
}

// Exactly the six keys that requiredKeys removes one at a time. An optional key added here would
// break the count in absentMembersAreLeftOut.
QJsonObject minimalJson()
{
    return QJsonObject{{"id", "00000000-0000-4000-8000-000000000005"},
                       {"name", "小红"},
                       {"generation", 0},
                       {"available", true},
                       {"legacyStore", false},
                       {"attempts", QJsonObject{{"failures", 0}, {"until", PINAttempts::distantPast.secondsSinceReferenceDate()}}}};
}

} // namespace

// Lets Preset be used as a test data column. The macro belongs outside any namespace and ahead of
// the first use of the type in addColumn.
Q_DECLARE_METATYPE(kivora::ChildAvatar::Preset)

class ChildProfileTest : public QObject {
    Q_OBJECT

private slots:
    void everyKeyRoundTrips()
    {
        const ChildProfile profile = fullProfile();
        const QJsonObject json = profile.toJson().toObject();
        QStringList keys = json.keys();
        QStringList expected = everyKey;
        // Both lists are sorted because the order of keys carries no meaning; a missing or extra
        // key still shows up.
        keys.sort();
        expected.sort();
        QCOMPARE(keys, expected);
        QCOMPARE(json["id"].toString(), QStringLiteral("00000000-0000-4000-8000-000000000001"));
        QCOMPARE(json["family"].toString(), QStringLiteral("00000000-0000-4000-8000-000000000900"));
        // A preset is stored by its number under "_0", fox being 2. Renumbering the presets would
        // change the avatars in existing files.
        QCOMPARE(json["avatar"].toObject(), (QJsonObject{{"preset", QJsonObject{{"_0", 2}}}}));
        QCOMPARE(json["verifier"].toObject()["salt"].toString(), QString::fromLatin1(QByteArray(16, '\x01').toBase64()));
        QCOMPARE(json["attempts"].toObject()["until"].toDouble(), 731000000.5);
        // Passing through text, not just through the object, also covers the number and Base64
        // forms that end up on disk.
        QCOMPARE(ChildProfile::fromJson(Json::parse(Json::serialize(json))), profile);
    }

    void absentMembersAreLeftOut()
    {
        const ChildProfile profile = ChildProfile::fromJson(minimalJson());
        QCOMPARE(profile, ChildProfile::make(profileID(5), QStringLiteral("小红")));
        const QByteArray text = Json::serialize(profile.toJson());
        // An absent member must leave no key at all, so a null in the text would be an error even
        // though reading accepts it.
        QVERIFY(!text.contains("null"));
        QCOMPARE(profile.toJson().toObject().keys().size(), 6);
    }

    void uuidsAreReadInEitherCaseAndWrittenUpperCase()
    {
        // Hexadecimal letters in lower case are read, but identifiers and the database name come
        // out in upper case. On a case-sensitive file system another spelling would name a
        // different file.
        QJsonObject json = minimalJson();
        json["id"] = "0a1b2c3d-4e5f-4a6b-8c7d-9e0f1a2b3c4d";
        json["family"] = "ffffffff-0000-4000-8000-00000000abcd";
        const ChildProfile profile = ChildProfile::fromJson(json);
        QCOMPARE(profile.toJson()["id"].toString(), QStringLiteral("0A1B2C3D-4E5F-4A6B-8C7D-9E0F1A2B3C4D"));
        QCOMPARE(profile.toJson()["family"].toString(), QStringLiteral("FFFFFFFF-0000-4000-8000-00000000ABCD"));
        QCOMPARE(profile.databaseFileName(), QStringLiteral("0A1B2C3D-4E5F-4A6B-8C7D-9E0F1A2B3C4D.sqlite"));
    }

    void unknownKeysAndNullsReadAsAbsent()
    {
        QJsonObject json = minimalJson();
        json["mountainAnimal"] = 3;
        // An explicit null counts like a missing key, so the profile is not linked.
        json["family"] = QJsonValue::Null;
        const ChildProfile profile = ChildProfile::fromJson(json);
        QVERIFY(!profile.family);
        QVERIFY(!profile.isLinked());
    }

    void requiredKeys_data()
    {
        QTest::addColumn<QString>("key");
        for (const char *key : {"id", "name", "generation", "available", "legacyStore", "attempts"})
            QTest::newRow(key) << QString::fromLatin1(key);
    }

    void requiredKeys()
    {
        QFETCH(QString, key);
        // Each row starts from a readable object and lacks one key. No default steps in: without
        // "attempts", for example, reading throws instead of assuming zero failures.
        QJsonObject json = minimalJson();
        json.remove(key);
        QVERIFY_THROWS_EXCEPTION(DecodingError, ChildProfile::fromJson(json));
    }

    void displayAvatar_data()
    {
        QTest::addColumn<std::optional<qint64>>("stored");
        QTest::addColumn<Preset>("preset");
        QTest::newRow("nothing stored") << std::optional<qint64>() << Preset::rabbit;
        QTest::newRow("2") << std::optional<qint64>(2) << Preset::fox;
        QTest::newRow("3") << std::optional<qint64>(3) << Preset::cat;
        // Numbers that match no preset, above or below the range, fall back to the rabbit, as does
        // an empty setting.
        QTest::newRow("7") << std::optional<qint64>(7) << Preset::rabbit;
        QTest::newRow("-1") << std::optional<qint64>(-1) << Preset::rabbit;
    }

    void displayAvatar()
    {
        QFETCH(std::optional<qint64>, stored);
        QFETCH(Preset, preset);
        QTemporaryDir folder;
        UserDefaults defaults(folder.filePath("preferences.json"));
        ChildProfile profile = ChildProfile::make(profileID(0xABC), QStringLiteral("小明"));
        // The key contains the profile's identifier: 0xABC is 2748, which profileID places as
        // decimal digits in the last group.
        QCOMPARE(profile.legacyAnimalKey(), QStringLiteral("mountain.00000000-0000-4000-8000-000000002748.animal"));
        // The first row leaves the key unset, so it tests a missing setting and not a stored
        // default.
        if (stored)
            defaults.set(profile.legacyAnimalKey(), *stored);
        QCOMPARE(profile.displayAvatar(defaults), ChildAvatar::preset(preset));
        // A chosen avatar always wins.
        profile.avatar = ChildAvatar::photo("jpeg");
        QCOMPARE(profile.displayAvatar(defaults), ChildAvatar::photo("jpeg"));
    }

    void databaseFile_data()
    {
        QTest::addColumn<bool>("legacy");
        QTest::addColumn<std::optional<QString>>("generationFile");
        QTest::addColumn<QString>("file");
        const std::optional<QString> restored = QStringLiteral("00000000-0000-4000-8000-000000000007-g2.sqlite");
        QTest::newRow("own") << false << std::optional<QString>() << "00000000-0000-4000-8000-000000000007.sqlite";
        QTest::newRow("legacy") << true << std::optional<QString>() << "training.sqlite";
        QTest::newRow("restored") << false << restored << *restored;
        // A generation file takes precedence over the legacy flag. Without one, the flag selects
        // training.sqlite, and otherwise the name comes from the identifier.
        QTest::newRow("restored legacy") << true << restored << *restored;
    }

    void databaseFile()
    {
        QFETCH(bool, legacy);
        QFETCH(std::optional<QString>, generationFile);
        QFETCH(QString, file);
        ChildProfile profile = ChildProfile::make(profileID(7), QStringLiteral("小明"));
        profile.legacyStore = legacy;
        profile.generationFile = generationFile;
        QCOMPARE(profile.databaseFileName(), file);
    }
};

KIVORA_REGISTER_TEST(ChildProfileTest)
#include "ChildProfileTest.moc"
