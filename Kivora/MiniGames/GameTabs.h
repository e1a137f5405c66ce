#pragma once

#include "Kivora/MiniGames/LetterRainSession.h"

#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QtQmlIntegration/qqmlintegration.h>

namespace kivora {

/// The tab state of the mini-game area, kept by the learning window for as long as it
/// lives: the letter-rain session, the open games (by id word) in opening order, and the
/// selected one (empty: the shelf). GUI thread.
class GameTabs : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(kivora::LetterRainSession *letterRain READ letterRain NOTIFY letterRainChanged)
    Q_PROPERTY(QStringList opened READ opened NOTIFY openedChanged)
    Q_PROPERTY(QString selected READ selected WRITE setSelected NOTIFY selectedChanged)

public:
    explicit GameTabs(QObject *parent = nullptr);

    LetterRainSession *letterRain() const { return m_letterRain; }
    const QStringList &opened() const { return m_opened; }
    const QString &selected() const { return m_selected; }
    void setSelected(const QString &kind);

    /// Shows the shelf; the open tabs stay.
    Q_INVOKABLE void showShelf() { setSelected(QString()); }
    /// Opens a kind's tab (once) and selects it.
    Q_INVOKABLE void open(const QString &kind);
    /// Closes a kind's tab: letter rain starts a new session; a closed selected tab shows
    /// the shelf, another selected tab stays.
    Q_INVOKABLE void close(const QString &kind);

signals:
    void letterRainChanged();
    void openedChanged();
    void selectedChanged();

private:
    QPointer<LetterRainSession> m_letterRain;
    QStringList m_opened;
    QString m_selected;
};

} // namespace kivora
