/*
 * Keeps a connection's balance in step with an identity string. Index changes, refreshes and
 * workspace settings changes all pass through followIdentity, which acts only when the string
 * differs. It then cancels the running query, clears both results and starts a coroutine, which
 * publishes either a balance or a failure unless its own token was cancelled meanwhile.
 */
#include "Kivora/Assistant/BalanceLabel.h"

#include "Kivora/Assistant/AssistantMessages.h"
#include "Kivora/Assistant/AssistantWorkspace.h"
#include "KivoraAI/Workspace/AIWorkspace.h"

#include <exception>

namespace kivora {

BalanceLabel::BalanceLabel(QObject *parent)
    : BalanceLabel(AssistantWorkspace::opened().workspace, parent)
{
}

BalanceLabel::BalanceLabel(AIWorkspace *workspace, QObject *parent)
    : QObject(parent), m_workspace(workspace)
{
    if (m_workspace)
        connect(m_workspace, &AIWorkspace::settingsChanged, this, &BalanceLabel::followIdentity);
}

BalanceLabel::~BalanceLabel()
{
    if (m_query)
        m_query->cancel();
}

void BalanceLabel::setConnectionIndex(int index)
{
    if (index == m_index)
        return;
    m_index = index;
    emit connectionIndexChanged();
    followIdentity();
}

void BalanceLabel::refresh()
{
    // The count is the last part of the identity, so raising it forces a new query even when
    // connection and key are unchanged.
    ++m_refresh;
    followIdentity();
}

QString BalanceLabel::identity() const
{
    if (!m_workspace || m_index < 0 || m_index >= m_workspace->settings().profiles.size())
        return QString();
    const AIConnection &connection = m_workspace->settings().profiles.at(m_index);
    return uuidText(connection.id) + u'-' + (connection.credential ? uuidText(*connection.credential) : QString())
           + u'-' + QString::number(m_refresh);
}

void BalanceLabel::followIdentity()
{
    const QString next = identity();
    if (next == m_identity)
        return;
    m_identity = next;
    reloadBalance();
}

void BalanceLabel::reloadBalance()
{
    if (m_query)
        m_query->cancel();
    m_query.reset();
    m_balance.reset();
    m_failure.reset();
    emit resultChanged();
    if (m_identity.isEmpty())
        return;
    const CancellationToken token;
    m_query = token;
    startDetachedJob(runQuery(token));
}

QCoro::Task<> BalanceLabel::runQuery(CancellationToken token)
{
    // Indexing is valid here because reloadBalance starts a query only for a non-empty identity,
    // which needs a workspace and an index in range.
    const AIConnection connection = m_workspace->settings().profiles.at(m_index);
    if (!connection.credential)
        co_return;
    std::exception_ptr failure;
    QString balance;
    try {
        const QString key = m_workspace->apiKey(connection);
        balance = co_await m_workspace->service().balance(connection, key, token);
    } catch (...) {
        failure = std::current_exception();
    }
    // Must come before any member is touched: the destructor cancels the token too, so after the
    // await this object may be gone.
    if (token.isCancelled())
        co_return;
    if (failure)
        m_failure = AssistantMessages::failureText(failure);
    else
        m_balance = balance;
    emit resultChanged();
}

} // namespace kivora
