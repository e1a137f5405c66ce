/*
 * Reads a stored value back as one C++ type, after checking its kind against the kind asked for.
 * toBool and toDate go through toInteger and toText, so they refuse the same kinds. A mismatch
 * throws before std::get is reached, and so surfaces as a DatabaseError rather than as
 * std::bad_variant_access.
 */
#include "KivoraCore/Database/SqlValue.h"

#include "KivoraCore/Database/DatabaseDate.h"
#include "KivoraCore/Database/DatabaseError.h"

#include <sqlite3.h>

namespace kivora {

SqlValue::SqlValue(Date date) : m_storage(DatabaseDate::toText(date)) {}

QString SqlValue::typeName(Type type)
{
    switch (type) {
    case Type::Null: return QStringLiteral("NULL");
    case Type::Integer: return QStringLiteral("integer");
    case Type::Real: return QStringLiteral("real");
    case Type::Text: return QStringLiteral("text");
    case Type::Blob: return QStringLiteral("blob");
    }
    return QStringLiteral("unknown");
}

qint64 SqlValue::toInteger() const
{
    if (type() != Type::Integer)
        throwTypeMismatch(Type::Integer);
    return std::get<qint64>(m_storage);
}

double SqlValue::toReal() const
{
    // Widening can round beyond 2^53: 9007199254740993 is read as 9007199254740992.0.
    if (type() == Type::Integer)
        return static_cast<double>(std::get<qint64>(m_storage));
    if (type() != Type::Real)
        throwTypeMismatch(Type::Real);
    return std::get<double>(m_storage);
}

bool SqlValue::toBool() const
{
    // -1 gives true; a real 1.0 or the text "1" is a mismatch and throws.
    return toInteger() != 0;
}

QString SqlValue::toText() const
{
    if (type() != Type::Text)
        throwTypeMismatch(Type::Text);
    return std::get<QString>(m_storage);
}

QByteArray SqlValue::toBlob() const
{
    if (type() != Type::Blob)
        throwTypeMismatch(Type::Blob);
    return std::get<QByteArray>(m_storage);
}

Date SqlValue::toDate() const
{
    // NULL or an integer fails in toText, before any date parsing.
    return DatabaseDate::fromText(toText());
}

void SqlValue::throwIntegerOutOfRange()
{
    throw DatabaseError(SQLITE_RANGE, QStringLiteral("integer out of range"));
}

void SqlValue::throwTypeMismatch(Type expected) const
{
    // Only the kinds are named: the value itself may be private data.
    throw DatabaseError(SQLITE_MISMATCH,
                        QStringLiteral("expected %1, found %2").arg(typeName(expected), typeName(type())));
}

} // namespace kivora
