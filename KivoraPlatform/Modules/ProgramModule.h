#pragma once

#include <QByteArray>
#include <QString>

#include <stdexcept>
#include <utility>

namespace kivora::ProgramModule {

/// A module's entry point, or why it could not be found.
struct Entry {
    void *function = nullptr;
    QString problem;
};

/// Opens the program's module `file` and finds its function `entryName`. A name without a
/// folder is looked up on the run path of the program that asks (the module folder in the
/// build tree; <libdir>/kivora beside the installed program), never in the current folder.
/// A file once loaded stays loaded, even when it is refused: the libraries it brought may
/// have left handlers behind (thread exit, atexit) that would run into unloaded code. Blocks
/// while the libraries load.
Entry open(const QByteArray &file, const char *entryName);

/// A module's services, or why there are none.
template <typename Services>
struct Opened {
    const Services *module = nullptr;
    QString problem;
};

/// Opens `file` as `open` does and asks its entry point `entryName`, a function
/// `const Services *(int interfaceVersion)`, for the services of `Services::interfaceVersion`;
/// a module built for another version gives none.
template <typename Services>
Opened<Services> openServices(const QByteArray &file, const char *entryName)
{
    const Entry entry = open(file, entryName);
    if (!entry.function)
        return {nullptr, entry.problem};
    using EntryFunction = const Services *(*)(int interfaceVersion);
    if (const Services *services = reinterpret_cast<EntryFunction>(entry.function)(Services::interfaceVersion))
        return {services, {}};
    return {nullptr, QStringLiteral("%1 was built for another version of the program").arg(QString::fromLocal8Bit(file))};
}

/// What `work`, a call into a module, gives; the module's failure (a std::runtime_error with
/// UTF-8 text) thrown as `Error` with that text.
template <typename Error, typename Work>
decltype(auto) call(Work &&work)
{
    try {
        return std::forward<Work>(work)();
    } catch (const std::runtime_error &failure) {
        throw Error(QString::fromUtf8(failure.what()));
    }
}

} // namespace kivora::ProgramModule
