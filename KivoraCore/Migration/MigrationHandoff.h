#pragma once

#include "KivoraCore/Migration/MigrationRequest.h"

#include <QMap>
#include <QUuid>
#include <QVariantMap>

#include <optional>

namespace kivora {

/// How far the old computer has handed its data and its place in the family to one new
/// computer, and to which. Every request the old computer serves passes `checkTransition`
/// first. Besides the phase and the bound peer it keeps, per client, the highest request
/// `sequence` it accepted: a request that does not come after it is a replay (a recorded
/// `withdraw` played again would drop the reservation) and is refused.
struct MigrationHandoff {
    enum class Phase { sending, reserved, retired, archived };

    static inline const QString boundElsewhereText = QStringLiteral("此任务已绑定另一台电脑。");
    static inline const QString snapshotChangedText = QStringLiteral("快照已经更换。");
    static inline const QString handedOverText = QStringLiteral("旧电脑的家庭身份已经交接。");
    static inline const QString transferEndedText = QStringLiteral("数据传输已结束。");
    static inline const QString wrongPhaseText = QStringLiteral("接管阶段不符。");
    static inline const QString notCompleteText = QStringLiteral("接管尚未完成。");
    static inline const QString replayedText = QStringLiteral("迁移请求已经处理过，不能再次使用。");

    Phase phase = Phase::sending;
    std::optional<QUuid> peer;
    QMap<QUuid, qint64> sequences;

    /// The state `request` leads to when the old computer serves `snapshot`, or throws
    /// `PairingFailure` with the sentence for the new computer. Changes nothing itself.
    MigrationHandoff checkTransition(const MigrationRequest &request, const QUuid &snapshot) const;

    /// The property-list dictionary: "phase", "peer" (left out when absent), "sequences".
    QVariantMap toPlistValue() const;
    /// Throws `DecodingError`; "peer" and "sequences" may be missing.
    static MigrationHandoff fromPlistValue(const QVariantMap &dictionary);

    static QString phaseText(Phase phase);
    friend bool operator==(const MigrationHandoff &, const MigrationHandoff &) = default;

private:
    MigrationHandoff afterAction(const MigrationRequest &request) const;
};

} // namespace kivora
