#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>

#include <optional>

namespace kivora {

/// The head of one upload request as the computer's receiver reads it: the request line's
/// parts and the header lines by lower-case name.
struct FileRequestHead {
    /// The head may be at most this long before its blank line.
    static constexpr qsizetype longestHead = 16383;

    /// The request line split at runs of spaces (empty pieces dropped).
    QStringList requestLine;
    /// Lower-case name → value without surrounding spaces and tabs; a later line wins.
    QHash<QString, QString> headers;

    /// Reads the head bytes before the blank line. PairingFailure "请求头过大。" when they
    /// are longer than `longestHead` or are not UTF-8.
    static FileRequestHead parse(const QByteArray &head);

    std::optional<QString> header(const QString &lowerCaseName) const;
};

} // namespace kivora
