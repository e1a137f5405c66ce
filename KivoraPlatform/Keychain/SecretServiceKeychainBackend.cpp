#include "KivoraPlatform/Keychain/SecretServiceKeychainBackend.h"

#include "KivoraPlatform/Logging/LoggingCategory.h"

#include <QFileInfo>

// GLib headers use "signals" as a member name, which Qt defines as a keyword.
#pragma push_macro("signals")
#undef signals
#include <libsecret/secret.h>
#pragma pop_macro("signals")

#include <algorithm>
#include <chrono>
#include <limits>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

namespace kivora {

namespace {

KIVORA_LOGGING_CATEGORY(keychainLog, "Keychain")

struct GObjectUnref {
    void operator()(gpointer object) const { g_object_unref(object); }
};
template <typename T>
using GObjectPointer = std::unique_ptr<T, GObjectUnref>;

struct ItemListFree {
    void operator()(GList *list) const { g_list_free_full(list, g_object_unref); }
};
using ItemList = std::unique_ptr<GList, ItemListFree>;

struct HashTableUnref {
    void operator()(GHashTable *table) const { g_hash_table_unref(table); }
};
using Attributes = std::unique_ptr<GHashTable, HashTableUnref>;

struct SecretValueUnref {
    void operator()(SecretValue *value) const { secret_value_unref(value); }
};
using Secret = std::unique_ptr<SecretValue, SecretValueUnref>;

const SecretSchema &itemSchema()
{
    static const SecretSchema schema = [] {
        SecretSchema built{};
        built.name = "com.veltrin.kivora.Keychain";
        built.flags = SECRET_SCHEMA_NONE;
        built.attributes[0] = {"service", SECRET_SCHEMA_ATTRIBUTE_STRING};
        built.attributes[1] = {"account", SECRET_SCHEMA_ATTRIBUTE_STRING};
        built.attributes[2] = {"added", SECRET_SCHEMA_ATTRIBUTE_STRING};
        return built;
    }();
    return schema;
}

bool isTransportError(const GError *error)
{
    if (error->domain == G_IO_ERROR)
        return true;
    if (error->domain != G_DBUS_ERROR)
        return false;
    switch (error->code) {
    case G_DBUS_ERROR_SERVICE_UNKNOWN:
    case G_DBUS_ERROR_NAME_HAS_NO_OWNER:
    case G_DBUS_ERROR_NO_REPLY:
    case G_DBUS_ERROR_TIMEOUT:
    case G_DBUS_ERROR_TIMED_OUT:
    case G_DBUS_ERROR_DISCONNECTED:
    case G_DBUS_ERROR_NO_SERVER:
    case G_DBUS_ERROR_NO_NETWORK:
    case G_DBUS_ERROR_FILE_NOT_FOUND:
    case G_DBUS_ERROR_SPAWN_EXEC_FAILED:
    case G_DBUS_ERROR_SPAWN_FAILED:
    case G_DBUS_ERROR_SPAWN_CHILD_EXITED:
    case G_DBUS_ERROR_SPAWN_SERVICE_NOT_FOUND:
    case G_DBUS_ERROR_SPAWN_SERVICE_INVALID:
        return true;
    default:
        return false;
    }
}

// Turns a libsecret or D-Bus error into a status and frees it.
int statusOf(GError *error)
{
    int status = KeychainStatus::internalComponent;
    if (error->domain == SECRET_ERROR && error->code == SECRET_ERROR_IS_LOCKED)
        status = KeychainStatus::interactionNotAllowed;
    else if (error->domain == SECRET_ERROR && error->code == SECRET_ERROR_NO_SUCH_OBJECT)
        status = KeychainStatus::itemNotFound;
    else if (error->domain == SECRET_ERROR && error->code == SECRET_ERROR_ALREADY_EXISTS)
        status = KeychainStatus::duplicateItem;
    else if (isTransportError(error))
        status = KeychainStatus::notAvailable;
    qCWarning(keychainLog) << "Secret Service:" << error->message << "->" << status;
    g_error_free(error);
    return status;
}

// Proxies made during an operation deliver their D-Bus signals to the thread's default
// main context. A private context for the operation keeps them off the GUI thread's loop.
// A finished proxy's signal subscriptions free their data from an idle callback on this
// context, so it runs dry when the operation ends: a context left with those callbacks
// pending leaked a few bytes on every operation.
class OperationContext {
public:
    explicit OperationContext(GMainContext *context = nullptr)
        : m_context(context ? g_main_context_ref(context) : g_main_context_new())
    {
        g_main_context_push_thread_default(m_context);
    }
    ~OperationContext()
    {
        runDry(m_context);
        g_main_context_pop_thread_default(m_context);
        g_main_context_unref(m_context);
    }
    OperationContext(const OperationContext &) = delete;
    OperationContext &operator=(const OperationContext &) = delete;

