/*
 * Defines the fetch that also decodes its answer on the worker: the store's read and the caller's
 * `read` go to the session as two callables.
 */
#pragma once

// CloudDatabase's reads whose answers are read on the container's worker.

#include "KivoraPlatform/Cloud/CloudDatabase.h"
#include "KivoraPlatform/Cloud/CloudSession.h"

#include <utility>

namespace kivora {

template <typename Read>
QCoro::Task<std::invoke_result_t<Read &, CloudRecordResults>>
CloudDatabase::fetchRecordsThenRead(QList<CloudRecordID> ids, std::optional<QStringList> desiredKeys, Read read)
{
    // The arguments are moved into the callable, which outlives this function's parameters; the
    // scope is copied, so `this` isn't captured.
    auto fetch = [scope = m_scope, ids = std::move(ids), desiredKeys = std::move(desiredKeys)](
                     CloudStore &store, const CloudCaller &caller) {
        return store.fetchRecords(caller, scope, ids, desiredKeys);
    };
    return CloudSession::performThenRead<CloudRecordResults>(m_session, CloudOperation::FetchRecords, std::move(fetch),
                                                             std::move(read));
}

} // namespace kivora
