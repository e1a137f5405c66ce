#pragma once

#include "KivoraCore/Chat/ChatContact.h"

#include <QJsonValue>
#include <QList>
#include <QSet>
#include <QString>
#include <QUuid>

#include <optional>

namespace kivora {

/// The versioned list of a household's parent phones. Version 0 with no contacts stands for
/// a household in which no phone has registered yet.
struct ChatDirectory {
    /// Raised by every registration and every retirement that moves a contact.
    qint64 version = 0;
    /// The phones that can chat, in registration order.
    QList<ChatContact> contacts;
    /// Contacts whose account left the family's sharing, in the order they were retired;
    /// kept so that their conversations still have a name.
    QList<ChatContact> retired;

    bool operator==(const ChatDirectory &) const = default;

    static ChatDirectory fromJson(const QJsonValue &value);
    QJsonValue toJson() const;

    /// The first active contact of this phone and account; retired ones are not searched.
    std::optional<ChatContact> contact(const QUuid &phone, const QString &account) const;
    /// The active contacts of `account`, in order.
    QList<ChatContact> contactsOf(const QString &account) const;

    /// A phone registering or renaming itself (or taking over `replacing`, another phone's
    /// entry of the same parent). `expected` is the entry the caller believes this phone has.
    /// Raises the version. PairingFailure "请填写 1 至 32 字的称呼。",
    /// "这部手机的称呼或归属已更新，请重新打开消息。", "收件手机已更改，请刷新后再选择。",
    /// "这个称呼已使用，请换一个便于孩子区分的称呼。"; a failed edit changes nothing.
    void registerPhone(const QUuid &phone, const QString &account, const QString &name,
                       const std::optional<ChatContact> &replacing, const std::optional<ChatContact> &expected);
    /// Moves the contacts whose account is not in `keeping` to `retired` (in order), raising
    /// the version once when any moved.
    void retire(const QSet<QString> &keeping);
};

} // namespace kivora
