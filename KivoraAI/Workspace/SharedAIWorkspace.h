#pragma once

#include <QString>

namespace kivora {

class AIWorkspace;

/// The workspace of this run, opened on the first call and kept to the end of the run;
/// a failed opening is kept too and not tried again until the program restarts.
namespace SharedAIWorkspace {

struct Opened {
    /// Null when opening failed.
    AIWorkspace *workspace = nullptr;
    /// The failure's sentence when opening failed.
    QString problem;
};

/// On the GUI thread only.
const Opened &shared();

} // namespace SharedAIWorkspace

} // namespace kivora
