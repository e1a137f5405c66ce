#pragma once

#include "Kivora/DocumentModule/DocumentModule.h"

namespace kivora::DocumentModuleLoader {

/// The module's file name, looked up on the program's run path (ProgramModule::open).
inline constexpr char fileName[] = "libkivora-documents.so";

/// The program's document module, opened on the first call from any thread; null when it is
/// missing or broken, which is logged once. Callers then take their own failure path.
const DocumentModule *shared();

} // namespace kivora::DocumentModuleLoader
