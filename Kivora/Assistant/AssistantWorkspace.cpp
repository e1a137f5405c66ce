/*
 * Chooses the AI workspace the assistant's pages get: a static slot that tests fill wins over the
 * shared workspace for as long as it holds a value. The zone lookup bypasses that slot and goes
 * through the child session's catalogue instead.
 */
#include "Kivora/Assistant/AssistantWorkspace.h"

#include "KivoraCore/Foundation/KivoraError.h"
#include "KivoraCore/Profiles/ChildProfiles.h"
#include "KivoraCore/Session/ChildSession.h"
#include "KivoraCore/Training/TrainingStore.h"

#include <optional>

namespace kivora::AssistantWorkspace {

namespace {

std::optional<SharedAIWorkspace::Opened> &testingWorkspace()
{
    static std::optional<SharedAIWorkspace::Opened> workspace;
    return workspace;
}

} // namespace

const SharedAIWorkspace::Opened &opened()
{
    // The caller gets a reference into the slot, so one taken while a test workspace is set ends
    // with clearForTesting().
    const std::optional<SharedAIWorkspace::Opened> &testing = testingWorkspace();
    return testing ? *testing : SharedAIWorkspace::shared();
}

QTimeZone childFamilyZone(const QUuid &child)
{
    ChildProfiles *catalog = ChildSession::shared().catalog();
    if (!catalog)
        throw PairingFailure(QStringLiteral("无法确定家庭日期。"));
    return catalog->store(child)->appliedRules().familyCalendar();
}

void setForTesting(const SharedAIWorkspace::Opened &opened)
{
    testingWorkspace() = opened;
}

void clearForTesting()
{
    testingWorkspace().reset();
}

} // namespace kivora::AssistantWorkspace
