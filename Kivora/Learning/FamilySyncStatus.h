#pragma once

#include <QString>

namespace kivora {

/// The family sync line at the foot of the learning window's side column.
struct FamilySyncStatus {
    /// "本机学习", "正在同步…", "家庭已同步" or "离线学习中".
    QString text;
    /// The profile lives only on this computer: the line shows a computer symbol, no dot.
    bool localOnly = false;
    /// The last sync pass succeeded and none runs or failed since: the dot is mint, else warm.
    bool synced = false;

    /// The line for a profile (linked to a family or not) and the pairing's state.
    static FamilySyncStatus of(bool hasFamily, bool refreshing, bool offline, bool hasLastSync);

    bool operator==(const FamilySyncStatus &) const = default;
};

} // namespace kivora
