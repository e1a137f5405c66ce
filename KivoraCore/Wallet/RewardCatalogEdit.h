#pragma once

#include "KivoraCore/Wallet/RewardCatalog.h"

#include <QJsonValue>
#include <QString>

namespace kivora {

/// One catalogue change, as the catalogue before and after it, applied to whatever
/// catalogue is current at the receiving end by a three-way merge: what the change did not
/// touch keeps its current value, what it touched takes the new value, and a touched value
/// that was meanwhile changed elsewhere to something else is a conflict.
struct RewardCatalogEdit {
    /// The sentence of a conflict in strict mode.
    static QString conflictMessage();

    /// The compact edit from `from` to `to`: the gift and site lists keep only the items
    /// that differ between the two (an unchanged item is in neither, a changed one in both,
    /// a removed one only in `before`, an added one only in `after`); every other field is
    /// the catalogues' own.
    static RewardCatalogEdit between(const RewardCatalog &from, const RewardCatalog &to);

    /// The edit merged into `current`. Throws PairingFailure with the validation sentence
    /// when `after` or the merged catalogue is invalid, and in strict mode (`forgiving`
    /// false) with conflictMessage() at the first conflict; in forgiving mode the edit wins
    /// every conflict. Pure: the caller keeps `current` whatever happens.
    RewardCatalog apply(const RewardCatalog &current, bool forgiving) const;

    /// The catalogue the change was made on.
    RewardCatalog before;
    /// The catalogue as changed.
    RewardCatalog after;

    static RewardCatalogEdit fromJson(const QJsonValue &value);
    QJsonValue toJson() const;

    bool operator==(const RewardCatalogEdit &) const = default;
};

} // namespace kivora
