/*
 * Chooses the sync line by precedence: a missing family outranks everything, then a running
 * refresh, and only an idle, online pairing with an earlier sync counts as synced.
 */
#include "Kivora/Learning/FamilySyncStatus.h"

namespace kivora {

FamilySyncStatus FamilySyncStatus::of(bool hasFamily, bool refreshing, bool offline, bool hasLastSync)
{
    if (!hasFamily)
        return {QStringLiteral("本机学习"), true, false};
    const bool synced = !refreshing && !offline && hasLastSync;
    if (refreshing)
        return {QStringLiteral("正在同步…"), false, synced};
    return {synced ? QStringLiteral("家庭已同步") : QStringLiteral("离线学习中"), false, synced};
}

} // namespace kivora
