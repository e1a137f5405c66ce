#pragma once

// A computer's pairing model on a real cloud folder, with the parents' side of the
// household as a process of its own (household_peer) on the same folder.

#include "KivoraCore/BoardTables/JunqiHosts.h"
#include "Kivora/Pairing/MacPairing.h"
#include "Kivora/ParentAccess/AdminAlerts.h"
#include "Kivora/ParentAccess/MacAdmin.h"
#include "KivoraCore/Activity/MacActivityLog.h"
#include "KivoraCore/Diagnostics/DeviceHealth.h"
#include "KivoraCore/FamilyCloud/FamilyPairing.h"
#include "KivoraCore/ParentAccess/PINChallenge.h"
#include "KivoraCore/Session/ChildSession.h"
#include "KivoraCore/Training/TrainingStore.h"
#include "KivoraCore/Profiles/ChildProfiles.h"
#include "KivoraPlatform/Cloud/CloudContainer.h"
#include "KivoraPlatform/Cloud/CloudFaults.h"
#include "KivoraPlatform/Defaults/UserDefaults.h"
#include "KivoraPlatform/SystemEvents/SystemEvents.h"
#include "tests/Kivora/ParentAccess/ParentAccessFakes.h"
#include "tests/Kivora/Pairing/VideoFakes.h"
#include "tests/KivoraCore/Household/HouseholdPeerProcess.h"
#include "tests/KivoraPlatform/Cloud/CloudTestSupport.h"

#include <QDBusConnection>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

namespace kivora::test {

using PeerAnswer = HouseholdPeerProcess::Answer;

/// Runs `pass` to its end on the event loop.
inline void awaitPass(QCoro::Task<> &&pass)
{
    awaitCloud(std::move(pass));
}

class PairingHome {
    // First: every folder of the home lies inside it.
    QTemporaryDir m_root;

public:
    const QString cloud = m_root.filePath(QStringLiteral("cloud"));
    const QString parentsAccount = newCloudAccount();
    const QString computerAccount = newCloudAccount();
    UserDefaults defaults{m_root.filePath(QStringLiteral("defaults.json"))};
    CloudContainer container{cloud, computerAccount};
    CloudFaults faults{cloud};
    ChildSession session{true};
    MacActivityLog journal{defaults};
    DeviceHealth health{defaults, journal, m_root.filePath(QStringLiteral("running")), quietComputer()};
    JunqiHosts boardHosts;
    PINChallenge challenge;
    FakeBiometrics biometrics;
    FakeAdministratorRight administrator;
    AdminAlerts alerts{nullptr};
    /// An open video library without videos or cache, and a player with nothing open: the
    /// family video steps run as on a computer with an empty library.
    FakeVideoLibrary videos;
    /// No desktop events: nothing pauses a viewing behind the test's back.
    SystemEvents desktopEvents{QDBusConnection(QStringLiteral("none")), QDBusConnection(QStringLiteral("none"))};
    /// Watches only when a test lets it (`watches`), then with this home's pairing and
    /// children and a page that always plays.
    FakeRewardPlayer player{watchingServices()};
    /// The household sync of the pass; the session's own when unset.
    std::function<QCoro::Task<QStringList>(QList<MacAssignment>, QUuid, FamilyStatus, qint64)> syncHousehold;
    MacPairing pairing{services()};
    MacAdmin admin{{&challenge, &journal, &biometrics, &administrator, &pairing, &alerts}};

    MacPairing::Services services()
    {
        MacPairing::Services made;
        made.defaults = &defaults;
        made.container = &container;
        made.session = &session;
        made.journal = &journal;
        made.health = &health;
        made.boardHosts = &boardHosts;
        made.admin = &admin;
        made.challenge = &challenge;
        made.videoLibrary = &videos;
        made.rewardPlayer = &player;
        made.macName = [] { return QStringLiteral("书房电脑"); };
        made.syncHousehold = [this](QList<MacAssignment> assignments, QUuid installation, FamilyStatus status,
                                    qint64 token) -> QCoro::Task<QStringList> {
            if (syncHousehold)
                co_return co_await syncHousehold(std::move(assignments), installation, std::move(status), token);
            co_return QStringList();
        };
        return made;
    }

