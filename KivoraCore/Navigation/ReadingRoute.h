#pragma once

#include <QString>

#include <cstddef>

namespace kivora {

/// A place inside the reading module: the catalogue, one work (by the id of its reading
/// work) or a running passage.
class ReadingRoute {
public:
    /// The cases in declaration order; only `work` carries a value.
    enum class Case { catalog, work, run };

    static ReadingRoute catalog() { return ReadingRoute(Case::catalog); }
    static ReadingRoute work(const QString &id) { return ReadingRoute(Case::work, id); }
    static ReadingRoute run() { return ReadingRoute(Case::run); }

    Case value() const { return m_case; }
    /// The work's id for `work`; empty for the other cases.
    const QString &workID() const { return m_workID; }

    bool operator==(const ReadingRoute &) const = default;

private:
    explicit ReadingRoute(Case value, const QString &workID = QString()) : m_case(value), m_workID(workID) {}

    Case m_case;
    QString m_workID;
};

size_t qHash(const ReadingRoute &route, size_t seed = 0) noexcept;

} // namespace kivora
