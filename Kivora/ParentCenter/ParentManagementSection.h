#pragma once

#include <QObject>
#include <QString>
#include <QtQmlIntegration/qqmlintegration.h>

#include <optional>

namespace kivora {

/// The thirteen sections' cases as QML names them: `ParentManagementSection.Ledger`.
namespace ParentManagementSections {
Q_NAMESPACE
QML_NAMED_ELEMENT(ParentManagementSection)

enum Case {
    Profiles,
    Brief,
    Files,
    Pairing,
    Rewards,
    Ledger,
    Emergency,
    Assistant,
    Videos,
    Activity,
    Security,
    Migration,
    About,
};
Q_ENUM_NS(Case)

} // namespace ParentManagementSections

/// One of the thirteen sections of the parent centre, in sidebar order. Its title is also
/// its raw value; its symbol names a system symbol of the design system's table, and its
/// medallion colour names a colour of the palette. A route of the centre's history.
class ParentManagementSection {
public:
    using Case = ParentManagementSections::Case;
    using enum ParentManagementSections::Case;

    static constexpr int count = About + 1;

    constexpr ParentManagementSection(Case value = Profiles) : m_case(value) {}

    Case value() const { return m_case; }
    /// "孩子档案与学习" … "关于": the raw value.
    QString title() const;
    QString symbol() const;
    /// The palette colour of its medallion ("brandGold", "brandMint", ...).
    QString medallionColor() const;

    /// The section whose title is exactly `title`; nothing for any other text.
    static std::optional<ParentManagementSection> fromTitle(const QString &title);

    // As a history route: every section is recorded.
    bool isTransient() const { return false; }
    QString historyTitle() const { return title(); }

    bool operator==(const ParentManagementSection &) const = default;

private:
    Case m_case;
};

size_t qHash(const ParentManagementSection &section, size_t seed = 0);


} // namespace kivora
