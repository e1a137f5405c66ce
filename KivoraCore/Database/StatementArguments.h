#pragma once

#include "KivoraCore/Database/SqlValue.h"

#include <QString>

#include <initializer_list>
#include <utility>
#include <vector>

namespace kivora {

/// The values bound to a statement's parameters: either positional (for "?" and "?NNN",
/// by parameter index) or named (for ":name", "@name" and "$name"; the key is the name with
/// or without its prefix). They are always bound, never written into the SQL text.
///
///     database.execute("INSERT INTO t (a, b) VALUES (?, ?)", {1, "text"});
///     database.execute("UPDATE t SET b = :b WHERE a = :a", {{"a", 1}, {"b", std::nullopt}});
class StatementArguments {
public:
    using NamedValue = std::pair<QString, SqlValue>;

    StatementArguments() = default;
    StatementArguments(std::initializer_list<SqlValue> positional) : m_positional(positional) {}
    StatementArguments(std::initializer_list<NamedValue> named) : m_named(named) {}
    explicit StatementArguments(std::vector<SqlValue> positional) : m_positional(std::move(positional)) {}
    explicit StatementArguments(std::vector<NamedValue> named) : m_named(std::move(named)) {}

    bool isNamed() const { return !m_named.empty(); }
    const std::vector<SqlValue> &positional() const { return m_positional; }
    const std::vector<NamedValue> &named() const { return m_named; }

private:
    std::vector<SqlValue> m_positional;
    std::vector<NamedValue> m_named;
};

} // namespace kivora
