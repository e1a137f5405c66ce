#pragma once

#include <QString>

#include <optional>

namespace kivora {

/// The three ids that tie the records of one older single-child family together: the
/// family record of each of its two zones, and the computer's request and receipt records.
/// Two records belong to one family when all three texts are equal.
struct FamilyIdentity {
    /// UUID texts, exactly as stored.
    QString familyID;
    QString childID;
    /// The cloud user record name of the child's computer.
    QString childAccount;

    bool operator==(const FamilyIdentity &) const = default;
};

/// Whether `text` is a UUID in the 8-4-4-4-12 hexadecimal form, in either letter case (the
/// form the older family's records hold ids in).
bool isFamilyUuidText(const QString &text);

/// How a family record binds a computer: `generation` is set once the parents confirmed the
/// computer `installation` (bound), none while the family names no computer (unbound).
struct FamilyBinding {
    QString installation;
    std::optional<qint64> generation;

    bool isBound() const { return generation.has_value(); }
    /// The computer's record that goes with this answer: "request-<installation>" while
    /// unbound, "receipt-<installation>-<generation>" once bound.
    QString recordName() const
    {
        return isBound() ? QStringLiteral("receipt-%1-%2").arg(installation).arg(*generation)
                         : QStringLiteral("request-") + installation;
    }
    /// "KVPairReceipt" or "KVPairRequest".
    QString recordType() const { return isBound() ? QStringLiteral("KVPairReceipt") : QStringLiteral("KVPairRequest"); }
};

} // namespace kivora
