#pragma once

#include <QString>

#include <stdexcept>

namespace kivora {

/// A failure of the file facilities: which operation on which path went wrong and why.
///
/// `what()` is the whole text as UTF-8; `errorNumber()` is the `errno` of the failed
/// system call, or 0 when the failure did not come from one.
class FileError : public std::runtime_error {
public:
    explicit FileError(const QString &message, int errorNumber = 0);

    /// "<action> <path>: <strerror(errorNumber)>"
    static FileError fromErrno(const QString &action, const QString &path, int errorNumber);

    QString message() const { return QString::fromUtf8(what()); }
    int errorNumber() const { return m_errorNumber; }

private:
    int m_errorNumber;
};

} // namespace kivora
