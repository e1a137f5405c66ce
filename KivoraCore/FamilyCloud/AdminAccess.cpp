#include "KivoraCore/FamilyCloud/AdminAccess.h"

#include "KivoraCore/Foundation/KivoraError.h"

namespace kivora::AdminAccess {

QCoro::Task<> checkEntryMethod(EntryMethodAccess access)
{
    const ParentEntryMethod before = access.read();
    if (before.isPIN())
        throw PairingFailure(QStringLiteral("手机审批设置已变化，请重新打开家长管理。"));
    QCoro::Task<bool> asking = access.askAdministrator();
    const bool granted = co_await asking;
    if (!granted)
        throw PairingFailure(QStringLiteral("未通过系统管理员验证。"));
    if (!(access.read() == before))
        throw PairingFailure(QStringLiteral("验证期间家庭或审批方式已变化，请重试。"));
    if (!access.hasLocalPIN())
        throw PairingFailure(QStringLiteral("请先在家长设置中恢复本机家长 PIN。"));
    access.write(ParentEntryMethod::pin());
}

} // namespace kivora::AdminAccess
