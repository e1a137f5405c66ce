#pragma once

#include "KivoraCore/Files/FileIndex.h"
#include "KivoraCore/Files/StudyFile.h"

#include <QString>
#include <QUuid>

namespace kivora {

/// The folder of one child's (or one local profile's) study files and every file-system step
/// on it: "index.json", one folder per file id with the verified content in "original" and a
/// partial upload in "receiving".
///
/// Blocking, on the caller's thread, without locks: the index is always replaced whole, and
/// commitIndex keeps every removal recorded on disk meanwhile. File-system failures are thrown
/// as FileError unless a sentence is named.
class FileShelf {
public:
    /// The resume granularity of an upload, one plaintext chunk.
    static constexpr qint64 resumeStep = 1'048'576;

    /// The shelf `root` as it is; no folder is made.
    explicit FileShelf(QString root) : m_root(std::move(root)) {}
    /// `base`/<first id>/<second id>, made with any missing parents.
    FileShelf(const QString &base, const QUuid &family, const QUuid &child);

    const QString &root() const { return m_root; }

    QString folder(const QUuid &file) const;
    QString receivingURL(const QUuid &file) const;
    QString originalURL(const StudyFile &file) const;
    /// The shelf's "index.json".
    QString indexURL() const;

    /// The index; the empty one when "index.json" does not exist. Read and decoding errors
    /// are thrown.
    FileIndex loadIndex() const;
    /// Replaces "index.json" atomically.
    void saveIndex(const FileIndex &index) const;
    /// Writes `index` with every removal of the stored index added (and those items dropped);
    /// gives what was written.
    FileIndex commitIndex(FileIndex index) const;
    /// Records the removal in the index, then deletes the file's folder. PairingFailure
    /// "这份文件已不在当前档案中。" for an id the index neither lists nor records as removed.
    void removeFile(const QUuid &file) const;
    /// Deletes the file's folder with everything in it; a missing folder is no error.
    void deleteFolder(const QUuid &file) const;
    /// Copies the regular file at `path` (symbolic links resolved) onto the shelf and files it;
    /// the index is not touched. PairingFailure "请选择单个文件或多份文件。" for anything else.
    StudyFile importFile(const QString &path, const QString &type) const;
    /// Files `source` as `file`'s original once its size and digest match; a source that does
    /// not match is deleted ("文件校验失败，请重新传输。"). An original already there is kept and
    /// the source deleted.
    void promote(const QString &source, const StudyFile &file) const;
    /// The same for a source measured while it was written: `measured` stands for its content,
    /// and only its length is checked on disk.
    void promote(const QString &source, const StudyFile &file, const StudyFile::Measurement &measured) const;
    /// `size` once the original exists, else the length of "receiving", else 0. Never throws.
    qint64 receivedBytes(const StudyFile &file) const;
    /// Where an interrupted upload continues: the size once the file is complete and filed
    /// (filing it now when needed), else a whole number of chunks below it, the receiving file
    /// cut back to exactly that length.
    qint64 resumePoint(const StudyFile &file) const;

private:
    QString m_root;
};

} // namespace kivora
