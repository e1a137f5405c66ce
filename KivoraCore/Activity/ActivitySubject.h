#pragma once

#include <QUuid>

#include <optional>

namespace kivora {

/// Whose journal entries are meant: every entry, those of one child profile, or those
/// linked to no child profile (the computer's own).
class ActivitySubject {
public:
    enum class Kind { all, child, device };

    /// Every entry; also what a default-constructed subject is.
    ActivitySubject() = default;
    static ActivitySubject all() { return ActivitySubject(); }
    static ActivitySubject child(const QUuid &profile) { return ActivitySubject(Kind::child, profile); }
    static ActivitySubject device() { return ActivitySubject(Kind::device, QUuid()); }

    Kind kind() const { return m_kind; }
    /// The child profile of a `child` subject; null for the other cases.
    QUuid profile() const { return m_profile; }

    /// Whether an entry of `profileID` (absent: linked to no child) is meant.
    bool admits(const std::optional<QUuid> &profileID) const
    {
        switch (m_kind) {
        case Kind::child:
            return profileID == m_profile;
        case Kind::device:
            return !profileID;
        case Kind::all:
            break;
        }
        return true;
    }

    bool operator==(const ActivitySubject &) const = default;

private:
    ActivitySubject(Kind kind, const QUuid &profile) : m_kind(kind), m_profile(profile) {}

    Kind m_kind = Kind::all;
    QUuid m_profile;
};

} // namespace kivora
