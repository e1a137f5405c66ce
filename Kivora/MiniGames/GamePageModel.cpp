/*
 * Decides when a game page loads its game and reads its offer, and holds the failure text and
 * offer the page shows. Loading needs both an active page and a store, whichever comes last, so
 * setActive and setTrainer each test for the other half. The setters for problem and offer signal
 * only real changes.
 */
#include "Kivora/MiniGames/GamePageModel.h"

#include "Kivora/MiniGames/GameTicketText.h"
#include "KivoraCore/Trainer/Trainer.h"
#include "KivoraCore/Training/DamagedSaves.h"

namespace kivora {

GamePageModel::GamePageModel(QObject *parent, FamilyLink &familyLink) : QObject(parent)
{
    m_quoteTimer.setInterval(quoteRefreshMilliseconds);
    connect(&m_quoteTimer, &QTimer::timeout, this, [this] {
        if (m_active)
            periodicRefresh();
    });
    // Unlike the timer's tick, this also runs for an inactive page.
    connect(&familyLink, &FamilyLink::passFinished, this, [this] { refreshQuote(); });
}

void GamePageModel::setTrainer(Trainer *trainer)
{
    if (!m_storeLink.setTrainer(trainer))
        return;
    emit trainerChanged();
    if (m_active && store())
        activated();
}

void GamePageModel::setActive(bool active)
{
    if (active == m_active)
        return;
    m_active = active;
    emit activeChanged();
    if (active) {
        m_quoteTimer.start();
        // Without a store the load waits; the store link's callback runs it later.
        if (store())
            activated();
    } else {
        m_quoteTimer.stop();
        deactivated();
    }
}

bool GamePageModel::hasQuote() const
{
    return m_quote && isWorthOffering(*m_quote);
}

QVariantMap GamePageModel::quoteValue() const
{
    return m_quote ? prizeMap(*m_quote) : QVariantMap();
}

void GamePageModel::setProblem(const std::optional<QString> &problem)
{
    if (problem == m_problem)
        return;
    m_problem = problem;
    emit problemChanged();
}

void GamePageModel::setQuote(const std::optional<GameRewardResult> &quote)
{
    if (quote == m_quote)
        return;
    m_quote = quote;
    emit quoteChanged();
}

void GamePageModel::showFailure(const std::exception_ptr &failure)
{
    const QString text = failureText(failure);
    // The reload may fail with the same sentence and come back here; the flag stops that second
    // call from loading again. The problem is set after the reload, so this sentence outlasts any
    // text the reload sets.
    if (text == DamagedSaves::setAsideSentence && !m_reloadingSetAside) {
        m_reloadingSetAside = true;
        activated();
        m_reloadingSetAside = false;
    }
    setProblem(text);
}

QString GamePageModel::failureText(const std::exception_ptr &failure)
{
    // An exception_ptr can be inspected only by throwing it again; it must not be null.
    try {
        std::rethrow_exception(failure);
    } catch (const std::exception &error) {
        return QString::fromUtf8(error.what());
    } catch (...) {
        return QStringLiteral("操作失败，请稍后再试。");
    }
}

QString GamePageModel::noStoreText()
{
    return QStringLiteral("学习记录还没有打开，请稍后再试。");
}

} // namespace kivora
