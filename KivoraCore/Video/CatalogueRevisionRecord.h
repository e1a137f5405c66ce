#pragma once

#include <QString>
#include <QtGlobal>

#include <functional>
#include <optional>

namespace kivora {

/// Where the video library keeps the latest revision of its catalogue out of the library
/// folder's reach: a record beside the library key. Each change of the catalogue's videos or
/// tags raises the revision sealed inside the catalogue and then this record, so a
/// catalogue put back from an older copy (with the vault files of videos removed since) is
/// older than the record and is refused.
struct CatalogueRevisionRecord {
    /// The recorded revision, none before the first; throws when the keyring cannot tell.
    std::function<std::optional<qint64>()> read;
    /// Records `revision`; throws when the keyring cannot store it.
    std::function<void(qint64)> write;

    /// The record of the library in `folder` in this computer's keyring (DeviceSecret).
    static CatalogueRevisionRecord inKeyring(const QString &folder);
};

} // namespace kivora
