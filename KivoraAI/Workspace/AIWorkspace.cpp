/*
 * Holds the parents' settings in memory and in the store, and keeps each connection's API key in
 * the keychain. Changes are made on a copy of m_settings and pass through saveSettings, which
 * writes the store before it replaces the copy in memory. The settings carry only the random id of
 * a keychain item, so order matters: a new key is stored before settings name it, and an old one
 * is removed once the saved settings no longer do. The request path reads a key back through
 * apiKey.
 */
#include "KivoraAI/Workspace/AIWorkspace.h"

#include "KivoraAI/Service/AISession.h"
#include "KivoraCore/Foundation/KivoraError.h"
#include "KivoraCore/Profiles/DeviceSecret.h"
#include "KivoraPlatform/Paths/AppPaths.h"

#include <QDir>

namespace kivora {

namespace {

QString keyAccount(const QUuid &credential)
{
    return QLatin1String(DeviceSecret::Account::localAIPrefix) + uuidText(credential);
}

// The service a key was entered for: its endpoint and format. The settings live in a file
// the child can edit; a key is only handed out for the service it was entered for, so an
// address changed behind the parents' back never receives it.
QByteArray keyTarget(const AIConnection &connection)
{
    const std::optional<QUrl> endpoint = connection.endpoint();
    // The fully encoded form keeps line breaks out of the address, as apiKey cuts the item at its
    // first one. Without a usable endpoint the address part is empty.
    return (endpoint ? endpoint->toString(QUrl::FullyEncoded) : QString()).toUtf8() + '|' + rawValue(connection.format).toUtf8();
}

// The keychain item's data: the key's target on the first line, then the key.
QByteArray keyItem(const AIConnection &connection, const QString &key)
{
    return keyTarget(connection) + '\n' + key.toUtf8();
}

std::optional<QString> defaultRouteKey(const AIPreferences &settings)
{
    const std::optional<AIConnection> connection = settings.defaultConnection();
    return connection ? std::optional<QString>(connection->routeKey()) : std::nullopt;
}

// The pointer leads into `profiles` and holds only while that list is unchanged; null when no
// connection has the id.
const AIConnection *firstConnection(const QList<AIConnection> &profiles, const QUuid &id)
{
    for (const AIConnection &connection : profiles) {
        if (connection.id == id)
            return &connection;
    }
    return nullptr;
}

} // namespace

std::unique_ptr<AIWorkspace> AIWorkspace::open()
{
    const QString folder = AppPaths::dataRoot() + QStringLiteral("/LocalAI");
    // mkpath also succeeds when the folder already exists.
    if (!QDir().mkpath(folder))
        throw PairingFailure(QStringLiteral("无法创建 AI 数据文件夹。"));
    auto store = AILocalStore::openSealed(folder + QStringLiteral("/assistant.sqlite"));
    return std::make_unique<AIWorkspace>(std::move(store), AIService(AISession::transport(AISession::makeManager())));
}

// The settings are read through m_store, not the parameter, which has been moved from by then;
// this relies on m_store being declared before m_settings.
AIWorkspace::AIWorkspace(std::unique_ptr<AILocalStore> store, AIService service, QObject *parent)
    : QObject(parent), m_store(std::move(store)), m_service(std::move(service)), m_settings(m_store->settings())
{
}

AIWorkspace::~AIWorkspace() = default;

void AIWorkspace::saveSettings(AIPreferences settings)
{
    // Compared while m_settings still holds the old values. Gaining a first default or losing the
    // last one counts as a change too.
    if (defaultRouteKey(settings) != defaultRouteKey(m_settings))
        settings.routeID = QUuid::createUuid();
    if (!settings.defaultConnection())
        settings.enabled = false;
    // If the store throws, the settings in memory stay as they were and no signal goes out.
    m_store->saveSettings(settings);
    m_settings = std::move(settings);
    emit settingsChanged();
}

void AIWorkspace::setDefault(const QUuid &id)
{
    if (!firstConnection(m_settings.profiles, id))
        throw PairingFailure(QStringLiteral("配置已删除。"));
    AIPreferences settings = m_settings;
    settings.defaultID = id;
    saveSettings(std::move(settings));
}

void AIWorkspace::setUse(bool enabled, qint64 dailyLimit)
{
    // Limits of 1 and 1000 pass, 0 and 1001 do not. Switching off needs no default connection,
    // only a limit in range.
    if (dailyLimit < 1 || dailyLimit > 1000 || (enabled && !m_settings.defaultConnection()))
        throw PairingFailure(QStringLiteral("请先添加默认配置。"));
    AIPreferences settings = m_settings;
    settings.enabled = enabled;
    settings.dailyLimit = dailyLimit;
    saveSettings(std::move(settings));
}

void AIWorkspace::saveConnection(AIConnection connection, const std::optional<QString> &key,
                                 const std::optional<AIConnection> &original)
{
    connection.name = connection.name.trimmed();
    connection.model = connection.model.trimmed();
    connection.validate();
    const AIConnection *stored = firstConnection(m_settings.profiles, connection.id);
    // The stored connection must still equal what the editor started from. One deleted meanwhile
    // has `original` but no `stored` and is refused, as is a new one whose id is already taken.
    const bool unchanged = stored ? (original && *stored == *original) : !original;
    if (!unchanged)
        throw PairingFailure(QStringLiteral("配置已变更，请重新编辑。"));
    const bool sameTarget =
        original && original->endpoint() == connection.endpoint() && original->format == connection.format;
    // The credential in the passed connection is ignored: the old one is kept for the same
    // endpoint and format, otherwise dropped.
    connection.credential = sameTarget ? original->credential : std::nullopt;
    const QString trimmedKey = key ? key->trimmed() : QString();
    if (original && original->credential && !sameTarget && trimmedKey.isEmpty())
        throw PairingFailure(QStringLiteral("服务地址已变更，请为新地址重新填写 API Key。"));

    std::optional<QUuid> written;
    if (!trimmedKey.isEmpty()) {
        // A new key gets its own account, so the old key stays usable until the settings are
        // saved.
        written = QUuid::createUuid();
        DeviceSecret::store(keyItem(connection, trimmedKey), keyAccount(*written));
        connection.credential = written;
    }
    AIPreferences settings = m_settings;
    qsizetype index = 0;
    while (index < settings.profiles.size() && settings.profiles[index].id != connection.id)
        ++index;
    if (index < settings.profiles.size())
        settings.profiles[index] = connection;
    else
        settings.profiles.append(connection);
    if (!settings.defaultID)
        settings.defaultID = connection.id;
    try {
        saveSettings(std::move(settings));
    } catch (...) {
        // No saved settings name the new key, so it would be left behind in the keychain.
        if (written) {
            try {
                DeviceSecret::remove(keyAccount(*written));
            } catch (const KivoraError &) {
                // The save's failure is the one to report.
            }
        }
        throw;
    }
    // Runs only after a successful save. When the credential was carried over, both ids are equal
    // and the key stays.
    if (original && original->credential && original->credential != connection.credential)
        DeviceSecret::remove(keyAccount(*original->credential));
}

void AIWorkspace::removeConnection(const QUuid &id)
{
    AIPreferences settings = m_settings;
    const AIConnection *removed = firstConnection(settings.profiles, id);
    // Copied out first, because removeIf invalidates `removed`.
    const std::optional<QUuid> credential = removed ? removed->credential : std::nullopt;
    settings.profiles.removeIf([&id](const AIConnection &connection) { return connection.id == id; });
    // The first remaining connection takes over; with none left the default is empty and
    // saveSettings switches use off.
    if (settings.defaultID == id) {
        settings.defaultID =
            settings.profiles.isEmpty() ? std::nullopt : std::optional<QUuid>(settings.profiles.first().id);
    }
    saveSettings(std::move(settings));
    if (credential)
        DeviceSecret::remove(keyAccount(*credential));
}

QString AIWorkspace::apiKey(const AIConnection &connection) const
{
    if (!connection.credential)
        return QString();
    const std::optional<QByteArray> data = DeviceSecret::load(keyAccount(*connection.credential));
    const qsizetype lineEnd = data ? data->indexOf('\n') : -1;
    // An item without a line break, or one whose first line names another endpoint or format, is
    // treated like a missing one.
    if (!data || lineEnd < 0 || data->left(lineEnd) != keyTarget(connection))
        throw PairingFailure(QStringLiteral("请家长重新填写此配置的 API Key。"));
    return QString::fromUtf8(data->mid(lineEnd + 1));
}

void AIWorkspace::raiseUsageRevision()
{
    ++m_usageRevision;
    emit usageRevisionChanged();
}

QString AIWorkspace::systemPrompt(qint64 grade)
{
    return QStringLiteral("你是小学") + QString::number(grade)
           + QStringLiteral("年级孩子的学习助手。用适龄的语言回答，分步引导思考，不索取个人信息。");
}

} // namespace kivora
