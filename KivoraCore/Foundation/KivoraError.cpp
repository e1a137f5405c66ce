/*
 * Stores the message as UTF-8 in std::runtime_error, which what() returns.
 */
#include "KivoraCore/Foundation/KivoraError.h"

namespace kivora {

KivoraError::KivoraError(const QString &message)
    : std::runtime_error(message.toStdString())
{
}

} // namespace kivora
