#pragma once

#include <QString>

#include <functional>

namespace kivora {

/// Puts a complete, verified staged folder in place of the live data folder by two renames,
/// keeping the previous data as a backup, and undoes that, also after a swap that stopped
/// half-way. Moves never replace an existing destination and nothing is ever deleted here.
/// All three folders lie on one volume. File errors throw `FileError`.
struct MigrationReplacement {
    QString live;
    QString staged;
    QString backup;

    /// `hadLive`: whether `live` existed before the swap. `then` runs with the new data in place.
    void swap(bool hadLive, const std::function<void()> &then) const;
    /// Undoes a swap made with the same `hadLive`; safe to repeat. `then` runs last.
    void restore(bool hadLive, const std::function<void()> &then) const;
};

} // namespace kivora
