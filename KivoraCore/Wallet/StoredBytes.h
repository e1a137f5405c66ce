#pragma once

#include <QByteArray>

#include <optional>

namespace kivora {

class SqlValue;

/// The bytes of a stored JSON or signed value: a blob as it is, a text as its UTF-8 bytes
/// (the sqlite3 tool and older writers store text), nothing for any other kind of value.
/// walletSignature signs exactly these bytes.
std::optional<QByteArray> storedBytes(const SqlValue &value);

} // namespace kivora
