#include "KivoraCore/ParentAccess/PINChallenge.h"

namespace kivora {

PINChallenge &PINChallenge::shared()
{
    static PINChallenge instance;
    return instance;
}

void PINChallenge::present(const QString &title, const QString &prompt, std::function<void(bool)> complete)
{
    if (m_request) {
        if (complete)
            complete(false);
        return;
    }
    m_request = Request{QUuid::createUuid(), title, prompt, std::move(complete)};
    emit requestChanged();
}

void PINChallenge::finish(bool success)
{
    if (!m_request)
        return;
    // Reset the state first: the completion may raise the next request.
    const Request ended = std::move(*m_request);
    m_request.reset();
    emit requestChanged();
    if (ended.complete)
        ended.complete(success);
}

} // namespace kivora
