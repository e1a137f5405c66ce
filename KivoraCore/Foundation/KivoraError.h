#pragma once

#include <QString>

#include <stdexcept>

namespace kivora {

/// Base of every error the program shows to a person.
///
/// The message is one complete sentence (Chinese, ending in "。") shown unchanged;
/// `what()` returns it as UTF-8. Areas with rules of their own derive their own types.
class KivoraError : public std::runtime_error {
public:
    explicit KivoraError(const QString &message);

    QString message() const { return QString::fromUtf8(what()); }
};

/// The error most failures of the core module are thrown as: one user-facing sentence.
class PairingFailure : public KivoraError {
public:
    using KivoraError::KivoraError;
};

} // namespace kivora
