#pragma once

#include "KivoraCore/Chat/ChatContact.h"
#include "KivoraCore/Chat/ChatMessage.h"
#include "KivoraPlatform/Cloud/CloudZoneID.h"

#include <QString>
#include <QUuid>

#include <optional>

namespace kivora {

struct ChildProfile;
struct Household;

/// One end of a child's chat: the child's computer (no contact) or a parent's phone (a
/// registered contact of the household's phone directory).
struct ChatEndpoint {
    QUuid family;
    QUuid child;
    /// The computer's device id in the household, or the phone's identity.
    QUuid device;
    /// The child's assignment generation on this computer; 0 for a phone.
    qint64 generation = 0;
    /// The owner name of the household's zones as this device sees it.
    QString owner;
    /// Phone only: its contact id, the parent's account and the contact's binding.
    std::optional<QUuid> contact;
    std::optional<QString> member;
    std::optional<QUuid> phoneBinding;

    bool operator==(const ChatEndpoint &) const = default;

    /// The side whose messages this endpoint writes: parent for a phone.
    ChatSide side() const { return contact ? ChatSide::parent : ChatSide::child; }
    /// The chat zone "KVChat-<family>-<child>" of `owner`.
    CloudZoneID chatZone() const;
    /// The eight fields joined with "/", which names the endpoint's message store.
    QString identityText() const;

    /// The computer's endpoint of a local child profile; none unless the profile is available
    /// and linked (family, child and zone owner set).
    static std::optional<ChatEndpoint> forProfile(const ChildProfile &profile, const QUuid &device);
    /// A parent phone's endpoint for `child` of `household`.
    static ChatEndpoint forPhone(const Household &household, const QUuid &child, const QUuid &device,
                                 const ChatContact &contact);
};

/// The chat zone of a household's child.
CloudZoneID chatZoneID(const QUuid &family, const QUuid &child, const QString &owner);

} // namespace kivora
