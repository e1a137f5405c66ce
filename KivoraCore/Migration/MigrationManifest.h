#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <QUuid>

#include <optional>

namespace kivora {

/// One file of a snapshot: its path below the snapshot root ("settings" or "data/…"),
/// its length and the SHA-256 digest of its content.
struct MigrationEntry {
    QString path;
    qint64 size = 0;
    QByteArray digest;

    friend bool operator==(const MigrationEntry &a, const MigrationEntry &b);
};

/// The description of one snapshot of the old computer's data: who made it, every file
/// with its length and digest, and the empty directories of the data folder. Stored and
/// sent as a binary property list.
struct MigrationManifest {
    static constexpr qint64 currentVersion = 7;
    static constexpr qint64 chunkSize = 1'048'576;

    static inline const QString versionText = QStringLiteral("两端迁移格式不同，请更新 Kivora。");
    static inline const QString invalidEntryText = QStringLiteral("迁移清单含有无效路径或大小。");
    static inline const QString fileClashText = QStringLiteral("迁移文件路径冲突。");
    static inline const QString directoryClashText = QStringLiteral("迁移目录路径冲突。");
    static inline const QString invalidEmptyDirectoryText = QStringLiteral("迁移清单含有无效的空目录。");
    static inline const QString emptyDirectoryClashText = QStringLiteral("迁移目录与文件重名。");
    static inline const QString incompleteText = QStringLiteral("迁移清单缺少设置或配对资料。");
    static inline const QString noRoomText = QStringLiteral("新电脑的可用空间不足，请释放空间后继续。");

    qint64 version = currentVersion;
    QUuid id;
    QString name;
    qint64 profiles = 0;
    std::optional<QUuid> installation;
    std::optional<QUuid> family;
    std::optional<QString> account;
    QStringList emptyDirectories;
    QList<MigrationEntry> entries;

    /// Throws `PairingFailure` with the first rule the manifest breaks; changes nothing.
    void validate() const;
    qint64 totalSize() const;
    /// The database files directly in the data folder ("data/<name>.sqlite"), in order.
    QList<MigrationEntry> databaseEntries() const;
    /// Throws when `available` free bytes cannot hold what is still to come.
    void checkFreeSpace(qint64 available, qint64 received) const;

    QByteArray encoded() const;
    /// Reads a property list of any format; throws `DecodingError`.
    static MigrationManifest decode(const QByteArray &bytes);

    /// Whether `path` is "data/" followed by exactly one name that ends in ".sqlite".
    static bool isTopLevelDatabasePath(const QString &path);
    /// Ascending by the Unicode scalar values of the canonical composed forms.
    static bool pathLess(const QString &a, const QString &b);

    friend bool operator==(const MigrationManifest &a, const MigrationManifest &b);
};

} // namespace kivora
