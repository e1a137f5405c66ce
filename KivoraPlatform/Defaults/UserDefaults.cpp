/*
 * Keeps typed settings in a map guarded by one mutex and saves them to a JSON file through a
 * writer object. Construction loads the file; the typed readers then copy a value out through
 * object() and convert the copy. Writers change the map under the mutex, raise the change number
 * and pass the held lock to persist(), which copies the map, releases the lock and hands the copy
 * to the writer. Signals are emitted after that.
 */
#include "KivoraPlatform/Defaults/UserDefaults.h"

#include "KivoraPlatform/Clock/Clock.h"
#include "KivoraPlatform/Defaults/DefaultsFileWriter.h"
#include "KivoraPlatform/Defaults/DefaultsValue.h"
#include "KivoraPlatform/Files/AtomicFile.h"
#include "KivoraPlatform/Files/FileError.h"
#include "KivoraPlatform/Logging/LoggingCategory.h"
#include "KivoraPlatform/Paths/AppPaths.h"

#include <QDateTime>
#include <QFile>
#include <QJsonDocument>
#include <QStringList>
#include <QJsonObject>

#include <cerrno>
#include <cstdlib>
#include <cmath>

namespace kivora {

namespace {

KIVORA_LOGGING_CATEGORY(lcDefaults, "Defaults")

QVariantMap decodeFile(const QByteArray &bytes)
{
    // The map is filled locally and returned only when all entries decode, so one bad entry fails
    // the file as a whole rather than loading part of it.
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &parseError);
    if (parseError.error != QJsonParseError::NoError)
        throw std::invalid_argument(parseError.errorString().toStdString());
    if (!document.isObject())
        throw std::invalid_argument("the file holds no JSON object");
    QVariantMap values;
    const QJsonObject object = document.object();
    for (auto it = object.begin(); it != object.end(); ++it)
        values.insert(it.key(), DefaultsValue::fromJson(it.value()));
    return values;
}

QString asidePath(const QString &filePath)
{
    const auto now = QDateTime::fromMSecsSinceEpoch(qint64(Clock::current().wallTime() * 1000), Qt::UTC);
    const QString base = filePath + QStringLiteral(".corrupt-") + now.toString(QStringLiteral("yyyyMMdd'T'HHmmss'Z'"));
    QString candidate = base;
    // If the name is taken, numbering starts at 2: base, base-2, base-3, until a free name is
    // found.
    for (int number = 2; QFile::exists(candidate); ++number)
        candidate = base + QLatin1Char('-') + QString::number(number);
    return candidate;
}

bool boolFromString(const QString &text)
{
    const QString word = text.trimmed().toLower();
    if (word == QLatin1String("true") || word == QLatin1String("yes"))
        return true;
    return word.toDouble() != 0;
}

qint64 saturatedInteger(double value)
{
    // As a double this literal rounds to 2^63, one above the largest qint64, so >= catches the
    // values too big for the cast below, whose result would be undefined. Inside the range the
    // fraction is dropped: -2.7 gives -2.
    if (value >= 9223372036854775807.0)
        return std::numeric_limits<qint64>::max();
    if (value <= -9223372036854775808.0)
        return std::numeric_limits<qint64>::min();
    return qint64(std::trunc(value));
}

qint64 integerFromString(const QString &text)
{
    bool isInteger = false;
    // Parsing as an integer first keeps numbers exact that a double would round above 2^53. "12.9"
    // takes the second path and gives 12; "9223372036854775808" overflows the first and saturates
    // to the maximum.
    const qint64 integer = text.trimmed().toLongLong(&isInteger);
    return isInteger ? integer : saturatedInteger(text.trimmed().toDouble());
}

template <typename T>
std::optional<T> ifType(const QVariant &value, QMetaType::Type type)
{
    // No conversion is tried: an integer 1 asked for as a bool gives nothing, as does the invalid
    // QVariant of a missing key.
    if (value.typeId() != type)
        return std::nullopt;
    return value.value<T>();
}

} // namespace

UserDefaults &UserDefaults::standard()
{
    // Never destroyed: settings may still be written while static objects go away at exit.
    // Its writer thread ends at exit, once it has written what waits; later changes are
    // written at once.
    static UserDefaults *const instance = [] {
        auto *store = new UserDefaults(standardFilePath());
        // std::atexit takes a plain function pointer, so the lambda cannot capture `store` and
        // reaches it through standard().
        std::atexit([] { standard().m_writer->finishThread(); });
        return store;
    }();
    return *instance;
}

