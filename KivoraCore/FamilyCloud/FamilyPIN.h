#pragma once

#include "KivoraCore/FamilyCloud/PINBinding.h"
#include "KivoraCore/ParentAccess/PINVerifier.h"

#include <QString>

#include <optional>

namespace kivora {

/// The family's admin PIN as its cloud record held it when read: no verifier and no tag
/// while the record does not exist.
struct FamilyPIN {
    std::optional<PINVerifier> verifier;
    /// The record's change tag: a later write succeeds only while it still carries it.
    std::optional<QString> tag;
    PINBinding binding;
};

} // namespace kivora
