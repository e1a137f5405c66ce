#pragma once

#include <QString>
#include <QTimeZone>
#include <QUuid>

#include <functional>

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
/// The family's zone the workspace counts each child's questions in (AIWorkspace::setFamilyZone);
/// set by the program before the workspace is first opened.
void useFamilyZone(std::function<QTimeZone(const QUuid &child)> familyZone);

} // namespace SharedAIWorkspace

} // namespace kivora
