#pragma once

#include "Kivora/MediaModule/MediaModule.h"

#include <QString>

#include <stdexcept>
#include <utility>

namespace kivora::MediaModuleLoader {

/// The module's file name. Without a folder it is looked up on the run path of the program
/// that asks (the module's folder in the build tree; <libdir>/kivora beside the installed
/// program), never in the current folder.
inline constexpr char fileName[] = "libkivora-media.so";

/// An opened module, or why it could not be opened.
struct Result {
    const MediaModule *module = nullptr;
    QString problem;
};

/// Opens the module `file` (a path, or a name looked up as for fileName) and asks it for this
/// program's interface. A file once loaded stays loaded, even when refused. Blocks while
/// the libraries load (a good part of a second on a busy computer).
Result open(const QByteArray &file);

/// The program's media module, opened on the first call from any thread; null when it is
/// missing or broken, which is logged once. Callers then take their own failure path.
const MediaModule *shared();

/// What `work`, a call into the module, gives; the module's failure thrown as `Error` with the
/// module's text.
template <typename Error, typename Work>
decltype(auto) call(Work &&work)
{
    try {
        return std::forward<Work>(work)();
    } catch (const std::runtime_error &failure) {
        throw Error(QString::fromUtf8(failure.what()));
    }
}

} // namespace kivora::MediaModuleLoader
