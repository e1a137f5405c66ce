#pragma once

#include <QString>
#include <QUuid>

namespace kivora {

/// What a computer's device code names: "KV2." + installation id + "." + account, the text
/// a parent pastes to add that computer to the household.
struct DeviceCode {
    QUuid installation;
    /// The cloud user record name the computer runs under (it may itself hold dots).
    QString account;

    bool operator==(const DeviceCode &) const = default;
};

/// Reads a device code, ignoring white space around it. Throws `PairingFailure`
/// "请从电脑的「家庭配对」复制完整的本机设备码。" for anything else.
DeviceCode parseDeviceCode(const QString &text);

} // namespace kivora
