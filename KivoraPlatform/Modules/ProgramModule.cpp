#include "KivoraPlatform/Modules/ProgramModule.h"

#include <dlfcn.h>

namespace kivora::ProgramModule {

Entry open(const QByteArray &file, const char *entryName)
{
    // Called from the program itself, dlopen searches the program's run path for a bare name.
    // Local binding keeps the module's libraries from resolving anything else of the process.
    void *handle = dlopen(file.constData(), RTLD_NOW | RTLD_LOCAL);
    if (!handle)
        return {nullptr, QString::fromLocal8Bit(dlerror())};
    if (void *function = dlsym(handle, entryName))
        return {function, {}};
    return {nullptr, QStringLiteral("%1 has no entry point %2").arg(QString::fromLocal8Bit(file), QLatin1String(entryName))};
}

} // namespace kivora::ProgramModule
