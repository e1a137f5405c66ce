#pragma once

#include "KivoraCore/Wallet/RewardCatalog.h"

#include <QJsonValue>

namespace kivora {

/// One catalogue change, as the catalogue before and after it.
struct RewardCatalogEdit {
    /// The catalogue the change was made on.
    RewardCatalog before;
    /// The catalogue as changed.
    RewardCatalog after;

    static RewardCatalogEdit fromJson(const QJsonValue &value);
    QJsonValue toJson() const;

    bool operator==(const RewardCatalogEdit &) const = default;
};

} // namespace kivora
