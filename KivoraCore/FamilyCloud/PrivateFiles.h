#pragma once

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

#include <memory>

namespace kivora {

/// A fresh folder only this user can enter, removed with the returned object.
/// PairingFailure "无法写入临时文件，请检查磁盘空间后重试。" when it cannot be made.
std::unique_ptr<QTemporaryDir> newPrivateFolder();

/// Writes `bytes` to a new file only this user can read in `folder`; its path. The same
/// failure when the file cannot be written whole.
QString writePrivateFile(const QTemporaryDir &folder, const QByteArray &bytes);

} // namespace kivora
