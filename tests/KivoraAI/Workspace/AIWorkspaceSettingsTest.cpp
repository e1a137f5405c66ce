/*
 * Drives an AIWorkspace through saving, switching and removing connections, and compares the
 * settings it holds with the rows in its store and the items in its keychain. Refusals arrive as
 * exceptions, which settingsRefusal turns into comparable text. A save takes the connection, an
 * optional key and the copy that the editor started from; that copy is empty for a new profile and
 * must match the stored one for an existing profile. The later steps of a slot build on the state
 * left by the earlier ones, so their order matters.
 */
#include "KivoraAI/Workspace/AIWorkspace.h"
#include "KivoraCore/Foundation/KivoraError.h"
#include "KivoraCore/Profiles/DeviceSecret.h"
#include "KivoraPlatform/Paths/AppPaths.h"
#include "tests/KivoraAI/Support/AIWorkspaceFixture.h"
#include "tests/support/TestRegistry.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTest>

using namespace kivora;
using namespace kivora::test;

namespace {

// Gives an empty string when the operation returns normally, so a comparison with QString()
// asserts success. Only exceptions derived from std::exception are caught; others leave the
// helper.
QString settingsRefusal(const std::function<void()> &operation)
{
    try {
        operation();
    } catch (const std::exception &failure) {
        // The expected messages are Chinese, so what() has to be decoded as UTF-8 to compare
        // equal.
        return QString::fromUtf8(failure.what());
    }
    return QString();
}

AIConnection settingsConnection(const QString &name, const QString &address = QStringLiteral("https://h.example/v1"))
{
    AIConnection connection = AIConnection::fromPreset(ProviderPreset::custom);
    connection.name = name;
    connection.address = address;
    connection.model = QStringLiteral("m");
    return connection;
}

// Reads the keychain item directly instead of asking the workspace, so a slot can tell whether an
// item still exists after the settings stopped naming it. The connection must have a credential,
// since it is dereferenced; pass a copy taken before the change.
std::optional<QByteArray> storedKey(const AIConnection &connection)
{
    return DeviceSecret::load(QStringLiteral("local-ai-") + uuidText(*connection.credential));
}

} // namespace

class AIWorkspaceSettingsTest : public QObject {
    Q_OBJECT

private slots:
    // Reading the defaults must not save them: the limit of 200 is available while the settings
    // table still has no rows.
    void firstRun()
    {
        AIWorkspaceFixture fixture(RecordingTransport().transport());
        QCOMPARE(fixture.workspace->settings().dailyLimit, 200);
        QVERIFY(!fixture.workspace->settings().enabled);
        QCOMPARE(fixture.workspace->usageRevision(), 0);
        QCOMPARE(fixture.sql("SELECT COUNT(*) FROM settings"), QStringLiteral("0"));
    }

    // The live opening: the folder and file in the data folder, the defaults not written.
    void openingMakesFolderAndStore()
    {
        QDir folder(AppPaths::dataRoot() + QStringLiteral("/LocalAI"));
        // Clearing leftovers first proves that the file found below was made by this open().
        folder.removeRecursively();
        {
            // The inner scope destroys the workspace before its folder is removed, so the folder
            // is not deleted beneath an open store.
            const std::unique_ptr<AIWorkspace> workspace = AIWorkspace::open();
            QVERIFY(QFile::exists(folder.filePath(QStringLiteral("assistant.sqlite"))));
            QCOMPARE(workspace->settings().dailyLimit, 200);
            // Looking up an unknown id has to run and find nothing, which shows a store that can
            // be queried and not merely a file on disk.
            QVERIFY(workspace->store().threads(QUuid::createUuid()).isEmpty());
        }
        QVERIFY(folder.removeRecursively());
    }

