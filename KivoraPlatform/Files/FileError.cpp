#include "KivoraPlatform/Files/FileError.h"

#include <cstring>

namespace kivora {

FileError::FileError(const QString &message, int errorNumber)
    : std::runtime_error(message.toStdString()), m_errorNumber(errorNumber)
{
}

FileError FileError::fromErrno(const QString &action, const QString &path, int errorNumber)
{
    const QString reason = QString::fromLocal8Bit(std::strerror(errorNumber));
    return FileError(QStringLiteral("%1 %2: %3").arg(action, path, reason), errorNumber);
}

} // namespace kivora
