#pragma once

#include "Kivora/LogicGames/LogicMoveValue.h"
#include "Kivora/LogicGames/LogicRoundValue.h"

#include <QObject>
#include <QVariantList>
#include <QtQmlIntegration/qqmlintegration.h>

namespace kivora {

/// The fruit-code board's view state (the slot clicked last) and what it derives from the
/// code it is given: the slot palette and clear act on, the caption, the slots (the
/// revealed code once the game is over) and the attempts newest first. Palette, clear and
/// try become `fruit` and `guess` moves sent through `move`. GUI thread.
class FruitCodeBoardModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(kivora::LogicRoundValue round READ round WRITE setRound NOTIFY roundChanged)
    /// The slot clicked last; -1 for none.
    Q_PROPERTY(int selected READ selected NOTIFY selectionChanged)
    Q_PROPERTY(int targetSlot READ targetSlot NOTIFY selectionChanged)
    Q_PROPERTY(int slotCount READ slotCount NOTIFY roundChanged)
    Q_PROPERTY(int paletteCount READ paletteCount NOTIFY roundChanged)
    Q_PROPERTY(bool over READ over NOTIFY roundChanged)
    Q_PROPERTY(bool won READ won NOTIFY roundChanged)
    /// "第 N 次尝试", or "本局密码" once the game is over.
    Q_PROPERTY(QString caption READ caption NOTIFY roundChanged)
    Q_PROPERTY(bool canGuess READ canGuess NOTIFY roundChanged)
    Q_PROPERTY(bool canClear READ canClear NOTIFY selectionChanged)
    /// Newest first: number, fruits, fruitNames ("苹果、梨、桃子") and feedback ("位置对 2   仅水果对 1").
    Q_PROPERTY(QVariantList attempts READ attempts NOTIFY roundChanged)

public:
    explicit FruitCodeBoardModel(QObject *parent = nullptr);

    LogicRoundValue round() const { return m_round; }
    void setRound(const LogicRoundValue &round);
    int selected() const { return m_selected.value_or(-1); }
    int targetSlot() const;
    int slotCount() const;
    int paletteCount() const;
    bool over() const;
    bool won() const;
    QString caption() const;
    bool canGuess() const;
    bool canClear() const;
    QVariantList attempts() const;

    /// The fruit shown in slot i: the draft's while playing, the revealed code's once over;
    /// -1 for an empty slot.
    Q_INVOKABLE int slotFruit(int slot) const;
    /// "密码第 1 位，苹果" or "密码第 2 位，待填".
    Q_INVOKABLE QString slotAccessibleName(int slot) const;
    Q_INVOKABLE static QString fruitName(int fruit);

    Q_INVOKABLE void tapSlot(int slot);
    Q_INVOKABLE void pickFruit(int fruit);
    Q_INVOKABLE void clearSlot();
    Q_INVOKABLE void guess();

signals:
    void roundChanged();
    void selectionChanged();
    void move(const kivora::LogicMoveValue &move);

private:
    const FruitCode *code() const { return m_round.puzzle<FruitCode>(); }
    void setSelected(std::optional<int> slot);

    LogicRoundValue m_round;
    std::optional<int> m_selected;
};

} // namespace kivora
