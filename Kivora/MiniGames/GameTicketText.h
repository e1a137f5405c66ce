#pragma once

#include <QObject>
#include <QString>
#include <QVariantMap>
#include <QtQmlIntegration/qqmlintegration.h>

namespace kivora {

struct GameRewardResult;

/// The text of a game's wish-ticket label: the offer before a win, the tickets paid after
/// it, and the one part of it that the label emphasises (the amount with " 张心愿券").
class GameTicketText : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    using QObject::QObject;

    /// The label's plain text: the result line when `settled`, else the offer line.
    static QString text(const GameRewardResult &prize, bool settled, const QString &accomplishment);
    /// `text` split around the first occurrence of the amount followed by " 张心愿券":
    /// "before", "emphasis" and "after" (emphasis empty when the text lacks it).
    static QVariantMap parts(const GameRewardResult &prize, bool settled, const QString &accomplishment);

    /// For QML: `prize` is a map with "amount" and "reason".
    Q_INVOKABLE QVariantMap labelParts(const QVariantMap &prize, bool settled, const QString &accomplishment) const;
};

/// Whether an offer is worth a prize line: tickets, or a reason why there are none. A level
/// that pays nothing for no stated reason shows no line ("可得 0 张心愿券" alone reads as a
/// promise of nothing).
bool isWorthOffering(const GameRewardResult &offer);

/// A prize as the pages hand it to QML: "amount" and "reason".
QVariantMap prizeMap(const GameRewardResult &prize);

} // namespace kivora
