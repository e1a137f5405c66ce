#pragma once

#include "KivoraCore/Foundation/Date.h"

#include <QByteArray>
#include <QString>

#include <concepts>
#include <cstddef>
#include <optional>
#include <type_traits>
#include <utility>
#include <variant>

namespace kivora {

namespace detail {
template <typename T>
constexpr bool isOptional = false;
template <typename T>
constexpr bool isOptional<std::optional<T>> = true;
} // namespace detail

/// One SQLite value: NULL, a 64-bit integer, a real, a text or a blob.
///
/// Made implicitly from the C++ types callers bind: bool is stored as 0 or 1, an empty
/// std::optional as NULL, a QByteArray as a blob, a QString or a UTF-8 `const char *` as text,
/// and a `Date` as DATETIME text (DatabaseDate). The typed readers never convert between
/// kinds, except that an integer may be read as a real; anything else is a DatabaseError.
class SqlValue {
public:
    enum class Type { Null, Integer, Real, Text, Blob };

    SqlValue() = default;
    SqlValue(std::nullptr_t) {}
    SqlValue(std::nullopt_t) {}
    SqlValue(bool value) : m_storage(static_cast<qint64>(value ? 1 : 0)) {}
    template <std::integral T>
    SqlValue(T value) : m_storage(checkedInteger(value)) {}
    SqlValue(double value) : m_storage(value) {}
    SqlValue(const QString &text) : m_storage(text) {}
    SqlValue(const char *utf8Text) : m_storage(QString::fromUtf8(utf8Text)) {}
    SqlValue(const QByteArray &blob) : m_storage(blob) {}
    SqlValue(Date date);
    template <typename T>
    SqlValue(const std::optional<T> &value) : SqlValue(value ? SqlValue(*value) : SqlValue()) {}

    Type type() const { return static_cast<Type>(m_storage.index()); }
    bool isNull() const { return type() == Type::Null; }
    /// "NULL", "integer", "real", "text" or "blob".
    static QString typeName(Type type);

    qint64 toInteger() const;
    /// A real, or an integer widened to a real.
    double toReal() const;
    /// An integer, 0 being false and any other value true.
    bool toBool() const;
    QString toText() const;
    QByteArray toBlob() const;
    /// DATETIME text read with DatabaseDate::fromText.
    Date toDate() const;

    /// The value as T: one of the types above, any integer type (range-checked), SqlValue
    /// itself, or std::optional of one of them (NULL giving an empty optional).
    template <typename T>
    T to() const;

    bool operator==(const SqlValue &) const = default;

private:
    template <std::integral T>
    static qint64 checkedInteger(T value)
    {
        if (!std::in_range<qint64>(value))
            throwIntegerOutOfRange();
        return static_cast<qint64>(value);
    }
    [[noreturn]] static void throwIntegerOutOfRange();
    [[noreturn]] void throwTypeMismatch(Type expected) const;

    std::variant<std::monostate, qint64, double, QString, QByteArray> m_storage;
};

template <typename T>
T SqlValue::to() const
{
    if constexpr (detail::isOptional<T>) {
        if (isNull())
            return std::nullopt;
        return to<typename T::value_type>();
    } else if constexpr (std::is_same_v<T, SqlValue>) {
        return *this;
    } else if constexpr (std::is_same_v<T, bool>) {
        return toBool();
    } else if constexpr (std::integral<T>) {
        const qint64 value = toInteger();
        if (!std::in_range<T>(value))
            throwIntegerOutOfRange();
        return static_cast<T>(value);
    } else if constexpr (std::is_same_v<T, double>) {
        return toReal();
    } else if constexpr (std::is_same_v<T, QString>) {
        return toText();
    } else if constexpr (std::is_same_v<T, QByteArray>) {
        return toBlob();
    } else {
        static_assert(std::is_same_v<T, Date>, "SqlValue::to: unsupported type");
        return toDate();
    }
}

} // namespace kivora
