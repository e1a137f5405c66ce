#include "KivoraPlatform/Cloud/CloudError.h"

namespace kivora {

CloudError::CloudError(CloudErrorCode code, const QString &message)
    : m_code(code), m_message(message),
      m_what(QStringLiteral("Cloud error %1: %2").arg(int(code)).arg(message).toUtf8())
{
}

CloudError CloudError::local(const QString &message)
{
    CloudError error(CloudErrorCode::NetworkFailure, message);
    error.m_service = false;
    return error;
}

CloudError CloudError::partialFailure(std::vector<ItemError> itemErrors)
{
    CloudError error(CloudErrorCode::PartialFailure,
                     QStringLiteral("%1 items failed").arg(itemErrors.size()));
    error.m_itemErrors = std::make_shared<const std::vector<ItemError>>(std::move(itemErrors));
    return error;
}

const std::vector<CloudError::ItemError> &CloudError::partialErrorsByItem() const
{
    static const std::vector<ItemError> none;
    return m_itemErrors ? *m_itemErrors : none;
}

std::optional<CloudError> CloudError::partialError(const CloudRecordID &id) const
{
    for (const ItemError &item : partialErrorsByItem()) {
        if (item.first == id)
            return item.second;
    }
    return std::nullopt;
}

} // namespace kivora
