#pragma once

#include <QString>

#include <stdexcept>

namespace kivora {

/// A failure of the file facilities: which operation on which path went wrong and why.
///
/// `what()` is the sentence shown to a person, as UTF-8: what went wrong in Chinese, chosen
/// by the `errno`, then the path and the error number in brackets ("磁盘空间不足，文件未能写入。
/// （/home/a/.config/Kivora/preferences.json，错误 28）"). `detail()` is the English account
/// for logs; `errorNumber()` the `errno` of the failed system call, or 0 when the failure
/// did not come from one.
class FileError : public std::runtime_error {
public:
    /// A failure without a known path; `detail` is the English account for logs.
    explicit FileError(const QString &detail, int errorNumber = 0);
    FileError(const QString &path, const QString &detail, int errorNumber);

    /// `detail()` is "<action> <path>: <strerror(errorNumber)>".
    static FileError fromErrno(const QString &action, const QString &path, int errorNumber);

    /// The Chinese sentence for a failed file operation with `errorNumber`.
    static QString sentence(int errorNumber);

    QString message() const { return QString::fromUtf8(what()); }
    const QString &detail() const { return m_detail; }
    int errorNumber() const { return m_errorNumber; }

private:
    QString m_detail;
    int m_errorNumber;
};

} // namespace kivora
