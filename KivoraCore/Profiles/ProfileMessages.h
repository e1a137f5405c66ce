#pragma once

#include <QString>

/// The sentences the child profile store fails with (as PairingFailure).
namespace kivora::ProfileMessages {

inline const QString profileMissing = QStringLiteral("孩子档案不存在。");
inline const QString nicknameMissing = QStringLiteral("请填写孩子昵称。");
inline const QString linkedName = QStringLiteral("请在家长端修改家庭档案。");
inline const QString gradeOutOfRange = QStringLiteral("请选择小学一年级至六年级。");
inline const QString notAssigned = QStringLiteral("此档案目前未分配给本机。");
inline const QString wrongChildPIN = QStringLiteral("孩子 PIN 不正确。");
inline const QString unacceptablePIN = QStringLiteral("请输入 4–6 位数字 PIN。");
inline const QString profileChanged = QStringLiteral("孩子档案已变化。");
/// The store cannot be opened ("profiles.json" does not decode) or a profile names a
/// database outside the data folder.
inline const QString cannotOpen = QStringLiteral("无法打开孩子档案。");

} // namespace kivora::ProfileMessages
