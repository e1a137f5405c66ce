#pragma once

#include <QObject>
#include <QVariant>

#include <concepts>
#include <limits>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>

namespace kivora {

class DefaultsFileWriter;

/// The program's settings: typed values under text keys, kept in one JSON file.
///
/// Values are bool, 64-bit integer, double, string, data (bytes), array and dictionary,
/// and keep their type across a reload (see DefaultsValue.h for the file form). Keys are
/// used exactly as given. Every change is seen by readers at once and written to the file
/// (atomically, mode 0600) in the order of the changes: before set() or remove() returns,
/// or on the store's writer thread for setInBackground() and removeInBackground(), which
/// return at once (for callers that must not wait for the disk, such as the GUI thread).
/// What waits for the writer thread is written when the store is destroyed, and for the
/// program's store at exit. `changed` is emitted only when a value really changed. A file that cannot be parsed is renamed aside ("<file>.corrupt-<time>") and the
/// store starts empty; it is never overwritten. All members are safe to call from any thread.
class UserDefaults : public QObject {
    Q_OBJECT

public:
    /// The program's store, AppPaths::configRoot() + "/preferences.json", made on first use
    /// (call AppPaths::configure() before).
    static UserDefaults &standard();
    static QString standardFilePath();

    /// A store kept in `filePath`, read now; mainly for tests.
    explicit UserDefaults(const QString &filePath, QObject *parent = nullptr);
    ~UserDefaults() override;

    QString filePath() const { return m_filePath; }

    // Lenient readers: a missing key gives false, 0, 0.0 or an empty value; numbers, bools
    // and numeric or "true"/"yes" strings convert into one another; data, arrays and
    // dictionaries are returned only when stored as such.
    bool boolValue(const QString &key) const;
    qint64 integer(const QString &key) const;
    double doubleValue(const QString &key) const;
    QString string(const QString &key) const;
    QByteArray data(const QString &key) const;
    QVariantList array(const QString &key) const;
    QVariantMap dictionary(const QString &key) const;

    // Strict readers: the value only when it is stored with exactly this type.
    std::optional<bool> optionalBool(const QString &key) const;
    std::optional<qint64> optionalInteger(const QString &key) const;
    std::optional<double> optionalDouble(const QString &key) const;
    std::optional<QString> optionalString(const QString &key) const;

    /// The stored value with its type (bool, qlonglong, double, QString, QByteArray,
    /// QVariantList, QVariantMap); an invalid QVariant when the key is missing.
    QVariant object(const QString &key) const;
    bool contains(const QString &key) const;
    /// Every stored value by key (the whole persistent domain).
    QVariantMap persistentDomain() const;

    // Writers. They return whether the store's content is on disk; when the write fails the
    // new value is still kept in memory (and written with the next change) and a warning is
    // logged. Values of unsupported types throw std::invalid_argument and change nothing.
    bool set(const QString &key, bool value) { return store(key, QVariant(value)); }
    template <std::integral Integer>
        requires(!std::same_as<Integer, bool>)
    bool set(const QString &key, Integer value);
    bool set(const QString &key, double value) { return store(key, QVariant(value)); }
    bool set(const QString &key, const QString &value) { return store(key, QVariant(value)); }
    /// UTF-8 text; stored as a string (not a bool, as the pointer would convert).
    bool set(const QString &key, const char *value) { return set(key, QString::fromUtf8(value)); }
    bool set(const QString &key, const QByteArray &value) { return store(key, QVariant(value)); }
    bool set(const QString &key, const QVariantList &value) { return store(key, QVariant(value)); }
    bool set(const QString &key, const QVariantMap &value) { return store(key, QVariant(value)); }
    /// Any supported value; an invalid (null) QVariant removes the key.
    bool set(const QString &key, const QVariant &value);
    bool remove(const QString &key);
    /// Like set() and remove(), but the file is written on the store's writer thread; a
    /// failed write is logged there and the value kept in memory.
    void setInBackground(const QString &key, const QVariant &value);
    void removeInBackground(const QString &key);
    /// Writes at once what waits for the writer thread; whether every change made so far is
    /// on disk.
    bool flush();
    /// Replaces every stored value by `values` in one write; `changed` is emitted for each
    /// key added, changed or removed. Values of unsupported types throw
    /// std::invalid_argument and change nothing.
    bool replacePersistentDomain(const QVariantMap &values);

signals:
    /// A value was added, changed or removed.
    void changed(const QString &key);

private:
    enum class Write { now, inBackground };

    bool store(const QString &key, const QVariant &value, Write write = Write::now);
    bool erase(const QString &key, Write write);
    void load();
    void keepCorruptFileAside(const QString &reason);
    /// Writes the values after the latest change; called with m_mutex held, which it releases.
    bool persist(std::unique_lock<std::mutex> &lock, Write write);

    const QString m_filePath;
    mutable std::mutex m_mutex;
    QVariantMap m_values;
    /// The number of the latest change of m_values.
    quint64 m_change = 0;
    // Why the file must not be replaced (it exists but could not be read or moved aside).
    QString m_writeBlockedReason;
    std::unique_ptr<DefaultsFileWriter> m_writer;
};

template <std::integral Integer>
    requires(!std::same_as<Integer, bool>)
bool UserDefaults::set(const QString &key, Integer value)
{
    if constexpr (std::is_unsigned_v<Integer> && sizeof(Integer) >= sizeof(qint64)) {
        if (value > Integer(std::numeric_limits<qint64>::max()))
            throw std::invalid_argument("Setting value does not fit a 64-bit integer");
    }
    return store(key, QVariant(qint64(value)));
}

} // namespace kivora
