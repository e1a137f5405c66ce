/*
 * Opens the media module once for the whole process and keeps the result, which openAhead() can
 * have ready early by calling shared() on a pool thread.
 */
#include "Kivora/MediaModule/MediaModuleLoader.h"

#include <QLoggingCategory>
#include <QThreadPool>

#include <atomic>

Q_LOGGING_CATEGORY(lcMediaModule, "com.veltrin.kivora.MediaModule")

namespace kivora::MediaModuleLoader {

Result open(const QByteArray &file)
{
    return ProgramModule::openServices<MediaModule>(file, mediaModuleEntryName);
}

const MediaModule *shared()
{
    // Threads that arrive during the first call wait for it to finish. A null result is kept as
    // well, so a failed open is not tried again.
    static const MediaModule *const module = [] {
        const Result opened = open(fileName);
        if (opened.module)
            qCInfo(lcMediaModule) << "media module opened";
        else
            qCWarning(lcMediaModule).noquote()
                << "the media module could not be opened; videos, covers, frame screening and voice clips are "
                   "unavailable:"
                << opened.problem;
        return opened.module;
    }();
    return module;
}

void openAhead()
{
    static std::atomic_bool started = false;
    if (started.exchange(true))
        return;
    QThreadPool::globalInstance()->start([] { shared(); });
}

} // namespace kivora::MediaModuleLoader