    RewardPlayer::Services watchingServices()
    {
        RewardPlayer::Services made;
        made.assignmentCheck = [this](QUuid profile, TrainingStore &store) -> QCoro::Task<RewardPlayer::AssignmentAnswer> {
            const MacPairing::Assignment found = co_await pairing.assignment(profile, store);
            co_return RewardPlayer::AssignmentAnswer{found.rules, found.generation, found.family};
        };
        made.makeMedia = [](const RewardSelection &, const QUuid &, double, TrainingStore &) {
            return std::unique_ptr<ViewingMedia>(std::make_unique<FakeMedia>());
        };
        made.signedInChild = [this] { return session.selected(); };
        made.profiles = [this] { return session.profiles(); };
        made.showProblem = [](const QString &) {};
        made.videoVisible = [] { return true; };
        made.activityLog = &journal;
        made.library = &videos;
        made.systemEvents = &desktopEvents;
        made.systemBus = QDBusConnection(QStringLiteral("none"));
        return made;
    }

    static DeviceHealth::Sources quietComputer()
    {
        DeviceHealth::Sources sources;
        sources.administrator = [] { return std::optional<bool>(false); };
        sources.loginItemEnabled = [] { return true; };
        sources.operatingSystem = [] { return QStringLiteral("Debian 12"); };
        sources.playback = [] { return DeviceHealth::Playback(); };
        sources.libraryAvailable = [] { return false; };
        return sources;
    }

    /// One command of the parents' side, run to its end in a process of its own.
    PeerAnswer parents(const QStringList &command) { return parentsPhone().require(command); }
    /// The same, for a command that may fail.
    HouseholdPeerProcess::Result tryParents(const QStringList &command) { return parentsPhone().run(command); }

    HouseholdPeerProcess parentsPhone()
    {
        return HouseholdPeerProcess(cloud, parentsAccount, QStringLiteral("parents"), m_root.filePath(QStringLiteral("parents")));
    }

    /// The parents make a household, add this computer by its device code and invite it;
    /// the computer accepts both invitations.
    void joinHousehold()
    {
        parents({QStringLiteral("create-household")});
        awaitPass(pairing.refresh());
        QVERIFY2(!pairing.deviceCode().isEmpty(), qPrintable(pairing.assignmentMessageText()));
        parents({QStringLiteral("add-mac"), pairing.deviceCode(), QStringLiteral("书房电脑")});
        const PeerAnswer links =
            parents({QStringLiteral("share-device"), pairing.installation(), computerAccount});
        const QUuid installation = QUuid::fromString(pairing.installation());
        for (const QString &key : {QStringLiteral("control"), QStringLiteral("activity")})
            awaitCloud(pairing.service().acceptHouseholdInvitation(QUrl(links.value(key)), false, installation));
    }

    /// The parents add `name` and place it on this computer.
    void assignChild(const QString &name)
    {
        parents({QStringLiteral("add-child"), name});
        parents({QStringLiteral("assign"), name, pairing.installation()});
        parents({QStringLiteral("reconcile")});
    }
};

/// The home with 小明 assigned to the computer and linked to a local profile, signed in.
struct LinkedChild {
    PairingHome home;
    MacAssignment assignment;
    ChildProfile profile;

    LinkedChild()
    {
        home.joinHousehold();
        home.assignChild(QStringLiteral("小明"));
        const QUuid installation = QUuid::fromString(home.pairing.installation());
        assignment = awaitCloud(home.pairing.service().macAssignments(installation))->assignments.value(0);
        profile = home.session.catalog()->apply(assignment);
        home.session.reloadProfiles();
        home.session.setSelected(profile.id);
    }

    TrainingStore &store() { return *home.session.catalog()->store(profile.id); }
};

} // namespace kivora::test
