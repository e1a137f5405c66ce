#include "MediaModuleLoader.h"

#include <QLoggingCategory>

#include <dlfcn.h>

Q_LOGGING_CATEGORY(lcMediaModule, "com.veltrin.kivora.MediaModule")

namespace kivora::MediaModuleLoader {

Result open(const QByteArray &file)
{
    // Called from the program itself, dlopen searches the program's run path for a bare name.
    // Local binding keeps the module's libraries from resolving anything else of the process.
    void *handle = dlopen(file.constData(), RTLD_NOW | RTLD_LOCAL);
    if (!handle)
        return {nullptr, QString::fromLocal8Bit(dlerror())};
    // A file once loaded stays, even when it is refused: the libraries it brought may have left
    // handlers behind (thread exit, atexit) that would run into unloaded code.
    const auto entry = reinterpret_cast<MediaModuleEntry>(dlsym(handle, mediaModuleEntryName));
    if (!entry)
        return {nullptr, QStringLiteral("%1 has no entry point %2")
                             .arg(QString::fromLocal8Bit(file), QLatin1String(mediaModuleEntryName))};
    if (const MediaModule *module = entry(MediaModule::interfaceVersion))
        return {module, {}};
    return {nullptr, QStringLiteral("%1 was built for another version of the program").arg(QString::fromLocal8Bit(file))};
}

const MediaModule *shared()
{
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

} // namespace kivora::MediaModuleLoader
