#pragma once

#include <QUuid>

#include <cstddef>

namespace kivora {

/// The identity of the video source the reward player has selected: an allowed web-site
/// entry or a library video, each by its UUID. Two ids are equal when both the case and
/// the UUID are.
class RewardPlayerSelectionID {
public:
    enum class Case { website, library };

    static RewardPlayerSelectionID website(const QUuid &id) { return RewardPlayerSelectionID(Case::website, id); }
    static RewardPlayerSelectionID library(const QUuid &id) { return RewardPlayerSelectionID(Case::library, id); }

    Case value() const { return m_case; }
    const QUuid &uuid() const { return m_uuid; }

    bool operator==(const RewardPlayerSelectionID &) const = default;

private:
    RewardPlayerSelectionID(Case value, const QUuid &id) : m_case(value), m_uuid(id) {}

    Case m_case;
    QUuid m_uuid;
};

/// Feeds the case, then the UUID.
size_t qHash(const RewardPlayerSelectionID &id, size_t seed = 0) noexcept;

} // namespace kivora
