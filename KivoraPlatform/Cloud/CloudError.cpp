/*
 * Builds the errors that cloud operations throw or carry per record, and answers questions about
 * them. The factories start from the public constructor, which makes a service error, and then set
 * the private flags or items.
 */
#include "KivoraPlatform/Cloud/CloudError.h"

namespace kivora {

// what() returns a pointer into m_what, so the text is built here and kept as bytes. The message
// is filled in last, so a "%1" inside it stays as it is.
CloudError::CloudError(CloudErrorCode code, const QString &message)
    : m_code(code), m_message(message),
      m_what(QStringLiteral("Cloud error %1: %2").arg(int(code)).arg(message).toUtf8())
{
}

bool CloudError::isTransient() const
{
    switch (m_code) {
    case CloudErrorCode::NetworkUnavailable:
    case CloudErrorCode::NetworkFailure:
    case CloudErrorCode::ServiceUnavailable:
    case CloudErrorCode::RequestRateLimited:
    case CloudErrorCode::ZoneBusy:
        return true;
    default:
        return false;
    }
}

CloudError CloudError::local(const QString &message, CloudErrorCode code)
{
    CloudError error(code, message);
    error.m_service = false;
    return error;
}

CloudError CloudError::storeUnavailable(const QString &folder)
{
    // NetworkUnavailable makes isTransient() true, so callers may try again.
    return local(QStringLiteral("The cloud store in %1 was removed or replaced").arg(folder),
                 CloudErrorCode::NetworkUnavailable);
}

CloudError CloudError::damagedStore()
{
    CloudError error = local(QStringLiteral("这台电脑上的家庭云数据已损坏，无法读取。损坏的文件会留在原处，移到一旁后才能重新开始。"));
    error.m_damagedStore = true;
    return error;
}

CloudError CloudError::partialFailure(std::vector<ItemError> itemErrors)
{
    CloudError error(CloudErrorCode::PartialFailure,
                     QStringLiteral("%1 items failed").arg(itemErrors.size()));
    // Copies of the error share this one unchangeable list.
    error.m_itemErrors = std::make_shared<const std::vector<ItemError>>(std::move(itemErrors));
    return error;
}

const std::vector<CloudError::ItemError> &CloudError::partialErrorsByItem() const
{
    // Static, so the returned reference stays valid for errors without items.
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
