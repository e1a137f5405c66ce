#pragma once

#include "KivoraCore/FamilyCloud/PINBinding.h"
#include "KivoraCore/Foundation/Date.h"

#include <QString>

#include <optional>

namespace kivora {

/// The pairing status of a device in the older single-child family: names, the texts of its
/// ids, and how the computer is bound. Held in memory only.
struct FamilyStatus {
    QString family;
    QString child;
    QString mac;
    /// Texts holding UUIDs, as the older family record stores them.
    QString familyID;
    QString childID;
    QString installation;
    /// The computer's cloud user record name.
    QString childAccount;
    std::optional<Date> receipt;
    /// The computer and the parent use the same cloud account.
    bool sameAccount = false;
    std::optional<PINBinding> pinBinding;
};

} // namespace kivora