    static void runDry(GMainContext *context)
    {
        while (g_main_context_iteration(context, FALSE)) {
        }
    }

private:
    GMainContext *m_context;
};

// The keyring's service and its default collection, with the lock state read now.
struct Keyring {
    int status = KeychainStatus::success;
    GObjectPointer<SecretService> service;
    GObjectPointer<SecretCollection> collection;
};

// Without an address GLib would try to start a bus of its own; a session without one has
// no keyring to offer.
bool hasSessionBusAddress()
{
    const QString runtimeDirectory = qEnvironmentVariable("XDG_RUNTIME_DIR");
    return !qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS")
        || (!runtimeDirectory.isEmpty() && QFileInfo::exists(runtimeDirectory + QStringLiteral("/bus")));
}

QByteArray nameOwner(SecretService *service)
{
    gchar *owner = g_dbus_proxy_get_name_owner(G_DBUS_PROXY(service));
    const QByteArray name(owner);
    g_free(owner);
    return name;
}

} // namespace

// The keyring's service with its open session, kept between the backend's operations:
// opening one is a key exchange with the keyring, which costs more than the item calls
// themselves. A keyring that restarted since (another owner of its name) or another bus
// name gets a service opened anew, since the old session is gone with the old keyring.
// The collection and its lock state are still read afresh by every operation.
struct SecretServiceKeychainBackend::Connection {
    GMainContext *context = g_main_context_new();
    SecretService *service = nullptr; ///< owned; null until opened
    QString busName;
    QByteArray owner;

    Connection() = default;
    Connection(const Connection &) = delete;
    Connection &operator=(const Connection &) = delete;
    ~Connection()
    {
        {
            const OperationContext dropping(context);
            drop();
        }
        g_main_context_unref(context);
    }

    void drop()
    {
        if (service)
            g_object_unref(service);
        service = nullptr;
    }

