#pragma once

#include "KivoraAI/Workspace/SharedAIWorkspace.h"

#include <QCoroTask>
#include <QTimeZone>
#include <QUuid>

#include <utility>

namespace kivora {

/// The AI workspace the assistant's pages work through: the one of this run
/// (SharedAIWorkspace), or the one a test put in its place. GUI thread only.
namespace AssistantWorkspace {

const SharedAIWorkspace::Opened &opened();
/// The zone of the child's family day: the one the rules in force in the child's training
/// store name (as the wallet's daily caps count). Throws what opening the store or reading
/// its rules throws, and "无法确定家庭日期。" without a profile catalogue.
QTimeZone childFamilyZone(const QUuid &child);
/// Puts `opened` in place of the run's workspace until called again with an empty value.
void setForTesting(const SharedAIWorkspace::Opened &opened);
void clearForTesting();

} // namespace AssistantWorkspace

/// Starts `task` and lets it run on without awaiting it: the pages' jobs, which check at
/// each step whether they were cancelled and whether their page still exists.
template <class T>
void startDetachedJob(QCoro::Task<T> &&task)
{
    [[maybe_unused]] QCoro::Task<T> running = std::move(task);
}

} // namespace kivora
