#pragma once

#include <QUuid>
#include <QtGlobal>

namespace kivora {

/// One file of the video vault: its name and the size of its plaintext in bytes.
struct VaultMedia {
    QUuid id;
    qint64 size = 0;

    bool operator==(const VaultMedia &) const = default;
};

/// What is needed to read one vault video.
struct VaultInput {
    VaultMedia media;

    bool operator==(const VaultInput &) const = default;
};

} // namespace kivora
