#pragma once

#include "KivoraCore/Migration/MigrationHandoff.h"

#include <QByteArray>
#include <QString>
#include <QUuid>

#include <optional>

namespace kivora {

/// The role and stage of one computer's move: `sending` on the old computer for the whole
/// job; the new computer goes receiving → reserving → installing → installed → completed.
enum class MigrationPhase { sending, receiving, reserving, installing, installed, completed };

/// The position of a transfer in the snapshot.
struct MigrationProgress {
    qint64 bytes = 0;
    std::optional<qint64> completedFiles;
    std::optional<qint64> fileIndex;
    std::optional<qint64> fileOffset;

    QVariantMap toPlistValue() const;
    static MigrationProgress fromPlistValue(const QVariantMap &dictionary);
    friend bool operator==(const MigrationProgress &, const MigrationProgress &) = default;
};

/// The persisted job of one computer, kept in "session.plist" of the work folder.
struct MigrationJob {
    MigrationPhase phase = MigrationPhase::sending;
    QUuid id;
    std::optional<QUuid> snapshot;
    MigrationHandoff handoff;
    QString host;
    quint16 port = 0;
    bool hadData = false;
    bool familyHint = false;
    bool accepted = false;
    std::optional<MigrationProgress> pausedProgress;
    /// New computer: a request number at or above every one it has used (kept ahead of the
    /// requests), so that a relaunch, whatever its clock says, numbers its requests above
    /// every one the old computer saw.
    qint64 requestSequence = 0;

    /// A fresh job of `phase` with a new random id.
    static MigrationJob begin(MigrationPhase phase);

    /// The binary property list: the ten keys of the job plus "requestSequence";
    /// "snapshot" and "pausedProgress" are left out when absent.
    QByteArray encoded() const;
    /// Every key but "snapshot", "pausedProgress" and "requestSequence" is required; an
    /// unknown phase does not decode. Throws `DecodingError`.
    static MigrationJob decode(const QByteArray &bytes);

    static QString phaseText(MigrationPhase phase);
    friend bool operator==(const MigrationJob &, const MigrationJob &) = default;
};

} // namespace kivora
