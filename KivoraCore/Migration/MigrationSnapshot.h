#pragma once

#include "KivoraCore/Foundation/CancellationToken.h"
#include "KivoraCore/Migration/MigrationManifest.h"
#include "KivoraPlatform/Crypto/Sha256Hasher.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <QUuid>

#include <optional>

/// The old computer's consistent copy of its data folder (a snapshot root holding "data"
/// and the sealed "settings") with the manifest that describes it, and the new computer's
/// work on its staged copy: preparing and appending chunks, verifying the whole, and
/// removing the clock rows of older snapshots. Synchronous; run off the GUI thread. File
/// errors throw `FileError`, database errors `DatabaseError`, cancellation `OperationCancelled`.
namespace kivora::MigrationSnapshot {

inline const QString symbolicLinkText = QStringLiteral("数据目录含符号链接，无法生成完整快照：");
inline const QString specialFileText = QStringLiteral("无法迁移特殊文件：");
inline const QString stagedMismatchText = QStringLiteral("暂存文件校验失败，请继续迁移以重新接收：");
inline const QString emptyFileMismatchText = QStringLiteral("空文件校验失败。");
inline const QString chunkLengthText = QStringLiteral("迁移分块长度不符。");
inline const QString progressChangedText = QStringLiteral("迁移进度已变化，请继续迁移。");
inline const QString fileMismatchText = QStringLiteral("文件校验失败，继续迁移将重新接收该文件。");

struct Source {
    QUuid id;
    QString name;
    qint64 profiles = 0;
    std::optional<QUuid> installation;
    std::optional<QUuid> family;
    std::optional<QString> account;
};

/// Copies `dataFolder` into `snapshotRoot`/data, writes `settings` beside it and returns
/// the validated manifest of version 7.
MigrationManifest walk(const QString &dataFolder, const QString &snapshotRoot, const QByteArray &settings,
                       const Source &source, const CancellationToken &cancel = {});


/// A database the walk copies through SQLite's backup: "<name>.sqlite" directly in the data
/// folder, or in its "LocalAI" or "FamilyChat" folder.
bool isDatabasePath(const QString &relativePath);

void appendEntry(const QString &file, const QString &entryPath, QList<MigrationEntry> &entries,
                 const CancellationToken &cancel = {});
QByteArray digest(const QString &file, const CancellationToken &cancel = {});

/// Flushes the staged files to permanent storage, then throws at the first file of
/// `manifest` whose size or digest differs in `stagedFolder`.
void verifyStaged(const MigrationManifest &manifest, const QString &stagedFolder, const CancellationToken &cancel = {});

/// For manifests of version 5 or lower: the clock row of every top-level database goes.
void removeClockRows(const MigrationManifest &manifest, const QString &liveDataFolder);
/// Deletes the reward clock row of the open database at `path`, when it has the table.
void removeClockRow(const QString &databasePath);

/// The kept length of the staged copy of `entry`, after cutting it back to what a
/// resumed transfer keeps.
qint64 prepareStagedFile(const MigrationEntry &entry, const QString &stagedFolder);
/// The digest of one staged file, taken in as its chunks are appended in order, so that a
/// completed file is checked without reading it back.
struct StagedFileDigest {
    Crypto::Sha256Hasher hasher;
    /// How many of the staged file's first bytes `hasher` has taken in.
    qint64 length = 0;
};

/// Appends one received chunk at `offset`, the staged file's end, and takes it into
/// `digest`, which first reads the staged bytes before `offset` it lacks (a resumed file's
/// kept part, once). A completed file whose digest differs from the manifest's is emptied.
void appendChunk(const QByteArray &chunk, const MigrationEntry &entry, const QString &stagedFolder, qint64 offset,
                 StagedFileDigest &digest);

} // namespace kivora::MigrationSnapshot
