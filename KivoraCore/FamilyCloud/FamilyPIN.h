#pragma once

#include "KivoraCore/FamilyCloud/PINBinding.h"
#include "KivoraCore/ParentAccess/PINVerifier.h"

#include <QByteArray>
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

/// The verifier held by the JSON bytes of the family PIN record or of a computer's copy of
/// it; none when the bytes are more than a record holds inline (refused unread), are not
/// JSON, break the family records' bounds, do not decode or are not well formed.
std::optional<PINVerifier> familyPINVerifier(const QByteArray &bytes);

} // namespace kivora
