/*
 * Builds the sentence shown for a refused request from its status and from whether pictures were
 * sent.
 */
#include "KivoraAI/Service/ProviderRejection.h"

namespace kivora {

ProviderRejection::ProviderRejection(int status, bool hasPictures)
    : KivoraError(describe(status, hasPictures)), m_status(status), m_hasPictures(hasPictures)
{
}

QString ProviderRejection::describe(int status, bool hasPictures)
{
    // With pictures, 422 gives the picture sentence; 401 still names the status.
    if (hasPictures && (status == 400 || status == 415 || status == 422))
        return QStringLiteral("服务未接受图片。请让家长确认模型支持图片，或移除图片后重试。");
    return QStringLiteral("服务返回 HTTP ") + QString::number(status) + QStringLiteral("，请检查连接、密钥和模型。");
}

} // namespace kivora