QString UserDefaults::standardFilePath()
{
    return AppPaths::configRoot() + QStringLiteral("/preferences.json");
}

UserDefaults::UserDefaults(const QString &filePath, QObject *parent)
    : QObject(parent), m_filePath(filePath)
{
    // load() must come first: it may set m_writeBlockedReason, which the writer receives on
    // construction. It takes no lock, as no other thread can know the object yet.
    load();
    m_writer = std::make_unique<DefaultsFileWriter>(m_filePath, m_writeBlockedReason);
}

// Defined here because the header only forward-declares DefaultsFileWriter, and unique_ptr needs
// the full type to delete it.
UserDefaults::~UserDefaults() = default;

void UserDefaults::load()
{
    QByteArray bytes;
    try {
        bytes = AtomicFile::read(m_filePath);
    } catch (const FileError &error) {
        // A file that does not exist is a normal first start and sets no blocking reason. Other
        // read errors do, since the file may still hold settings.
        if (error.errorNumber() == ENOENT)
            return;
        m_writeBlockedReason = error.detail();
        qCWarning(lcDefaults).noquote() << "Settings cannot be read, starting empty and leaving the file alone:"
                                        << error.detail();
        return;
    }
    try {
        m_values = decodeFile(bytes);
    } catch (const std::invalid_argument &error) {
        keepCorruptFileAside(QString::fromUtf8(error.what()));
    }
}

void UserDefaults::keepCorruptFileAside(const QString &reason)
{
    const QString aside = asidePath(m_filePath);
    if (!QFile::rename(m_filePath, aside)) {
        m_writeBlockedReason = QStringLiteral("the unreadable file %1 could not be moved aside").arg(m_filePath);
        qCWarning(lcDefaults).noquote() << "Settings file" << m_filePath << "is unreadable (" + reason
                + ") and cannot be moved aside; starting empty and leaving the file alone";
        return;
    }
    qCWarning(lcDefaults).noquote() << "Settings file" << m_filePath << "is unreadable (" + reason
            + "); kept as" << aside << "and starting empty";
}

QVariant UserDefaults::object(const QString &key) const
{
    // The lock covers only the copy; the typed readers convert it after the lock is released.
    std::lock_guard guard(m_mutex);
    return m_values.value(key);
}

bool UserDefaults::contains(const QString &key) const
{
    std::lock_guard guard(m_mutex);
    return m_values.contains(key);
}

bool UserDefaults::boolValue(const QString &key) const
{
    const QVariant value = object(key);
    switch (value.typeId()) {
    case QMetaType::Bool:
        return value.toBool();
    case QMetaType::LongLong:
        return value.toLongLong() != 0;
    case QMetaType::Double:
        return value.toDouble() != 0;
    case QMetaType::QString:
        return boolFromString(value.toString());
    default:
        return false;
    }
}

qint64 UserDefaults::integer(const QString &key) const
{
    const QVariant value = object(key);
    switch (value.typeId()) {
    case QMetaType::Bool:
    case QMetaType::LongLong:
        return value.toLongLong();
    case QMetaType::Double:
        return saturatedInteger(value.toDouble());
    case QMetaType::QString:
        return integerFromString(value.toString());
    default:
        return 0;
    }
}

double UserDefaults::doubleValue(const QString &key) const
{
    const QVariant value = object(key);
    switch (value.typeId()) {
    case QMetaType::Bool:
    case QMetaType::LongLong:
    case QMetaType::Double:
        return value.toDouble();
    case QMetaType::QString:
        return value.toString().trimmed().toDouble();
    default:
        return 0;
    }
}

QString UserDefaults::string(const QString &key) const
{
    const QVariant value = object(key);
    switch (value.typeId()) {
    case QMetaType::QString:
    case QMetaType::LongLong:
        return value.toString();
    case QMetaType::Bool:
        // QVariant itself would give "true" or "false"; 1 and 0 match what integer() returns for
        // the same value.
        return value.toBool() ? QStringLiteral("1") : QStringLiteral("0");
    case QMetaType::Double:
        return QString::number(value.toDouble(), 'g', QLocale::FloatingPointShortest);
    default:
        return {};
    }
}

QByteArray UserDefaults::data(const QString &key) const
{
    return ifType<QByteArray>(object(key), QMetaType::QByteArray).value_or(QByteArray());
}

QVariantList UserDefaults::array(const QString &key) const
{
    return ifType<QVariantList>(object(key), QMetaType::QVariantList).value_or(QVariantList());
}

QVariantMap UserDefaults::dictionary(const QString &key) const
{
    return ifType<QVariantMap>(object(key), QMetaType::QVariantMap).value_or(QVariantMap());
}

