#include "KivoraCore/Activity/ActivityPageRead.h"

#include <QPromise>
#include <QtConcurrent/QtConcurrentRun>

#include <exception>

namespace kivora {

QFuture<QList<ActivityRecord>> readPageInBackground(const ActivityLog &log, const ActivityPageRequest &request,
                                                    std::stop_token stop)
{
    return QtConcurrent::run([log, request, stop](QPromise<QList<ActivityRecord>> &promise) {
        try {
            promise.addResult(log.readPage(request.before, request.filter, request.limit, request.subject,
                                           request.interval, stop));
        } catch (...) {
            // Kept as it is, so that the awaiting side catches the reader's own error type.
            promise.setException(std::current_exception());
        }
    });
}

} // namespace kivora
