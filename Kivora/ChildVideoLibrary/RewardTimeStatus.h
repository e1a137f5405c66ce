#pragma once

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

class QJSEngine;
class QQmlEngine;

namespace kivora {

/// What the reward-time banner says, for the views ("RewardTime.line(seconds, reason)"):
/// viewing is open when nothing blocks it and seconds are left.
class RewardTimeStatus : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(RewardTime)
    QML_SINGLETON

public:
    static RewardTimeStatus *create(QQmlEngine *, QJSEngine *);

    /// No reason blocks viewing and `seconds` are more than 0.
    Q_INVOKABLE static bool isOpen(qint64 seconds, const QString &reason);
    /// The banner's second line: the reason when there is one; else "当前可看 " and the time
    /// left in hours, minutes and seconds (units of zero left out) while viewing is open;
    /// else "还没有可用观看时长".
    Q_INVOKABLE static QString line(qint64 seconds, const QString &reason);

private:
    RewardTimeStatus() = default;
};

} // namespace kivora
