/*
 * Finds the media library's entry function, offers it this program's interface version, and keeps
 * one outcome for the whole process.
 */
#include "MediaModuleLoader.h"

#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcMediaModule, "com.veltrin.kivora.MediaModule")

namespace kivora::MediaModuleLoader {

Result open(const QByteArray &file)
{
    const ProgramModule::Entry entry = ProgramModule::open(file, mediaModuleEntryName);
    if (!entry.function)
        return {nullptr, entry.problem};
    // The entry itself judges the version and answers null to refuse, so its signature has to stay
    // the same across versions.
    if (const MediaModule *module = reinterpret_cast<MediaModuleEntry>(entry.function)(MediaModule::interfaceVersion))
        return {module, {}};
    return {nullptr, QStringLiteral("%1 was built for another version of the program").arg(QString::fromLocal8Bit(file))};
}

const MediaModule *shared()
{
    // Initialised once even when threads race, the others waiting. A null is kept too, so a failed
    // load is not tried again.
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
