#pragma once

#include "KivoraCore/Activity/ActivityFilter.h"
#include "KivoraCore/Activity/ActivityLog.h"
#include "KivoraCore/Activity/ActivityRecord.h"
#include "KivoraCore/Activity/ActivitySubject.h"
#include "KivoraCore/Wallet/DateInterval.h"

#include <QFuture>
#include <QList>

#include <limits>
#include <optional>
#include <stop_token>

namespace kivora {

/// The arguments of one ActivityLog::readPage.
struct ActivityPageRequest {
    std::optional<qint64> before{};
    ActivityFilter filter;
    qint64 limit = std::numeric_limits<qint64>::max();
    ActivitySubject subject;
    std::optional<DateInterval> interval{};
};

/// Runs `request` on `log` on the global thread pool, away from the GUI thread. The future
/// gives the records, or rethrows what the read threw unchanged (JournalReadCancelled once
/// `stop` was requested, FileError).
QFuture<QList<ActivityRecord>> readPageInBackground(const ActivityLog &log, const ActivityPageRequest &request,
                                                    std::stop_token stop = {});

} // namespace kivora
