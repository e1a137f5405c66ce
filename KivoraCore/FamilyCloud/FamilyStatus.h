#pragma once

#include "KivoraCore/FamilyCloud/FamilyIdentity.h"
#include "KivoraCore/FamilyCloud/FamilyZone.h"
#include "KivoraCore/FamilyCloud/PINBinding.h"
#include "KivoraCore/Foundation/Date.h"
#include "KivoraPlatform/Cloud/CloudRecord.h"

#include <QList>
#include <QMap>
#include <QString>
#include <QUrl>

#include <optional>

namespace kivora {

/// A child's computer waiting for the parents to confirm it: the installation id and the
/// name of its request record.
struct MacRequest {
    QString id;
    QString name;

    /// The request `record` stands for, when it is a well-formed request of the family
    /// `family` made by its child's account (`account` is the reader's own record name);
    /// none otherwise. Never throws.
    static std::optional<MacRequest> fromRecord(const CloudRecord &record, const FamilyIdentity &family,
                                                const QString &account);

    bool operator==(const MacRequest &) const = default;
};

/// The pairing status of a device in the older single-child family, as the pairing pages
/// show it: the sentence, names, the texts of its ids, and how the computer is bound. Held
/// in memory only; each refresh builds a new one.
struct FamilyStatus {
    /// The status sentence shown to the user.
    QString message;
    QString family;
    QString child;
    QString mac;
    /// The binding generation of the family record; 0 when it has none.
    qint64 generation = 0;
    /// The admin PIN record of the binding, once the computer's receipt confirms it.
    std::optional<PINBinding> pinBinding;
    /// When the receipt of the current generation was made.
    std::optional<Date> receipt;
    /// The invitation links of the zones whose shares are ready (parents' side).
    QMap<FamilyZone, QUrl> links;
    /// Computers waiting for the parents' confirmation (parents' side).
    QList<MacRequest> requests;
    /// This computer's receive code, "KV1." + its cloud user record name (computer's side).
    QString accountCode;
    /// The family's child account is the account this device is signed in with.
    bool sameAccount = false;
    /// The family is only half prepared: the activity zone's family record is missing.
    bool needsPreparation = false;
    /// Texts holding UUIDs, as the older family record stores them.
    QString familyID;
    QString childID;
    /// The computer's cloud user record name.
    QString childAccount;
    QString installation;
    /// A family record exists.
    bool hasFamily = false;

    /// A status that carries only `message`.
    static FamilyStatus withMessage(const QString &message)
    {
        FamilyStatus status;
        status.message = message;
        return status;
    }
};

} // namespace kivora
