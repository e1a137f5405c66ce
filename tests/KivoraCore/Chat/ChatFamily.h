#pragma once

// A household on a real cloud folder whose child chats from a computer on an account of its
// own: the parents (the household creator) with one registered phone, the computer with
// its two device zones accepted and the child assigned to it, and the chat access published.

#include "KivoraCore/Chat/ChatEndpoint.h"
#include "tests/KivoraCore/Household/HouseholdCloudFixture.h"

#include <QTemporaryDir>

#include <memory>

namespace kivora::test {

struct ChatFamily {
    std::unique_ptr<HouseholdCloud> cloud = std::make_unique<HouseholdCloud>();
    FamilyAccount parents = cloud->open();
    FamilyAccount computer = cloud->open();
    Household household;
    HouseholdChild child;
    QUuid mac = QUuid::createUuid();
    QUuid phone = QUuid::createUuid();
    ChatContact mum;

    ChatFamily();

    /// The child's endpoint on the computer, as it sees the parents' zones.
    ChatEndpoint computerEndpoint() const;
    /// The parents' phone endpoint.
    ChatEndpoint phoneEndpoint() const;
    /// Writes the household child record.
    void putChild();
    /// Writes the computer's assigned-child record.
    void putAssigned();
    /// Reads the household again and publishes the chat access.
    void publish();
};

} // namespace kivora::test