    // routeID marks a generation of the default connection's route. It is renewed when another
    // profile becomes the default or the default's address changes, and kept when only names,
    // models or other profiles change.
    void defaultAndRouteGenerations()
    {
        AIWorkspaceFixture fixture(RecordingTransport().transport());
        AIWorkspace &workspace = *fixture.workspace;
        QSignalSpy changed(&workspace, &AIWorkspace::settingsChanged);
        const QUuid initialRoute = workspace.settings().routeID;
        // The first profile becomes the default without a setDefault call, its name is trimmed,
        // and the whole save sends one settingsChanged.
        workspace.saveConnection(settingsConnection(" 第一 "), std::nullopt, std::nullopt);
        const AIConnection first = workspace.settings().profiles.first();
        QCOMPARE(first.name, QStringLiteral("第一"));
        QCOMPARE(workspace.settings().defaultID, first.id);
        const QUuid afterFirst = workspace.settings().routeID;
        QVERIFY(afterFirst != initialRoute);
        QCOMPARE(changed.size(), 1);

        workspace.saveConnection(settingsConnection("第二"), std::nullopt, std::nullopt);
        QCOMPARE(workspace.settings().routeID, afterFirst);
        const AIConnection second = workspace.settings().profiles.last();

        // Name and model of the default keep the generation; its address renews it.
        AIConnection renamed = first;
        renamed.name = QStringLiteral("改名");
        renamed.model = QStringLiteral("m2");
        workspace.saveConnection(renamed, std::nullopt, first);
        QCOMPARE(workspace.settings().routeID, afterFirst);
        AIConnection moved = renamed;
        moved.address = QStringLiteral("https://other.example/v1");
        // The base copy is `renamed`, since that is what the previous save stored; `first` would
        // be out of date by now.
        workspace.saveConnection(moved, std::nullopt, renamed);
        const QUuid afterMove = workspace.settings().routeID;
        QVERIFY(afterMove != afterFirst);
        AIConnection secondMoved = second;
        // Even a changed format leaves the route alone here, because the second profile is not the
        // default.
        secondMoved.format = ProviderFormat::messages;
        workspace.saveConnection(secondMoved, std::nullopt, second);
        QCOMPARE(workspace.settings().routeID, afterMove);

        workspace.setDefault(second.id);
        QVERIFY(workspace.settings().routeID != afterMove);
        QCOMPARE(settingsRefusal([&] { workspace.setDefault(QUuid::createUuid()); }), QStringLiteral("配置已删除。"));
        // What the workspace holds is what the store holds.
        fixture.reopen();
        QCOMPARE(fixture.workspace->settings().defaultID, second.id);
        QCOMPARE(fixture.workspace->settings().profiles.size(), 2);
    }

    // Switching on needs a default profile and a limit within range, and both failures give the
    // same message. Switching off works with no profile at all.
    void use()
    {
        AIWorkspaceFixture fixture(RecordingTransport().transport());
        AIWorkspace &workspace = *fixture.workspace;
        const QString refused = QStringLiteral("请先添加默认配置。");
        QCOMPARE(settingsRefusal([&] { workspace.setUse(false, 5); }), QString());
        QCOMPARE(settingsRefusal([&] { workspace.setUse(true, 5); }), refused);
        workspace.saveConnection(settingsConnection("a"), std::nullopt, std::nullopt);
        // 0 and 1001 are refused and 1000 is accepted, so 1000 is the inclusive upper end.
        QCOMPARE(settingsRefusal([&] { workspace.setUse(true, 0); }), refused);
        QCOMPARE(settingsRefusal([&] { workspace.setUse(true, 1001); }), refused);
        QCOMPARE(settingsRefusal([&] { workspace.setUse(true, 1000); }), QString());
        QVERIFY(workspace.settings().enabled);
        QCOMPARE(workspace.settings().dailyLimit, 1000);
    }

