#pragma once

#include "KivoraCore/Files/FileRecipient.h"

#include <QJsonValue>
#include <QString>

#include <optional>

namespace kivora {

/// The payload of a child's file-library access record: the computer that receives the
/// child's study files (with the transfer key) and the second parent when it was written.
struct LibraryAccess {
    FileRecipient recipient;
    std::optional<QString> secondParent;

    static LibraryAccess fromJson(const QJsonValue &value);
    QJsonValue toJson() const;
};

} // namespace kivora
