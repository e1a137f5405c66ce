#include "KivoraPlatform/Modules/ProgramModule.h"

#include <QFile>

#include <dlfcn.h>
#include <link.h>

#include <memory>

namespace kivora::ProgramModule {

namespace {

/// The file `name` in the first folder of the program's own library search path (its run
/// path with $ORIGIN expanded, LD_LIBRARY_PATH, the system folders) that holds it; empty when
/// none does. dlopen looks a bare name up on the run path of the object that calls it, which
/// is not the program when a tool such as AddressSanitizer stands between them.
QByteArray moduleOnProgramSearchPath(const QByteArray &name)
{
    void *program = dlopen(nullptr, RTLD_NOW);
    if (!program)
        return {};
    Dl_serinfo size;
    QByteArray found;
    if (dlinfo(program, RTLD_DI_SERINFOSIZE, &size) == 0 && size.dls_size >= sizeof(Dl_serinfo)) {
        const std::unique_ptr<char[]> buffer(new char[size.dls_size]);
        auto *paths = reinterpret_cast<Dl_serinfo *>(buffer.get());
        *paths = size;
        if (dlinfo(program, RTLD_DI_SERINFO, paths) == 0) {
            for (unsigned int i = 0; i < paths->dls_cnt && found.isEmpty(); ++i) {
                const QByteArray candidate = QByteArray(paths->dls_serpath[i].dls_name) + '/' + name;
                if (QFile::exists(QFile::decodeName(candidate)))
                    found = candidate;
            }
        }
    }
    dlclose(program);
    return found;
}

} // namespace

Entry open(const QByteArray &file, const char *entryName)
{
    // A bare name is found on the program's own search path and opened by its path (never in
    // the current folder); one the search path lacks is left to dlopen (the system's cache).
    QByteArray path = file;
    if (!file.contains('/')) {
        if (const QByteArray found = moduleOnProgramSearchPath(file); !found.isEmpty())
            path = found;
    }
    // Local binding keeps the module's libraries from resolving anything else of the process.
    void *handle = dlopen(path.constData(), RTLD_NOW | RTLD_LOCAL);
    if (!handle)
        return {nullptr, QString::fromLocal8Bit(dlerror())};
    if (void *function = dlsym(handle, entryName))
        return {function, {}};
    return {nullptr, QStringLiteral("%1 has no entry point %2").arg(QString::fromLocal8Bit(file), QLatin1String(entryName))};
}

} // namespace kivora::ProgramModule
