#pragma once

#include "KivoraCore/Files/FileShelf.h"

#include <QHash>
#include <QSet>
#include <QString>
#include <QUuid>

#include <ctime>
#include <sys/types.h>

namespace kivora {

/// The removed ids of shelves' indices for a reader that asks often (the receiver, before
/// every chunk of an upload): a shelf's "index.json" is read and decoded again only when its
/// status on disk changed. Every save replaces the file by a new one, so a removal written
/// anywhere (the sync pass, the files page) shows as a new inode and modification time.
///
/// One thread; not shared.
class ShelfRemovals {
public:
    /// Whether the shelf's index records `file` as removed. Read and decoding errors of the
    /// index are thrown, as FileShelf::loadIndex throws them.
    bool contains(const FileShelf &shelf, const QUuid &file);

private:
    /// What the file system tells of an index file without reading it; all zero when there
    /// is none.
    struct Stamp {
        dev_t device = 0;
        ino_t inode = 0;
        off_t size = 0;
        timespec modified{};
        timespec changed{};

        bool operator==(const Stamp &other) const;
    };
    struct Seen {
        Stamp stamp;
        QSet<QUuid> removed;
    };

    static Stamp stampOf(const QString &path);

    QHash<QString, Seen> m_shelves;
};

} // namespace kivora