    /// Whether the kept service still reaches the keyring it was opened on. Runs the
    /// signals that arrived meanwhile first: they carry a change of the name's owner.
    bool current()
    {
        if (!service)
            return false;
        OperationContext::runDry(context);
        return busName == SecretServiceKeychainBackend::busName() && nameOwner(service) == owner;
    }
};

namespace {

// The keyring's service (kept in `connection`) and its default collection, without
// reading the lock state.
Keyring openService(SecretServiceKeychainBackend::Connection &connection)
{
    Keyring keyring;
    if (!hasSessionBusAddress()) {
        connection.drop();
        keyring.status = KeychainStatus::notAvailable;
        return keyring;
    }
    GError *error = nullptr;
    if (!connection.current()) {
        connection.drop();
        connection.service = secret_service_open_sync(SECRET_TYPE_SERVICE, nullptr, SECRET_SERVICE_OPEN_SESSION,
                                                      nullptr, &error);
        if (!connection.service) {
            keyring.status = error ? statusOf(error) : KeychainStatus::notAvailable;
            return keyring;
        }
        connection.busName = SecretServiceKeychainBackend::busName();
        connection.owner = nameOwner(connection.service);
    }
    keyring.service.reset(SECRET_SERVICE(g_object_ref(connection.service)));
    keyring.collection.reset(secret_collection_for_alias_sync(keyring.service.get(), SECRET_COLLECTION_DEFAULT,
                                                              SECRET_COLLECTION_NONE, nullptr, &error));
    if (error)
        keyring.status = statusOf(error);
    else if (!keyring.collection)
        keyring.status = KeychainStatus::noDefaultKeychain;
    return keyring;
}

Keyring openKeyring(SecretServiceKeychainBackend::Connection &connection)
{
    Keyring keyring = openService(connection);
    if (keyring.status == KeychainStatus::success && secret_collection_get_locked(keyring.collection.get()))
        keyring.status = KeychainStatus::interactionNotAllowed;
    return keyring;
}

using AsyncResult = GObjectPointer<GAsyncResult>;

// Starts an asynchronous libsecret call on the operation's context and waits for its
// result. The synchronous forms of the prompting calls run a context of their own and drop
// it with the prompt's clean-up still pending, which leaks; on this one it runs dry.
template <typename Start>
AsyncResult awaitResult(Start start)
{
    GAsyncResult *result = nullptr;
    start(
        [](GObject *, GAsyncResult *finished, gpointer slot) {
            *static_cast<GAsyncResult **>(slot) = G_ASYNC_RESULT(g_object_ref(finished));
        },
        &result);
    GMainContext *context = g_main_context_get_thread_default();
    while (!result)
        g_main_context_iteration(context, TRUE);
    return AsyncResult(result);
}

// Asks the keyring to make a default collection; the keyring prompts for its password.
// A refused or failed prompt leaves the keyring without one.
int createDefaultCollection(Keyring &keyring)
{
    const AsyncResult result = awaitResult([&keyring](GAsyncReadyCallback done, gpointer slot) {
        secret_collection_create(keyring.service.get(), "Login", SECRET_COLLECTION_DEFAULT,
                                 SECRET_COLLECTION_CREATE_NONE, nullptr, done, slot);
    });
    GError *error = nullptr;
    keyring.collection.reset(secret_collection_create_finish(result.get(), &error));
    if (error)
        statusOf(error);
    return keyring.collection ? KeychainStatus::success : KeychainStatus::noDefaultKeychain;
}

// Asks the keyring to unlock the default collection; the keyring prompts for its password.
int unlockDefaultCollection(Keyring &keyring)
{
    GList *objects = g_list_append(nullptr, keyring.collection.get());
    const AsyncResult result = awaitResult([&keyring, objects](GAsyncReadyCallback done, gpointer slot) {
        secret_service_unlock(keyring.service.get(), objects, nullptr, done, slot);
    });
    GList *unlocked = nullptr;
    GError *error = nullptr;
    secret_service_unlock_finish(keyring.service.get(), result.get(), &unlocked, &error);
    g_list_free(objects);
    const bool done = unlocked != nullptr;
    g_list_free_full(unlocked, g_object_unref);
    if (error)
        statusOf(error);
    return done ? KeychainStatus::success : KeychainStatus::interactionNotAllowed;
}

Attributes makeAttributes(const std::map<const char *, QString> &values)
{
    Attributes attributes(g_hash_table_new_full(g_str_hash, g_str_equal, g_free, g_free));
    for (const auto &[name, value] : values)
        g_hash_table_insert(attributes.get(), g_strdup(name), g_strdup(value.toUtf8().constData()));
    return attributes;
}

QString attribute(SecretItem *item, const char *name)
{
    Attributes attributes(secret_item_get_attributes(item));
    const auto *value = static_cast<const char *>(g_hash_table_lookup(attributes.get(), name));
    return value ? QString::fromUtf8(value) : QString();
}

struct Search {
    int status = KeychainStatus::success;
    Keyring keyring;
    ItemList list;
    std::vector<SecretItem *> items; ///< borrowed from `list`, oldest first
};

// Opens the keyring and finds the items of its default collection with these attributes,
// in the order they were added.
Search search(SecretServiceKeychainBackend::Connection &connection, const std::map<const char *, QString> &values,
              bool loadSecrets)
{
    Search found;
    found.keyring = openKeyring(connection);
    found.status = found.keyring.status;
    if (found.status != KeychainStatus::success)
        return found;
    const int flags = SECRET_SEARCH_ALL | (loadSecrets ? SECRET_SEARCH_LOAD_SECRETS : 0);
    GError *error = nullptr;
    found.list.reset(secret_collection_search_sync(found.keyring.collection.get(), &itemSchema(),
                                                   makeAttributes(values).get(), SecretSearchFlags(flags), nullptr,
                                                   &error));
    if (error) {
        found.status = statusOf(error);
        return found;
    }
    // Items without the attribute (written by another tool) sort last.
    std::vector<std::pair<qulonglong, SecretItem *>> byAge;
    for (GList *entry = found.list.get(); entry; entry = entry->next) {
        auto *item = static_cast<SecretItem *>(entry->data);
        bool ok = false;
        const qulonglong added = attribute(item, "added").toULongLong(&ok);
        byAge.emplace_back(ok ? added : std::numeric_limits<qulonglong>::max(), item);
    }
    std::stable_sort(byAge.begin(), byAge.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
    for (const auto &[added, item] : byAge)
        found.items.push_back(item);
    return found;
}

Secret secretValue(const QByteArray &data)
{
    return Secret(secret_value_new(data.constData(), data.size(), "application/octet-stream"));
}

// Microseconds since 1970, strictly increasing within the process so that items added in
// quick succession keep their order.
QString nextAddedStamp()
{
    static std::mutex mutex;
    static qint64 last = 0;
    std::lock_guard lock(mutex);
    const auto now = std::chrono::duration_cast<std::chrono::microseconds>(
                         std::chrono::system_clock::now().time_since_epoch())
                         .count();
    last = std::max<qint64>(now, last + 1);
    return QString::number(last);
}

} // namespace

SecretServiceKeychainBackend::SecretServiceKeychainBackend()
    : m_connection(std::make_unique<Connection>())
{
}

SecretServiceKeychainBackend::~SecretServiceKeychainBackend() = default;

QString SecretServiceKeychainBackend::busName()
{
    // libsecret itself talks to the name in this variable when it is set.
    const QString chosen = qEnvironmentVariable("SECRET_SERVICE_BUS_NAME");
    return chosen.isEmpty() ? QString::fromLatin1(defaultBusName) : chosen;
}

bool SecretServiceKeychainBackend::isAvailable()
{
    return isAvailable(busName());
}

bool SecretServiceKeychainBackend::isAvailable(const QString &busName)
{
    if (!hasSessionBusAddress())
        return false;

    OperationContext context;
    GError *error = nullptr;
    GObjectPointer<GDBusConnection> bus(g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error));
    if (!bus) {
        statusOf(error);
        return false;
    }
    const auto askBus = [&](const char *method, GVariant *arguments, const char *replyType) {
        GVariant *reply = g_dbus_connection_call_sync(bus.get(), "org.freedesktop.DBus", "/org/freedesktop/DBus",
                                                      "org.freedesktop.DBus", method, arguments,
                                                      G_VARIANT_TYPE(replyType), G_DBUS_CALL_FLAGS_NONE, 2000,
                                                      nullptr, &error);
        if (!reply)
            statusOf(error);
        error = nullptr;
        return reply;
    };
    const QByteArray name = busName.toUtf8();
    bool found = false;
    if (GVariant *owned = askBus("NameHasOwner", g_variant_new("(s)", name.constData()), "(b)")) {
        gboolean hasOwner = FALSE;
        g_variant_get(owned, "(b)", &hasOwner);
        g_variant_unref(owned);
        found = hasOwner;
    }
    if (!found) {
        if (GVariant *names = askBus("ListActivatableNames", nullptr, "(as)")) {
            const gchar **list = nullptr;
            g_variant_get(names, "(^a&s)", &list);
            for (const gchar **entry = list; entry && *entry && !found; ++entry)
                found = name == *entry;
            g_free(list);
            g_variant_unref(names);
        }
    }
    return found;
}

KeychainItemResult SecretServiceKeychainBackend::load(const QString &service, const QString &account)
{
    const std::lock_guard lock(m_mutex);
    const OperationContext context(m_connection->context);
    const Search found = search(*m_connection, {{"service", service}, {"account", account}}, true);
    if (found.status != KeychainStatus::success)
        return {found.status, {}};
    if (found.items.empty())
        return {KeychainStatus::itemNotFound, {}};
    SecretItem *item = found.items.front();
    if (secret_item_get_locked(item))
        return {KeychainStatus::interactionNotAllowed, {}};
    Secret value(secret_item_get_secret(item));
    if (!value)
        return {KeychainStatus::internalComponent, {}};
    gsize length = 0;
    const gchar *bytes = secret_value_get(value.get(), &length);
    return {KeychainStatus::success, QByteArray(bytes, qsizetype(length))};
}

int SecretServiceKeychainBackend::update(const QString &service, const QString &account, const QByteArray &data)
{
    const std::lock_guard lock(m_mutex);
    const OperationContext context(m_connection->context);
    const Search found = search(*m_connection, {{"service", service}, {"account", account}}, false);
    if (found.status != KeychainStatus::success)
        return found.status;
    if (found.items.empty())
        return KeychainStatus::itemNotFound;
    const Secret value = secretValue(data);
    for (SecretItem *item : found.items) { // normally one; a twin from a racing add gets the same bytes
        GError *error = nullptr;
        if (!secret_item_set_secret_sync(item, value.get(), nullptr, &error))
            return statusOf(error);
    }
    return KeychainStatus::success;
}

int SecretServiceKeychainBackend::add(const QString &service, const QString &account, const QByteArray &data)
{
    const std::lock_guard lock(m_mutex);
    const OperationContext context(m_connection->context);
    const Search found = search(*m_connection, {{"service", service}, {"account", account}}, false);
    if (found.status != KeychainStatus::success)
        return found.status;
    if (!found.items.empty())
        return KeychainStatus::duplicateItem;

    const Attributes attributes = makeAttributes({{"service", service}, {"account", account}, {"added", nextAddedStamp()}});
    const QByteArray label = QStringLiteral("%1 (%2)").arg(account, service).toUtf8();
    GError *error = nullptr;
    GObjectPointer<SecretItem> item(secret_item_create_sync(found.keyring.collection.get(), &itemSchema(), attributes.get(),
                                                            label.constData(), secretValue(data).get(),
                                                            SECRET_ITEM_CREATE_NONE, nullptr, &error));
    return item ? KeychainStatus::success : statusOf(error);
}

int SecretServiceKeychainBackend::remove(const QString &service, const QString &account)
{
    const std::lock_guard lock(m_mutex);
    const OperationContext context(m_connection->context);
    const Search found = search(*m_connection, {{"service", service}, {"account", account}}, false);
    if (found.status != KeychainStatus::success)
        return found.status;
    if (found.items.empty())
        return KeychainStatus::itemNotFound;
    for (SecretItem *item : found.items) {
        GError *error = nullptr;
        if (!secret_item_delete_sync(item, nullptr, &error))
            return statusOf(error);
    }
    return KeychainStatus::success;
}

int SecretServiceKeychainBackend::makeReady()
{
    const std::lock_guard lock(m_mutex);
    const OperationContext context(m_connection->context);
    Keyring keyring = openService(*m_connection);
    if (keyring.status == KeychainStatus::noDefaultKeychain && keyring.service)
        keyring.status = createDefaultCollection(keyring);
    if (keyring.status != KeychainStatus::success)
        return keyring.status;
    // A collection made just now is open; an existing one may be locked.
    if (secret_collection_get_locked(keyring.collection.get()))
        return unlockDefaultCollection(keyring);
    return KeychainStatus::success;
}

KeychainAccountsResult SecretServiceKeychainBackend::accounts(const QString &service)
{
    const std::lock_guard lock(m_mutex);
    const OperationContext context(m_connection->context);
    const Search found = search(*m_connection, {{"service", service}}, false);
    if (found.status != KeychainStatus::success)
        return {found.status, {}};
    KeychainAccountsResult result;
    for (SecretItem *item : found.items) {
        const QString account = attribute(item, "account");
        if (!result.accounts.contains(account))
            result.accounts.append(account);
    }
    return result;
}

} // namespace kivora
