#pragma once

#include "KivoraCore/Navigation/AppRoute.h"

#include <QObject>
#include <QString>
#include <QtQmlIntegration/qqmlintegration.h>

#include <functional>
#include <optional>

namespace kivora {

class Trainer;

/// Stands between every request to leave the learning window's current activity and its
/// effect. It first brings the activity up to date (pauses a timed round, which may finish
/// and save it; closes a reading session), stays put when that produced an error, asks the
/// child when a timed round with keystrokes would be abandoned, and otherwise leaves at once.
/// Holds nothing but the one request awaiting the child's answer. GUI thread only.
class LeaveGuard : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the learning window")
    Q_PROPERTY(bool pending READ isPending NOTIFY pendingChanged)
    Q_PROPERTY(QString confirmText READ confirmText NOTIFY pendingChanged)

public:
    /// Where a request leads.
    enum class Kind { page, childPicker, parentCenter };
    Q_ENUM(Kind)

    /// A request waiting for the child's answer.
    struct PendingLeave {
        Kind kind;
        std::function<void()> commit;
    };

    static inline const QString title = QStringLiteral("离开这轮练习？");
    static inline const QString message = QStringLiteral("离开后，本轮未完成的练习不会记录成绩。");
    static inline const QString stayText = QStringLiteral("留在练习");

    explicit LeaveGuard(Trainer &model, QObject *parent = nullptr);

    /// Decides a request made while the window shows `from`: nothing happens, the request is
    /// held for the child's answer, or `commit` runs.
    void guardLeave(const AppRoute &from, Kind kind, std::function<void()> commit);

    const std::optional<PendingLeave> &pendingLeave() const { return m_pending; }
    bool isPending() const { return m_pending.has_value(); }
    /// The confirm button's text for the held request; empty without one.
    QString confirmText() const;
    static QString confirmText(Kind kind);

    /// The child confirmed: the held request is carried out; the paused round is dropped.
    Q_INVOKABLE void confirm();
    /// The dialog closed any other way ("留在练习" included): the round stays paused.
    Q_INVOKABLE void dismiss();

signals:
    void pendingChanged();

private:
    /// Pauses a timed round and lets the model finish it; false when that left an error.
    bool bringRoundUpToDate();
    bool roundHasKeystrokes() const;
    void setPending(std::optional<PendingLeave> pending);

    Trainer &m_model;
    std::optional<PendingLeave> m_pending;
};

} // namespace kivora
