#include "KivoraCore/FamilyCloud/CloudRetryWindow.h"

#include "KivoraPlatform/Clock/Clock.h"
#include "KivoraPlatform/Cloud/CloudError.h"

#include <cmath>

namespace kivora {

bool CloudRetryWindow::isWaiting() const
{
    return m_deadline && Clock::current().continuousTime() < *m_deadline;
}

void CloudRetryWindow::note(const std::exception &error)
{
    const auto *cloud = dynamic_cast<const CloudError *>(&error);
    if (!cloud)
        return;
    std::optional<double> longest;
    const auto consider = [&longest](std::optional<double> delay) {
        if (delay && std::isfinite(*delay) && *delay > 0 && (!longest || *delay > *longest))
            longest = delay;
    };
    consider(cloud->retryAfterSeconds());
    for (const CloudError::ItemError &item : cloud->partialErrorsByItem())
        consider(item.second.retryAfterSeconds());
    if (!longest)
        return;
    const double candidate = Clock::current().continuousTime() + *longest;
    if (!m_deadline || candidate > *m_deadline)
        m_deadline = candidate;
}

void CloudRetryWindow::note(const std::exception_ptr &error)
{
    try {
        if (error)
            std::rethrow_exception(error);
    } catch (const std::exception &failure) {
        note(failure);
    } catch (...) {
    }
}

} // namespace kivora
