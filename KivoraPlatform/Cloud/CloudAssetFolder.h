#pragma once

#include <QString>
#include <QStringList>

namespace kivora {

/// The cloud's own copies of record assets: the folder "assets" inside the cloud folder.
/// File names are made here (32 random hex digits), never taken from outside.
class CloudAssetFolder {
public:
    explicit CloudAssetFolder(const QString &path);

    const QString &path() const { return m_path; }
    /// Copies the caller's file into the folder and gives the copy's name. Throws CloudError
    /// AssetFileNotFound (16) when the file cannot be read, a local error when it cannot be
    /// written.
    QString copyIn(const QString &sourcePath) const;
    /// Removes stored files; names of another form are ignored.
    void remove(const QStringList &names) const;

private:
    QString m_path;
};

} // namespace kivora
