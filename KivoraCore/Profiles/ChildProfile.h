#pragma once

#include "KivoraCore/Household/LearningAccessEdit.h"
#include "KivoraCore/Household/LearningSettings.h"
#include "KivoraCore/ParentAccess/PINAttempts.h"
#include "KivoraCore/ParentAccess/PINVerifier.h"
#include "KivoraCore/Profiles/ChildAvatar.h"

#include <QJsonValue>
#include <QString>
#include <QUuid>

#include <optional>

namespace kivora {

class UserDefaults;

/// One child profile of this computer: the key a child signs in with, owning one training
/// database and possibly a sign-in PIN. Independent while `family` is absent; linked to one
/// child of the parents' household while `family` and `child` are present.
///
/// Only ChildProfiles changes stored profiles; everyone else gets read-only copies.
///
/// JSON (an element of "profiles.json"): one key per member, named like it; absent optionals
/// are left out. "id", "name", "generation", "available", "legacyStore" and "attempts" are
/// required when reading; the code defaults below do not apply to a file.
struct ChildProfile {
    /// The database file of the profile made from the earlier single-child version.
    static constexpr const char *legacyDatabaseFile = "training.sqlite";

    /// Local identity; never changes; names the training database.
    QUuid id;
    /// Nickname, never empty; a linked profile carries the household child's name.
    QString name;
    /// Absent: displayAvatar() decides.
    std::optional<ChildAvatar> avatar;
    /// Absent: not chosen yet; grade 1 is assumed where a grade is needed.
    std::optional<LearningSettings> learning;
    /// Revision of the grade as edited here for a linked profile.
    std::optional<qint64> gradeRevision;
    /// Local edits of the two unlocks of a linked profile.
    std::optional<LearningAccessEdit> accessEdit;
    /// Household family id; present exactly when linked.
    std::optional<QUuid> family;
    /// The linked household child.
    std::optional<QUuid> child;
    /// Owner name of the record zone of the assignment's activity zone.
    std::optional<QString> rewardZoneOwner;
    /// Generation of the household child's data held here; 0 when independent.
    qint64 generation = 0;
    /// The household child's PIN-reset marker taken at linking.
    std::optional<QUuid> reset;
    /// Whether the profile may be used here now: always for independent profiles, while
    /// this computer holds a current assignment for linked ones.
    bool available = true;
    /// Database file used after a restore into a new generation.
    std::optional<QString> generationFile;
    /// Uses the legacy database file "training.sqlite".
    bool legacyStore = false;
    /// Family scope of the earlier single-child pairing the legacy profile came from.
    std::optional<QString> legacyScope;
    /// The sign-in PIN; absent: the child signs in without one.
    std::optional<PINVerifier> verifier;
    /// Failures and lock-out of the child PIN checks.
    PINAttempts attempts;

    /// A new profile: every other member at its default (independent, available, no PIN).
    static ChildProfile make(const QUuid &id, const QString &name);

    /// Whether the child signs in with a PIN.
    bool isProtected() const { return verifier.has_value(); }
    bool isLinked() const { return family.has_value(); }
    /// The generation other parts bind their data to.
    qint64 bindingGeneration() const { return generation; }
    /// The grade of `learning`, 1 when not chosen.
    qint64 grade() const { return learning ? learning->grade : 1; }

    /// The avatar to draw: `avatar`, else the preset an earlier version kept in the
    /// standard settings (see legacyAnimalKey), the rabbit when that names no preset.
    ChildAvatar displayAvatar() const;
    ChildAvatar displayAvatar(const UserDefaults &defaults) const;
    /// "mountain." + upper-case id + ".animal": the integer an earlier version stored.
    QString legacyAnimalKey() const;

    /// `generationFile`, else "training.sqlite" for the legacy profile, else the upper-case
    /// id followed by ".sqlite".
    QString databaseFileName() const;

    static ChildProfile fromJson(const QJsonValue &value);
    QJsonValue toJson() const;

    bool operator==(const ChildProfile &) const = default;
};

} // namespace kivora
