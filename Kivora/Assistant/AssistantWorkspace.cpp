#include "Kivora/Assistant/AssistantWorkspace.h"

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
    const std::optional<SharedAIWorkspace::Opened> &testing = testingWorkspace();
    return testing ? *testing : SharedAIWorkspace::shared();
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
