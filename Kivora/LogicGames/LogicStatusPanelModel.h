#pragma once

#include "Kivora/LogicGames/LogicRoundValue.h"

#include <QObject>
#include <QVariantList>
#include <QtQmlIntegration/qqmlintegration.h>

namespace kivora {

/// What the status panel of the logic page shows for the round it is given: the clue rows
/// of animal seats with their verdicts after a check, the mirror-light star count, the
/// fruit code's title, rule and attempts left, and which of the panel's own buttons may be
/// pressed. It keeps no state. GUI thread.
class LogicStatusPanelModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(kivora::LogicRoundValue round READ round WRITE setRound NOTIFY roundChanged)
    /// Seats: one map per clue, in the level's order: number ("1."), sentence, checked, holds.
    Q_PROPERTY(QVariantList clueRows READ clueRows NOTIFY roundChanged)
    /// "检查座位" may be pressed: every seat filled and not checked since the last change.
    Q_PROPERTY(bool canCheckSeats READ canCheckSeats NOTIFY roundChanged)
    /// Mirrors: the level has two or more stars.
    Q_PROPERTY(bool showsSplitterHint READ showsSplitterHint NOTIFY roundChanged)
    Q_PROPERTY(bool lightOn READ lightOn NOTIFY roundChanged)
    /// "已点亮 1 / 2 颗星" while the light is on; empty while it is off.
    Q_PROPERTY(QString litStarsText READ litStarsText NOTIFY roundChanged)
    /// Fruit code: "宝箱打开了！", "本局结束" or "破解宝箱密码".
    Q_PROPERTY(QString codeTitle READ codeTitle NOTIFY roundChanged)
    Q_PROPERTY(QString codeRule READ codeRule NOTIFY roundChanged)
    /// "还可尝试 N 次" while the code is neither solved nor out of attempts; else empty.
    Q_PROPERTY(QString attemptsLeftText READ attemptsLeftText NOTIFY roundChanged)

public:
    explicit LogicStatusPanelModel(QObject *parent = nullptr);

    LogicRoundValue round() const { return m_round; }
    void setRound(const LogicRoundValue &round);
    QVariantList clueRows() const;
    bool canCheckSeats() const;
    bool showsSplitterHint() const;
    bool lightOn() const;
    QString litStarsText() const;
    QString codeTitle() const;
    QString codeRule() const;
    QString attemptsLeftText() const;

signals:
    void roundChanged();

private:
    LogicRoundValue m_round;
};

} // namespace kivora
