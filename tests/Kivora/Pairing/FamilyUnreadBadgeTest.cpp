// The learning window's family badge, fed as the program feeds it: the parents' phone (a
// process of its own on the same cloud folder) writes to one of two linked children; the
// computer's chat pass reads it, the application delegate hands the count to the family
// link, and that child's learning window shows it on the side column's "连接家人". The other
// child's window shows none, and reading the conversation takes the badge away.
#include "tests/Kivora/Pairing/PairingHome.h"

#include "Kivora/App/AppDelegate.h"
#include "Kivora/AppShell/AppUpdates.h"
#include "Kivora/Chat/ChatConversation.h"
#include "Kivora/Chat/MacChat.h"
#include "Kivora/Learning/TrainingViewState.h"
#include "Kivora/Migration/MacMigration.h"
#include "Kivora/ParentAccess/LearningLock.h"
#include "Kivora/ParentAccess/PINChallengeHost.h"
#include "KivoraCore/Session/FamilyLink.h"
#include "tests/support/TestRegistry.h"

#include <QSignalSpy>
#include <QTest>

using namespace kivora;
using namespace kivora::test;

namespace {

/// The badge of the side column's family module in `window`; empty when it shows none.
QString familyBadge(const TrainingViewState &window)
{
    for (const ModuleGroup group : Module::allGroups()) {
        for (const Module &module : window.modules(group)) {
            if (module.id == Trainer::Page::connectFamily)
                return module.badge;
        }
    }
    return QStringLiteral("no family module");
}

/// The profile linked to the computer's assignment of the child other than `taken`.
ChildProfile linkOtherChild(PairingHome &home, const QUuid &taken)
{
    const QUuid installation = QUuid::fromString(home.pairing.installation());
    const auto read = awaitCloud(home.pairing.service().macAssignments(installation));
    for (const MacAssignment &assignment : read->assignments) {
        if (assignment.child.id != taken) {
            const ChildProfile profile = home.session.catalog()->apply(assignment);
            home.session.reloadProfiles();
            return profile;
        }
    }
    return {};
}

} // namespace

class FamilyUnreadBadgeTest : public QObject {
    Q_OBJECT

private slots:
    void aParentsMessageRaisesTheRightChildsBadgeAndReadingLowersIt()
    {
        LinkedChild linked;
        PairingHome &home = linked.home;
        home.assignChild(QStringLiteral("小红"));
        const ChildProfile sister = linkOtherChild(home, linked.assignment.child.id);
        QVERIFY(sister.family);
        const QString contact = home.parents({"chat-phone", "妈妈"}).value("contact");
        QVERIFY(!contact.isEmpty());

        MacChat chat;
        MacMigration migration{false};
        PINChallengeHost challengeHost{home.challenge};
        LearningLock lock{home.admin};
        FamilyLink familyLink;
        AppDelegate delegate({&home.session, &migration, &home.pairing, &chat, &home.boardHosts, &home.player, &lock,
                              &home.admin, &challengeHost, &AppUpdates::shared(), &home.health, &familyLink});
        TrainingViewState brother(home.session, nullptr, home.journal, familyLink);
        brother.setProfileID(linked.profile.id.toString());
        TrainingViewState sisterWindow(home.session, nullptr, home.journal, familyLink);
        sisterWindow.setProfileID(sister.id.toString());

        awaitPass(chat.refresh());
        QVERIFY2(!chat.error(), qPrintable(chat.errorText()));
        QVERIFY(chat.session(linked.profile.id) && chat.session(sister.id));
        QCOMPARE(familyBadge(brother), QString());
        QCOMPARE(familyBadge(sisterWindow), QString());

        QSignalSpy brotherTold(&brother, &TrainingViewState::modulesChanged);
        home.parents({"chat-send", "小明", "晚饭做好了"});
        awaitPass(chat.refresh());
        QVERIFY(!brotherTold.isEmpty());
        QCOMPARE(familyBadge(brother), QStringLiteral("1"));
        QCOMPARE(brother.unreadMessages(), 1);
        QCOMPARE(familyBadge(sisterWindow), QString());

        brotherTold.clear();
        ChatConversation screen(chat.session(linked.profile.id), QUuid::fromString(contact), "妈妈");
        screen.setPhase(ChatConversation::Phase::Active);
        QCOMPARE(screen.messages().size(), 1);
        QVERIFY(!brotherTold.isEmpty());
        QCOMPARE(familyBadge(brother), QString());
        QCOMPARE(brother.unreadMessages(), 0);
    }
};

KIVORA_REGISTER_TEST(FamilyUnreadBadgeTest)
#include "FamilyUnreadBadgeTest.moc"
