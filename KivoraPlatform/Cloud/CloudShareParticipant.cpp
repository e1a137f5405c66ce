/*
 * Writes a share participant as a JSON object and reads it back. Both directions use the same key
 * constants, so a field is found under the name it was written with. Enumerations travel as plain
 * integers.
 */
#include "KivoraPlatform/Cloud/CloudShareParticipant.h"

namespace kivora {

namespace CloudShareParticipantKeys {
const QString userRecordName = QStringLiteral("userRecordName");
const QString emailAddress = QStringLiteral("emailAddress");
const QString role = QStringLiteral("role");
const QString permission = QStringLiteral("permission");
const QString acceptanceStatus = QStringLiteral("acceptanceStatus");
} // namespace CloudShareParticipantKeys

QJsonObject CloudShareParticipant::toJson() const
{
    namespace Keys = CloudShareParticipantKeys;
    QJsonObject object;
    object.insert(Keys::emailAddress, emailAddress);
    object.insert(Keys::role, int(role));
    object.insert(Keys::permission, int(permission));
    object.insert(Keys::acceptanceStatus, int(acceptanceStatus));
    // Without a record name the key is left out altogether, so fromJson can tell a missing name
    // from an empty one.
    if (userRecordName)
        object.insert(Keys::userRecordName, *userRecordName);
    return object;
}

CloudShareParticipant CloudShareParticipant::fromJson(const QJsonObject &object)
{
    namespace Keys = CloudShareParticipantKeys;
    CloudShareParticipant participant;
    if (object.value(Keys::userRecordName).isString())
        participant.userRecordName = object.value(Keys::userRecordName).toString();
    participant.emailAddress = object.value(Keys::emailAddress).toString();
    const int roleValue = object.value(Keys::role).toInt();
    // Role has no value 2, so a range check from 1 to 3 would let a wrong number in: 3 gives
    // PrivateUser, 2 gives Unknown. A missing key reads as 0 and so also gives Unknown, not the
    // struct's default.
    participant.role = roleValue == 1 || roleValue == 3 ? Role(roleValue) : Role::Unknown;
    const int permissionValue = object.value(Keys::permission).toInt();
    participant.permission = permissionValue >= 1 && permissionValue <= 3 ? Permission(permissionValue)
                                                                          : Permission::Unknown;
    const int statusValue = object.value(Keys::acceptanceStatus).toInt();
    participant.acceptanceStatus = statusValue == 1 || statusValue == 2 ? AcceptanceStatus(statusValue)
                                                                        : AcceptanceStatus::Unknown;
    return participant;
}

} // namespace kivora
