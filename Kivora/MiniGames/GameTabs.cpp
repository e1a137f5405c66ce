/*
 * Keeps which game tabs are open and selected, and swaps in a fresh letter-rain session when that
 * tab closes; signals go out only after the members hold the new state.
 */
#include "Kivora/MiniGames/GameTabs.h"

namespace kivora {

static const QString letterRainTabID = QStringLiteral("letterRain");

GameTabs::GameTabs(QObject *parent) : QObject(parent), m_letterRain(new LetterRainSession(this)) {}

void GameTabs::setSelected(const QString &kind)
{
    if (kind == m_selected)
        return;
    m_selected = kind;
    emit selectedChanged();
}

void GameTabs::open(const QString &kind)
{
    if (kind.isEmpty())
        return;
    if (!m_opened.contains(kind)) {
        m_opened.append(kind);
        emit openedChanged();
    }
    setSelected(kind);
}

void GameTabs::close(const QString &kind)
{
    if (kind == letterRainTabID) {
        // The old session may still be read by a page that is going away.
        m_letterRain->deleteLater();
        // Replaced before the signal, so a page that reads the property on letterRainChanged gets
        // the new session.
        m_letterRain = new LetterRainSession(this);
        emit letterRainChanged();
    }
    if (m_opened.removeAll(kind) > 0)
        emit openedChanged();
    if (m_selected == kind)
        setSelected(QString());
}

} // namespace kivora
