/*
 * Opens the AI workspace once and gives callers of shared() the same result. The opening hands
 * over the zone function that useFamilyZone() stored.
 */
#include "KivoraAI/Workspace/SharedAIWorkspace.h"

#include "KivoraAI/Workspace/AIWorkspace.h"

#include <QCoreApplication>

#include <exception>

namespace kivora::SharedAIWorkspace {

namespace {

AIWorkspace::FamilyZone &programFamilyZone()
{
    static AIWorkspace::FamilyZone familyZone;
    return familyZone;
}

Opened openSharedWorkspace()
{
    try {
        // Owned by the application object, so it goes before the event loop's objects.
        AIWorkspace *workspace = AIWorkspace::open().release();
        workspace->setParent(QCoreApplication::instance());
        // An empty std::function is skipped, so setFamilyZone() is called only when a callable was
        // stored before this opening.
        if (programFamilyZone())
            workspace->setFamilyZone(programFamilyZone());
        return {workspace, QString()};
    } catch (const std::exception &failure) {
        // Returned as a value, the failure lets the static in shared() finish initialising, which
        // is what keeps it.
        return {nullptr, QString::fromUtf8(failure.what())};
    }
}

} // namespace

void useFamilyZone(std::function<QTimeZone(const QUuid &child)> familyZone)
{
    programFamilyZone() = std::move(familyZone);
}

const Opened &shared()
{
    static const Opened opened = openSharedWorkspace();
    return opened;
}

} // namespace kivora::SharedAIWorkspace
