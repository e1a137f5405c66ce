/*
 * Turns a caught failure into the sentence to show, by rethrowing it to recover its type: cloud
 * errors are sorted by kind, and others go to exceptionText.
 */
#include "KivoraCore/Chat/ChatFailureText.h"

#include "KivoraCore/Foundation/TaskFailure.h"
#include "KivoraPlatform/Cloud/CloudError.h"

namespace kivora {

namespace {

QString cloudFailureSentence(const CloudError &error)
{
    // A damaged cloud store carries a sentence of our own side.
    if (error.isDamagedStore())
        return error.message();
    // Tested before the code, so a transient error gets the waiting sentence whatever its code is.
    if (error.isTransient())
        return QStringLiteral("暂时连不上 iCloud，稍后会自动重试，没发出的消息会留着。");
    switch (error.code()) {
    case CloudErrorCode::NotAuthenticated:
        return QStringLiteral("此设备的 iCloud 账户暂不可用。请检查 iCloud 登录和网络后刷新。");
    case CloudErrorCode::ServerRecordChanged:
        return QStringLiteral("云端记录刚被更新，请核对最新内容后重试。");
    case CloudErrorCode::QuotaExceeded:
        return QStringLiteral("家长的 iCloud 空间已满，消息暂时无法同步。");
    case CloudErrorCode::PermissionFailure:
    case CloudErrorCode::UnknownItem:
    case CloudErrorCode::ZoneNotFound:
    case CloudErrorCode::UserDeletedZone:
        return QStringLiteral("这台电脑暂时不能使用家人消息，请家长打开家庭页同步。");
    default:
        // The number keeps codes without a sentence of their own distinguishable.
        return QStringLiteral("家人消息同步出错（iCloud 错误 %1），稍后会自动重试。").arg(error.codeValue());
    }
}

} // namespace

QString chatFailureText(const std::exception_ptr &failure)
{
    try {
        // The pointer must not be null, since rethrowing a null one is undefined.
        std::rethrow_exception(failure);
    } catch (const CloudError &error) {
        return cloudFailureSentence(error);
    } catch (...) {
        return exceptionText(failure);
    }
}

} // namespace kivora