    // The key text lives in the keychain, and the profile carries only the credential id that
    // names the item. The steps follow one profile through a rename, a move to a new address and
    // the loss of its item.
    void keys()
    {
        AIWorkspaceFixture fixture(RecordingTransport().transport());
        AIWorkspace &workspace = *fixture.workspace;
        // Surrounding spaces and the line feed are cut off, so "  sk-one \n" is stored as
        // "sk-one".
        workspace.saveConnection(settingsConnection("a"), QStringLiteral("  sk-one \n"), std::nullopt);
        const AIConnection saved = workspace.settings().profiles.first();
        QCOMPARE(workspace.apiKey(saved), QStringLiteral("sk-one"));
        QVERIFY(!fixture.sql("SELECT data FROM settings").contains("sk-one"));

        // A key of only spaces keeps the saved one.
        AIConnection renamed = saved;
        renamed.name = QStringLiteral("b");
        workspace.saveConnection(renamed, QStringLiteral("   "), saved);
        QCOMPARE(workspace.settings().profiles.first().credential, saved.credential);

        // A new address with no new key is refused and the old key stays.
        AIConnection moved = workspace.settings().profiles.first();
        moved.address = QStringLiteral("https://moved.example");
        // The base copy is read afresh inside the call, so the refusal comes from the changed
        // address and not from a stale copy.
        QCOMPARE(settingsRefusal([&] { workspace.saveConnection(moved, std::nullopt, workspace.settings().profiles.first()); }),
                 QStringLiteral("服务地址已变更，请为新地址重新填写 API Key。"));
        QVERIFY(storedKey(saved));
        // With a new key: a new item, the old one deleted.
        const AIConnection before = workspace.settings().profiles.first();
        workspace.saveConnection(moved, QStringLiteral("sk-two"), before);
        const AIConnection after = workspace.settings().profiles.first();
        // The new key gets a new credential id instead of overwriting the old item, which is why
        // `saved` can still be used to look for the old one.
        QVERIFY(after.credential != saved.credential);
        QVERIFY(!storedKey(saved));
        QCOMPARE(workspace.apiKey(after), QStringLiteral("sk-two"));

        // A stale editor is refused.
        QCOMPARE(settingsRefusal([&] { workspace.saveConnection(moved, std::nullopt, before); }),
                 QStringLiteral("配置已变更，请重新编辑。"));

        // The item is deleted behind the workspace's back. The profile still names a credential,
        // so apiKey must refuse instead of returning an empty key.
        fixture.keychain->remove(QString::fromLatin1(DeviceSecret::service), QStringLiteral("local-ai-") + uuidText(*after.credential));
        QCOMPARE(settingsRefusal([&] { workspace.apiKey(after); }), QStringLiteral("请家长重新填写此配置的 API Key。"));
        AIConnection keyless = after;
        keyless.credential.reset();
        // Without a credential apiKey must answer without reading the keychain; a read would run
        // into the failure armed here.
        fixture.keychain->failNext(MemoryKeychainBackend::Operation::load, -25308);
        QCOMPARE(workspace.apiKey(keyless), QString());
    }

    // A key that cannot be stored must leave no profile behind, or the settings would name an item
    // that does not exist.
    void failedKeyWriteChangesNothing()
    {
        AIWorkspaceFixture fixture(RecordingTransport().transport());
        // Both operations are armed so that the save fails whichever of them it uses to write the
        // item.
        fixture.keychain->failNext(MemoryKeychainBackend::Operation::update, -25308);
        fixture.keychain->failNext(MemoryKeychainBackend::Operation::add, -25308);
        QCOMPARE(settingsRefusal([&] { fixture.workspace->saveConnection(settingsConnection("a"), "sk", std::nullopt); }),
                 QStringLiteral("无法保存到设备钥匙串（-25308）。"));
        QVERIFY(fixture.workspace->settings().profiles.isEmpty());
    }

    void removing()
    {
        AIWorkspaceFixture fixture(RecordingTransport().transport());
        AIWorkspace &workspace = *fixture.workspace;
        for (const char *name : {"a", "b", "c"})
            workspace.saveConnection(settingsConnection(name), QStringLiteral("sk-") + name, std::nullopt);
        workspace.setUse(true, 10);
        // This copy outlives the removals below, so the ids and credentials of deleted profiles
        // stay at hand.
        const QList<AIConnection> profiles = workspace.settings().profiles;
        const QUuid route = workspace.settings().routeID;
        workspace.removeConnection(profiles[0].id);
        // Removing the default hands the role to the next profile, which renews the route but
        // leaves use switched on.
        QCOMPARE(workspace.settings().defaultID, profiles[1].id);
        QVERIFY(workspace.settings().routeID != route);
        QVERIFY(!storedKey(profiles[0]));
        QVERIFY(workspace.settings().enabled);
        // An unknown id is ignored without an exception, unlike in setDefault.
        workspace.removeConnection(QUuid::createUuid());
        QCOMPARE(workspace.settings().profiles.size(), 2);
        workspace.removeConnection(profiles[1].id);
        workspace.removeConnection(profiles[2].id);
        // With the last profile gone there is no default, so use is switched off as well, in
        // keeping with the condition that setUse enforces.
        QVERIFY(!workspace.settings().defaultID);
        QVERIFY(!workspace.settings().enabled);
    }
};

// The class is declared in a .cpp file, so the .moc include that follows has to supply its
// meta-object code; without it the Q_OBJECT class does not link.
KIVORA_REGISTER_TEST(AIWorkspaceSettingsTest)
#include "AIWorkspaceSettingsTest.moc"
