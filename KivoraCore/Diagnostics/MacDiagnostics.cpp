#include "KivoraCore/Diagnostics/MacDiagnostics.h"

namespace kivora {

MacDiagnostics &MacDiagnostics::shared()
{
    static MacDiagnostics diagnostics;
    return diagnostics;
}

QString MacDiagnostics::rawValue(Failure failure)
{
    switch (failure) {
    case Failure::openTrainingStore:
        return QStringLiteral("TrainingStoreOpenFailure");
    case Failure::saveTrainingResult:
        return QStringLiteral("TrainingResultSaveFailure");
    case Failure::writeActivityLog:
        return QStringLiteral("ActivityLogWriteFailure");
    }
    return {};
}

bool MacDiagnostics::report(Failure failure)
{
    if (!enabled() || m_reported.contains(failure))
        return false;
    m_reported.insert(failure);
    m_sender(rawValue(failure), 1);
    return true;
}

} // namespace kivora