std::optional<bool> UserDefaults::optionalBool(const QString &key) const
{
    return ifType<bool>(object(key), QMetaType::Bool);
}

std::optional<qint64> UserDefaults::optionalInteger(const QString &key) const
{
    return ifType<qint64>(object(key), QMetaType::LongLong);
}

std::optional<double> UserDefaults::optionalDouble(const QString &key) const
{
    return ifType<double>(object(key), QMetaType::Double);
}

std::optional<QString> UserDefaults::optionalString(const QString &key) const
{
    return ifType<QString>(object(key), QMetaType::QString);
}

bool UserDefaults::set(const QString &key, const QVariant &value)
{
    return value.isValid() ? store(key, value) : remove(key);
}

bool UserDefaults::remove(const QString &key)
{
    return erase(key, Write::now);
}

void UserDefaults::setInBackground(const QString &key, const QVariant &value)
{
    // Only the file write is deferred: an unsupported type still throws here, and `changed` is
    // emitted on the calling thread.
    if (value.isValid())
        store(key, value, Write::inBackground);
    else
        erase(key, Write::inBackground);
}

void UserDefaults::removeInBackground(const QString &key)
{
    erase(key, Write::inBackground);
}

bool UserDefaults::flush()
{
    // The result is kept and joined after persist(), so the current values go to the writer even
    // if the waiting ones failed.
    const bool handedOverWritten = m_writer->flush();
    std::unique_lock lock(m_mutex);
    return persist(lock, Write::now) && handedOverWritten;
}

bool UserDefaults::store(const QString &key, const QVariant &value, Write write)
{
    // Normalizing before any change means that a throw leaves the store as it was.
    const QVariant canonical = DefaultsValue::normalized(value);
    std::unique_lock lock(m_mutex);
    const auto existing = m_values.constFind(key);
    // same() compares types too, so an integer 1 set over a bool true counts as a change, while an
    // equal value causes neither a write nor a signal.
    if (existing != m_values.cend() && DefaultsValue::same(*existing, canonical))
        return true;
    m_values.insert(key, canonical);
    ++m_change;
    const bool persisted = persist(lock, write);
    // persist() has released the lock by now, so a directly connected slot may call back into the
    // store; the mutex is not recursive and must not be held here.
    emit changed(key);
    return persisted;
}

bool UserDefaults::erase(const QString &key, Write write)
{
    std::unique_lock lock(m_mutex);
    if (m_values.remove(key) == 0)
        return true;
    ++m_change;
    const bool persisted = persist(lock, write);
    emit changed(key);
    return persisted;
}

QVariantMap UserDefaults::persistentDomain() const
{
    std::lock_guard guard(m_mutex);
    return m_values;
}

bool UserDefaults::replacePersistentDomain(const QVariantMap &values)
{
    QVariantMap canonical;
    for (auto it = values.cbegin(); it != values.cend(); ++it)
        canonical.insert(it.key(), DefaultsValue::normalized(it.value()));
    QStringList changedKeys;
    std::unique_lock lock(m_mutex);
    // This pass finds removed and altered keys, the next one added keys. Replacing {a: 1, b: 2} by
    // {b: 3, c: 4} lists a, b and then c.
    for (auto it = m_values.cbegin(); it != m_values.cend(); ++it) {
        const auto replacement = canonical.constFind(it.key());
        if (replacement == canonical.cend() || !DefaultsValue::same(*it, *replacement))
            changedKeys.append(it.key());
    }
    for (auto it = canonical.cbegin(); it != canonical.cend(); ++it) {
        if (!m_values.contains(it.key()))
            changedKeys.append(it.key());
    }
    if (changedKeys.isEmpty())
        return true;
    m_values = canonical;
    ++m_change;
    const bool persisted = persist(lock, Write::now);
    for (const QString &key : std::as_const(changedKeys))
        emit changed(key);
    return persisted;
}

bool UserDefaults::persist(std::unique_lock<std::mutex> &lock, Write write)
{
    // A copy shares the values: the file is written without holding the readers up.
    const QVariantMap values = m_values;
    // Taken under the same lock as the copy, so number and values belong together. Once the lock
    // is gone, two threads may reach the writer in the opposite order of their changes, and the
    // number still tells which copy is newer.
    const quint64 change = m_change;
    lock.unlock();
    if (write == Write::inBackground) {
        m_writer->writeSoon(values, change);
        // True means handed over here, not written.
        return true;
    }
    return m_writer->write(values, change);
}

} // namespace kivora
