// The parent's child profile pages over a real profile store, training databases and
// journal: the profile list, one profile's learning settings and the child PIN form.
#include "Kivora/ParentCenter/ChildPINEditor.h"
#include "Kivora/ParentCenter/HouseholdAssignments.h"
#include "Kivora/ParentCenter/ParentChildProfiles.h"
#include "Kivora/ParentCenter/ParentManagementCenter.h"
#include "Kivora/ParentCenter/ProfileIDText.h"
#include "Kivora/ParentCenter/ProfileLearningSettings.h"
#include "Kivora/Learning/TrainingViewState.h"
#include "KivoraCore/Database/Database.h"
#include "KivoraCore/Profiles/ChildProfiles.h"
#include "tests/Kivora/ParentCenter/ParentCenterTestSupport.h"
#include "tests/support/TestRegistry.h"

#include <QCoroTask>
#include <QSignalSpy>
#include <QTest>

using namespace kivora;
using namespace kivora::test;

namespace {

// The one profile in these tests that belongs to a household. Its nickname can't be changed here,
// its edits carry revisions, and `restrict({})` takes it out of the available profiles, while 小明
// and 小红 stay.
const QUuid householdID = testing::profileID(3);

/// The household as a test plays it: remembers what the page settled and takes the
/// settled child off the session's pending list, or refuses with a given text.
class RecordingHousehold : public HouseholdAssignments {
public:
    // Keeps a reference, so the session must outlive this object. The scene below declares its
    // session first for that reason.
    explicit RecordingHousehold(ChildSession &session)
        : m_session(session)
    {
    }

    // Nothing in the body suspends, so the work is finished by the time the task is handed back. A
    // refusal is thrown inside the coroutine and therefore reaches whoever awaits the task, not
    // the code that merely calls it.
    QCoro::Task<> acceptAssignment(MacAssignment assignment, std::optional<QUuid> localProfile) override
    {
        // Must come before any recording: a refused assignment leaves `accepted`, the pending list
        // and the profiles as they were, which the refusal test checks by still finding one
        // pending child.
        if (refusal)
            throw PairingFailure(*refusal);
        accepted.append({assignment.child.id, localProfile});
        // Filters by child id, not by position. With 501 and 502 waiting, accepting 501 leaves a
        // list holding only 502; an id that isn't in the list changes nothing.
        QList<MacAssignment> rest;
        for (const MacAssignment &waiting : m_session.pending()) {
            if (waiting.child.id != assignment.child.id)
                rest.append(waiting);
        }
        m_session.setPending(rest);
        m_session.reloadProfiles();
        co_return;
    }

    // Only counts. The page calls it after a settled assignment, so tests wait for this number to
    // know that `acceptAssignment` has already run, and a count of 0 shows that a refusal stopped
    // the page earlier.
    QCoro::Task<> refresh() override
    {
        ++refreshes;
        co_return;
    }

    // When set, every accept fails with this text; when empty, accepts succeed.
    std::optional<QString> refusal;
    // One entry per successful accept, in order: the household child's id and the local profile it
    // was linked to, or nullopt when the parent chose no local profile.
    QList<std::pair<QUuid, std::optional<QUuid>>> accepted;
    int refreshes = 0;

private:
    ChildSession &m_session;
};

// Child ids are offset by 500, so number 1 becomes `profileID(501)` and can't be mistaken for a
// profile such as `householdID`, number 3. All assignments share one family id.
MacAssignment assignmentOf(int number, const QString &name)
{
    MacAssignment assignment;
    assignment.family = testing::profileID(900);
    assignment.child.id = testing::profileID(500 + number);
    assignment.child.name = name;
    return assignment;
}

QString textOf(const QUuid &id)
{
    return ProfileIDText::of(id);
}

/// The journal's last line.
QJsonObject lastCentreJournalLine()
{
    // An empty journal gives an empty object, whose values read as empty strings. A test that
    // expects an action then fails on the comparison instead of reading past the end of a list.
    const QList<QJsonObject> lines = centreJournal();
    return lines.isEmpty() ? QJsonObject() : lines.constLast();
}

// The raw bytes of the stored profiles. Comparing them before and after a call shows whether
// anything was written, even where the page displays the same values. A file that can't be opened
// reads as empty.
QByteArray profilesFile()
{
    QFile file(QDir(AppPaths::dataRoot()).filePath(QString::fromLatin1(ChildProfiles::fileName)));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Searches the catalog rather than the session's list, so it still finds a household profile after
// `restrict({})` has made it unavailable. An unknown id ends the whole test run, since no valid
// reference could be returned.
const ChildProfile &storedProfile(ChildSession &session, const QUuid &id)
{
    for (const ChildProfile &profile : session.catalog()->profiles()) {
        if (profile.id == id)
            return profile;
    }
    qFatal("no stored profile");
}

/// A parent verification answered at once with `answer`, counting the titles asked.
ChildPINEditor::ParentCheck answeringParent(bool answer, QStringList &asked)
{
    // `answer` is copied and fixed, but `asked` is held by reference, so the list must be declared
    // before the editor that uses it. The captures live in the lambda object, not in the
    // coroutine; reading them after a suspension would require that object to be alive still.
    return [answer, &asked](QString title) -> QCoro::Task<bool> {
        asked.append(title);
        co_return answer;
    };
}

/// Gives 小明 the sign-in PIN `pin` in the store.
void protectXiaoming(ChildSession &session, const QString &pin)
{
    // Uses the reset call because it needs no current PIN. The wait makes sure the PIN is stored
    // before the session reloads; otherwise the session could go on showing an unprotected
    // profile.
    QCoro::waitFor(session.catalog()->resetChildPIN(storedProfile(session, xiaoming), pin));
    session.reloadProfiles();
}

/// The profile list over a fresh session, with the household played by the test.
struct ProfilesPageScene {
    // The order of these members matters: the household and the page take references to the ones
    // above them, and destruction runs from the bottom up, so the page goes first and the session
    // last.
    ChildSession session{false};
    MacActivityLog log{UserDefaults::standard()};
    RecordingHousehold household{session};
    ParentChildProfiles page{session, log, household};
};

/// A child PIN form of `profile` over a fresh session, whose parent verification records
/// each title asked and answers `answer`; 小明 has the child PIN `pin` when given.
struct PINFormScene {
    explicit PINFormScene(const QUuid &profile, const std::optional<QString> &pin = std::nullopt)
    {
        // Comes before the form is given its profile, so that the form opens on a profile that is
        // already protected and asks for the current PIN.
        if (pin)
            protectXiaoming(session, *pin);
        editor.setProfileIDText(textOf(profile));
    }

    ChildSession session{false};
    MacActivityLog log{UserDefaults::standard()};
    QStringList asked;
    // Read at the moment the form asks, unlike the fixed answer of `answeringParent`. A test can
    // therefore decline the first verification and grant the next one on the same form.
    bool answer = true;
    // The lambda captures `this`, so the scene must stay where it was built; a copied or moved
    // scene would have a form that still writes to the old object's `asked`.
    ChildPINEditor editor{session, log, [this](QString title) -> QCoro::Task<bool> {
                              asked.append(title);
                              co_return answer;
                          }};
};

} // namespace

// QtTest runs each private slot as a test, and a slot whose name ends in `_data` supplies the rows
// for the slot of the same name. `init` and `cleanup` surround every row, so no row sees what
// another one stored.
class ChildProfilePagesTest : public QObject {
    Q_OBJECT

private slots:
    // Gives each test its own starting data. The checks for an empty journal, for grade 1 and for
    // the list 小明, 小红, 家庭孩子 depend on this.
    void init() { prepareCentreData(); }
    // QtTest calls this after a failed check too, so the shared Keychain backend is reset
    // whichever way a test ends.
    void cleanup() { Keychain::setSharedBackendForTesting(nullptr); }

    // The profile list.

    void createdProfileIsAppendedChosenAndJournaled()
    {
        ProfilesPageScene scene;
        ChildSession &session = scene.session;
        ParentChildProfiles &page = scene.page;
        // An error left from earlier, so that the empty error after `createProfile` proves that a
        // success clears it rather than that none was ever set.
        session.setError(QStringLiteral("旧的问题"));
        // Spaces and a line break around the nickname: the list, the file and the journal must all
        // hold the trimmed 小刚. Renaming differs, as its journal line keeps the text as typed.
        page.setNewName(QStringLiteral("  小刚 \n"));
        QVERIFY(page.canCreate());
        page.createProfile();

        QCOMPARE(page.profileNames(),
                 (QStringList{QStringLiteral("小明"), QStringLiteral("小红"), QStringLiteral("家庭孩子"),
                              QStringLiteral("小刚")}));
        // A new profile is appended, so the last one is the one just created. Its id is then
        // expected both as the page's choice and in the journal line.
        const ChildProfile created = session.profiles().constLast();
        QCOMPARE(page.selection(), std::optional<QUuid>(created.id));
        QCOMPARE(page.newName(), QString());
        QCOMPARE(page.error(), QString());
        QCOMPARE(page.pinState(), QStringLiteral("未设置"));
        QCOMPARE(page.pinButtonTitle(), QStringLiteral("设置孩子 PIN"));
        QVERIFY(profilesFile().contains("小刚"));
        // A profile created here belongs to this computer alone and has no family link.
        QVERIFY(!created.family);

        const QJsonObject line = lastCentreJournalLine();
        QCOMPARE(line.value("actor").toString(), QStringLiteral("家长"));
        QCOMPARE(line.value("action").toString(), QStringLiteral("创建孩子档案"));
        QCOMPARE(line.value("detail").toString(), QStringLiteral("小刚"));
        QCOMPARE(line.value("loggedModule").toString(), QStringLiteral("management"));
        QCOMPARE(line.value("profileID").toString(), textOf(created.id));
    }

    void blankNicknameIsRefusedAndKept()
    {
        ProfilesPageScene scene;
        ChildSession &session = scene.session;
        ParentChildProfiles &page = scene.page;
        // Chooses a profile other than the default, so that a selection moved or reset by the
        // refused creation would be noticed.
        page.setSelection(xiaohong);
        const QByteArray before = profilesFile();
        page.setNewName(QStringLiteral(" \n\t "));
        QVERIFY(!page.canCreate());
        page.createProfile();
        QCOMPARE(page.error(), QStringLiteral("请填写孩子昵称。"));
        QCOMPARE(session.errorText(), QStringLiteral("请填写孩子昵称。"));
        // The typed text stays exactly as entered, white space included, so the parent can correct
        // it. A successful creation empties the field instead.
        QCOMPARE(page.newName(), QStringLiteral(" \n\t "));
        QCOMPARE(page.selection(), std::optional<QUuid>(xiaohong));
        QCOMPARE(profilesFile(), before);
        QCOMPARE(centreJournal().size(), 0);
    }

    void unavailableProfilesLeaveThePageButKeepTheirData()
    {
        ProfilesPageScene scene;
        ChildSession &session = scene.session;
        ParentChildProfiles &page = scene.page;
        // Opens the PIN form on the very profile that is about to become unavailable, since the
        // form must not stay open for a child the list no longer offers.
        page.setSelection(householdID);
        page.openPINEditor();
        QVERIFY(page.editorOpen());

        // The household no longer assigns its child to this computer.
        session.catalog()->restrict({});
        // `restrict` changes the catalog only; the page follows the session's list, which is
        // renewed here. The tests of refused changes leave this step out in order to get a page
        // that still shows the profile.
        session.reloadProfiles();
        QCOMPARE(page.profileNames(), (QStringList{QStringLiteral("小明"), QStringLiteral("小红")}));
        QVERIFY(!page.hasSelectedProfile());
        QVERIFY(!page.editorOpen());
        QVERIFY(!page.editingPIN());
        // Being unassigned hides a profile but doesn't delete it: its id must still be in the
        // stored file.
        QVERIFY(profilesFile().contains(textOf(householdID).toUtf8()));
    }

    void choosingAnotherProfileClosesThePINEditor()
    {
        ProfilesPageScene scene;
        ChildSession &session = scene.session;
        ParentChildProfiles &page = scene.page;
        ParentManagementCenter centre(session);
        page.setCentre(&centre);
        // The centre keeps the choice: the page reads and changes the same value.
        QCOMPARE(page.selection(), std::optional<QUuid>(xiaoming));
        page.openPINEditor();
        QCOMPARE(page.editingPIN(), std::optional<QUuid>(xiaoming));
        // The change comes from the centre, not from the page's own setter, so the page has to
        // react to the centre's choice in order to close the form.
        centre.setSelectedChild(xiaohong);
        QCOMPARE(page.selection(), std::optional<QUuid>(xiaohong));
        QVERIFY(!page.editorOpen());
        QVERIFY(!page.editingPIN());
        page.setSelection(xiaoming);
        QCOMPARE(centre.selectedChild(), std::optional<QUuid>(xiaoming));

        // A choice that names no available profile shows no settings.
        page.setCentre(nullptr);
        // No profile has this id. The page has no centre by now and accepts the value, but it
        // reports no selected profile, and opening the PIN form then does nothing.
        page.setSelection(testing::profileID(77));
        QVERIFY(!page.hasSelectedProfile());
        page.openPINEditor();
        QVERIFY(!page.editingPIN());
    }

    void pendingHouseholdChildrenOfferTheUnlinkedProfiles()
    {
        ProfilesPageScene scene;
        ChildSession &session = scene.session;
        ParentChildProfiles &page = scene.page;
        RecordingHousehold &household = scene.household;
        QVERIFY(page.pending().isEmpty());
        session.setPending({assignmentOf(1, QStringLiteral("朵朵")), assignmentOf(2, QStringLiteral("乐乐"))});

        // Each waiting child becomes one section, in the order of the pending list. The position
        // of a section is the index that `accept` takes.
        const QVariantList sections = page.pending();
        QCOMPARE(sections.size(), 2);
        const QVariantMap first = sections.at(0).toMap();
        QCOMPARE(first.value("header").toString(), QStringLiteral("关联家庭孩子「朵朵」"));
        QStringList titles;
        for (const QVariant &link : first.value("links").toList())
            titles.append(link.toMap().value("title").toString());
        // The household's own profile is already linked and is never offered.
        QCOMPARE(titles, (QStringList{QStringLiteral("关联本机档案 小明"), QStringLiteral("关联本机档案 小红")}));

        // The index refers to the list as it is now. Settling 朵朵 at 0 moves 乐乐 from 1 to 0, which
        // is why the second call passes 0 again.
        page.accept(0, textOf(xiaohong));
        // `accept` gives no task to wait for, so the test polls. Refreshing follows accepting, so
        // once the count is 1 the recorded link and the shorter pending list can be checked
        // directly.
        QTRY_COMPARE(household.refreshes, 1);
        QCOMPARE(household.accepted.size(), 1);
        QCOMPARE(household.accepted.constFirst().first, testing::profileID(501));
        QCOMPARE(household.accepted.constFirst().second, std::optional<QUuid>(xiaohong));
        QCOMPARE(page.pending().size(), 1);
        QCOMPARE(page.pending().constFirst().toMap().value("header").toString(),
                 QStringLiteral("关联家庭孩子「乐乐」"));

        // An empty id text means that no local profile is to be linked; it reaches the household
        // as nullopt, not as an empty id.
        page.accept(0, QString());
        QTRY_COMPARE(household.refreshes, 2);
        QVERIFY(!household.accepted.constLast().second);
        QVERIFY(page.pending().isEmpty());
        // The page itself writes no journal line for a settled assignment.
        QCOMPARE(centreJournal().size(), 0);
    }

    void refusedSettlingKeepsTheChildPendingWithoutASync()
    {
        ProfilesPageScene scene;
        ChildSession &session = scene.session;
        ParentChildProfiles &page = scene.page;
        RecordingHousehold &household = scene.household;
        // Set before `accept`, so the household throws. The page must catch the failure, show its
        // text and skip the refresh.
        household.refusal = HouseholdAssignments::assignmentChanged;
        session.setPending({assignmentOf(1, QStringLiteral("朵朵"))});
        page.accept(0, QString());
        QTRY_COMPARE(page.error(), QStringLiteral("家庭分配已变化，请刷新后重新选择。"));
        QCOMPARE(household.refreshes, 0);
        QCOMPARE(page.pending().size(), 1);
    }

    // The learning settings.

    void localProfileRenameTrimsAndJournalsTheTypedText()
    {
        ChildSession session(false);
        MacActivityLog log(UserDefaults::standard());
        ProfileLearningSettings settings(session, log);
        settings.setProfileIDText(textOf(xiaoming));
        QCOMPARE(settings.title(), QStringLiteral("本机档案与学习设置"));
        QVERIFY(settings.nameEditable());
        QCOMPARE(settings.name(), QStringLiteral("小明"));
        // The field still holds the stored nickname, so there is nothing to save. A blank text
        // can't be saved either.
        QVERIFY(!settings.canSaveName());
        settings.setName(QStringLiteral(" \n "));
        QVERIFY(!settings.canSaveName());

        settings.setName(QStringLiteral("  明明 "));
        QVERIFY(settings.canSaveName());
        settings.saveName();
        // Only the stored nickname is trimmed. The journal detail below has three spaces after the
        // arrow: one belongs to the separator and two were typed, and the typed space at the end
        // is kept as well.
        QCOMPARE(storedProfile(session, xiaoming).name, QStringLiteral("明明"));
        QCOMPARE(settings.name(), QStringLiteral("明明"));
        QCOMPARE(settings.error(), QString());
        const QJsonObject line = lastCentreJournalLine();
        QCOMPARE(line.value("action").toString(), QStringLiteral("修改孩子昵称"));
        QCOMPARE(line.value("detail").toString(), QStringLiteral("小明 →   明明 "));
        QCOMPARE(line.value("loggedModule").toString(), QStringLiteral("management"));
        QCOMPARE(line.value("actor").toString(), QStringLiteral("家长"));
    }

    void householdProfileEditsCarryRevisions()
    {
        ChildSession session(false);
        MacActivityLog log(UserDefaults::standard());
        ProfileLearningSettings settings(session, log);
        settings.setProfileIDText(textOf(householdID));
        QCOMPARE(settings.title(), QStringLiteral("家庭档案与学习设置"));
        QVERIFY(!settings.nameEditable());
        // The setter accepts the text even for a household profile; `saveName` is what refuses it,
        // so the rule holds even if something calls it past the disabled field.
        settings.setName(QStringLiteral("新名字"));
        settings.saveName();
        QCOMPARE(settings.error(), QStringLiteral("请在家长端修改家庭档案。"));
        QCOMPARE(centreJournal().size(), 0);

        // Three different settings, one change each. All three revisions are expected to be 1, not
        // 1, 2 and 3, so each setting counts its own changes.
        settings.changeGrade(4);
        settings.changeInputMethod(ProfileLearningSettings::Off);
        settings.changeReadingUnlock(true);
        const ChildProfile &stored = storedProfile(session, householdID);
        QCOMPARE(stored.gradeRevision, std::optional<qint64>(1));
        // Checked first because the lines below dereference these optionals.
        QVERIFY(stored.accessEdit && stored.accessEdit->inputMethod && stored.accessEdit->reading);
        QCOMPARE(stored.accessEdit->inputMethod->value, std::optional<bool>(false));
        QCOMPARE(stored.accessEdit->inputMethod->revision, qint64(1));
        QCOMPARE(stored.accessEdit->reading->value, std::optional<bool>(true));
        QCOMPARE(stored.accessEdit->reading->revision, qint64(1));
        QCOMPARE(settings.grade(), 4);
        QCOMPARE(settings.inputMethodChoice(), int(ProfileLearningSettings::Off));

        // A profile of this computer alone keeps no revisions.
        settings.setProfileIDText(textOf(xiaohong));
        settings.changeGrade(5);
        settings.changeInputMethod(ProfileLearningSettings::On);
        // The grade and the input method were changed just as for the household profile, yet
        // neither a grade revision nor an access edit may appear here.
        QVERIFY(!storedProfile(session, xiaohong).gradeRevision);
        QVERIFY(!storedProfile(session, xiaohong).accessEdit);
    }

    void changesAreJournaledEvenWhenNothingChanges_data()
    {
        // `kind` picks the call: 0 changes the grade, 1 the input method, anything else the
        // reading unlock, for which a `value` of 1 means on.
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("value");
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("detail");
        QTest::addColumn<bool>("fileChanges");
        QTest::newRow("grade 1 in force") << 0 << 1 << "修改学习年级" << "小明 · 1 年级" << false;
        QTest::newRow("grade 3") << 0 << 3 << "修改学习年级" << "小明 · 3 年级" << true;
        // By grade is what the form already shows, yet the file is expected to change: the first
        // explicit choice gets stored even when it matches the default. Grade 1 above is the
        // opposite case, as choosing it again leaves the file alone.
        QTest::newRow("input method by grade") << 1 << int(ProfileLearningSettings::ByGrade) << "修改中文输入法跟打"
                                               << "随年级" << true;
        QTest::newRow("input method on") << 1 << int(ProfileLearningSettings::On) << "修改中文输入法跟打"
                                         << "开启" << true;
        QTest::newRow("input method off") << 1 << int(ProfileLearningSettings::Off) << "修改中文输入法跟打"
                                          << "关闭" << true;
        QTest::newRow("reading on") << 2 << 1 << "提前解锁阅读打字" << "小明" << true;
        // 小明 starts without an early unlock, and withdrawing it still writes the file, because a
        // parent's "no" is stored as a decision of its own and differs from no decision.
        QTest::newRow("reading off") << 2 << 0 << "撤销提前解锁阅读打字" << "小明" << true;
    }

    void changesAreJournaledEvenWhenNothingChanges()
    {
        QFETCH(int, kind);
        QFETCH(int, value);
        QFETCH(QString, action);
        QFETCH(QString, detail);
        QFETCH(bool, fileChanges);
        ChildSession session(false);
        MacActivityLog log(UserDefaults::standard());
        ProfileLearningSettings settings(session, log);
        settings.setProfileIDText(textOf(xiaoming));
        QCOMPARE(settings.grade(), 1);
        QCOMPARE(settings.inputMethodChoice(), int(ProfileLearningSettings::ByGrade));
        // Taken after the form has loaded its profile, so that only the change under test can make
        // the bytes differ.
        const QByteArray before = profilesFile();
        if (kind == 0)
            settings.changeGrade(value);
        else if (kind == 1)
            settings.changeInputMethod(value);
        else
            settings.changeReadingUnlock(value == 1);
        QCOMPARE(settings.error(), QString());
        QCOMPARE(profilesFile() != before, fileChanges);
        const QJsonObject line = lastCentreJournalLine();
        QCOMPARE(line.value("action").toString(), action);
        QCOMPARE(line.value("detail").toString(), detail);
        QCOMPARE(line.value("loggedModule").toString(), QStringLiteral("management"));

        // Choosing the value in force again stores nothing and is journaled again.
        const QByteArray after = profilesFile();
        // The journal grows by exactly one line for the repeated choice although the file stays
        // the same: it records what the parent did, not what was altered.
        const qsizetype lines = centreJournal().size();
        if (kind == 0)
            settings.changeGrade(value);
        else if (kind == 1)
            settings.changeInputMethod(value);
        else
            settings.changeReadingUnlock(value == 1);
        QCOMPARE(profilesFile(), after);
        QCOMPARE(centreJournal().size(), lines + 1);
    }

    void refusedChangesShowTheirTextAndJournalNothing_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("value");
        QTest::addColumn<bool>("unassign");
        QTest::addColumn<QString>("error");
        // 7 and 0 lie just outside the accepted grades 1 to 6. The unassigned row uses the valid
        // grade 2, so its error can only come from the missing assignment.
        QTest::newRow("grade 7") << 0 << 7 << false << "请选择小学一年级至六年级。";
        QTest::newRow("grade 0") << 0 << 0 << false << "请选择小学一年级至六年级。";
        QTest::newRow("grade after unassigning") << 0 << 2 << true << "此档案目前未分配给本机。";
        QTest::newRow("input method after unassigning") << 1 << 1 << true << "档案已变化，请重新选择。";
        QTest::newRow("reading after unassigning") << 2 << 1 << true << "档案已变化，请重新选择。";
    }

    void refusedChangesShowTheirTextAndJournalNothing()
    {
        QFETCH(int, kind);
        QFETCH(int, value);
        QFETCH(bool, unassign);
        QFETCH(QString, error);
        ChildSession session(false);
        MacActivityLog log(UserDefaults::standard());
        ProfileLearningSettings settings(session, log);
        settings.setProfileIDText(textOf(householdID));
        // The store no longer assigns the child here; the page still shows it.
        if (unassign)
            session.catalog()->restrict({});
        const QByteArray before = profilesFile();
        // Created after the profile is set, so it counts only signals caused by the refused
        // change.
        QSignalSpy shown(&settings, &ProfileLearningSettings::profileChanged);
        if (kind == 0)
            settings.changeGrade(value);
        else if (kind == 1)
            settings.changeInputMethod(value);
        else
            settings.changeReadingUnlock(value == 1);
        QCOMPARE(settings.error(), error);
        QCOMPARE(profilesFile(), before);
        QCOMPARE(centreJournal().size(), 0);
        // The pickers are told to show the values in force again.
        QVERIFY(shown.count() > 0);
        // The refused grade isn't kept in the form either; it goes on reporting the stored one.
        QCOMPARE(settings.grade(), 1);
    }

    void settingsReachTheSignedInChildsCourse()
    {
        ChildSession session(false);
        MacActivityLog log(UserDefaults::standard());
        // 小明 has no PIN here, so an empty one signs in. An empty failure text means success.
        QCOMPARE(testing::failureOf(session.signIn(xiaoming, QString(), QStringLiteral("点选免 PIN 档案"))),
                 QString());
        TrainingViewState course(session, nullptr, log);
        course.setProfileID(textOf(xiaoming));
        QCOMPARE(course.grade(), 1);
        QVERIFY(!course.inputMethodUnlock());
        ProfileLearningSettings settings(session, log);
        settings.setProfileIDText(textOf(xiaoming));
        // Nothing is called on `course` between this change and the checks, so it has to pick up
        // the new grade by itself. Grade 4 brings the input method with it, while grade 1 did not.
        settings.changeGrade(4);
        QCOMPARE(course.grade(), 4);
        QVERIFY(course.inputMethodUnlock());
        // An explicit choice overrides the grade: the child stays in grade 4, but the input method
        // is locked again.
        settings.changeInputMethod(ProfileLearningSettings::Off);
        QVERIFY(!course.inputMethodUnlock());
    }

    void progressDecidesTheReadingRow()
    {
        ChildSession session(false);
        MacActivityLog log(UserDefaults::standard());
        ProfileLearningSettings settings(session, log);
        settings.setProfileIDText(textOf(xiaoming));
        QVERIFY(settings.hasProgress());
        QVERIFY(!settings.readingPassed());
        QVERIFY(!settings.readingUnlocked());

        // The child's own early unlock shows until the parent decides.
        session.catalog()->store(xiaoming)->unlockReading();
        // The form keeps the progress it read earlier, so a change made directly in the training
        // store shows only after loading again.
        settings.loadProgress();
        QVERIFY(settings.readingUnlocked());
        settings.changeReadingUnlock(false);
        // A stored false differs from an unset value. Unset lets the child's own unlock count;
        // false overrules it, so the row shows locked although the training store still holds that
        // unlock.
        QCOMPARE(storedProfile(session, xiaoming).learning->readingUnlocked, std::optional<bool>(false));
        QVERIFY(!settings.readingUnlocked());

        // Lesson 4 cleared opens reading for good.
        session.catalog()->store(xiaoming)->queue().write(
            [](Database &database) { database.execute("INSERT INTO levels VALUES (4, 3, 1)"); });
        // The parent's stored false is still in place, so this shows that a cleared lesson 4
        // outranks it.
        settings.loadProgress();
        QVERIFY(settings.readingPassed());
        QVERIFY(settings.readingUnlocked());
    }

    void unreadableTrainingDatabaseHidesTheReadingRow()
    {
        // A folder where 小红's database belongs: it cannot be opened.
        QDir(AppPaths::dataRoot()).mkpath(ChildProfile::make(xiaohong, QString()).databaseFileName());
        ChildSession session(false);
        MacActivityLog log(UserDefaults::standard());
        ProfileLearningSettings settings(session, log);
        // Choosing the profile already tries to read its progress; the failure appears as an error
        // text and a missing reading row, not as an exception.
        settings.setProfileIDText(textOf(xiaohong));
        QVERIFY(!settings.hasProgress());
        QVERIFY(!settings.error().isEmpty());
        // The other rows still work and clear the error.
        settings.changeGrade(2);
        // The grade lives with the profile, not in the training database, so it can be saved here,
        // and the success replaces the earlier loading error.
        QCOMPARE(settings.error(), QString());
        QCOMPARE(storedProfile(session, xiaohong).grade(), qint64(2));
    }

    // The child PIN form.

    void settingAPINForAProfileWithoutOne_data()
    {
        QTest::addColumn<QString>("newPIN");
        QTest::addColumn<QString>("confirmPIN");
        QTest::addColumn<QString>("error");
        QTest::newRow("four digits") << "1234" << "1234" << QString();
        QTest::newRow("six digits") << "123456" << "123456" << QString();
        QTest::newRow("entries differ") << "1234" << "1243" << "两次输入的新 PIN 不一致。";
        // Two empty entries are equal and pass the comparison, so it is the 4–6 digit rule that
        // refuses them.
        QTest::newRow("both empty") << "" << "" << "请输入 4–6 位数字 PIN。";
        QTest::newRow("three digits") << "123" << "123" << "请输入 4–6 位数字 PIN。";
        QTest::newRow("seven digits") << "1234567" << "1234567" << "请输入 4–6 位数字 PIN。";
        QTest::newRow("letters") << "12a4" << "12a4" << "请输入 4–6 位数字 PIN。";
        // These characters are digits in Unicode too, so a general digit test would let them
        // through; only 0 to 9 may count.
        QTest::newRow("full-width digits") << "１２３４" << "１２３４" << "请输入 4–6 位数字 PIN。";
    }

    void settingAPINForAProfileWithoutOne()
    {
        QFETCH(QString, newPIN);
        QFETCH(QString, confirmPIN);
        QFETCH(QString, error);
        PINFormScene scene(xiaoming);
        ChildSession &session = scene.session;
        ChildPINEditor &editor = scene.editor;
        QCOMPARE(editor.heading(), QStringLiteral("小明的登录 PIN"));
        QVERIFY(!editor.hasPIN());
        QVERIFY(!editor.changingExisting());
        QSignalSpy dismissed(&editor, &ChildPINEditor::dismissed);
        editor.setNewPIN(newPIN);
        editor.setConfirmPIN(confirmPIN);
        editor.save();
        // `save` only starts the work. Error, journal and stored profile are final once `working`
        // is false again.
        QTRY_VERIFY(!editor.working());
        QCOMPARE(editor.error(), error);
        if (error.isEmpty()) {
            QCOMPARE(dismissed.count(), 1);
            QVERIFY(storedProfile(session, xiaoming).isProtected());
            // Looks at the session's own list as well: the form must renew it, not just write to
            // the catalog.
            QVERIFY(session.profiles().constFirst().isProtected());
            const QJsonObject line = lastCentreJournalLine();
            QCOMPARE(line.value("action").toString(), QStringLiteral("保存孩子 PIN"));
            QCOMPARE(line.value("detail").toString(), QStringLiteral("小明"));
            QCOMPARE(line.value("loggedModule").toString(), QStringLiteral("security"));
            QCOMPARE(line.value("actor").toString(), QStringLiteral("家长"));
        } else {
            QCOMPARE(dismissed.count(), 0);
            QVERIFY(!storedProfile(session, xiaoming).isProtected());
            QCOMPARE(editor.newPIN(), newPIN);
            // Differing entries are caught in the form before anything is attempted, so no journal
            // line appears. The digit rule fails during the actual change, which is journaled as a
            // failed one with its reason.
            if (error == ChildPINEditor::entriesDiffer) {
                QCOMPARE(centreJournal().size(), 0);
            } else {
                QCOMPARE(lastCentreJournalLine().value("action").toString(), QStringLiteral("修改孩子 PIN 失败"));
                QCOMPARE(lastCentreJournalLine().value("detail").toString(), QStringLiteral("小明 · ") + error);
            }
        }
        // Setting a first PIN asks for no parent verification.
        QVERIFY(scene.asked.isEmpty());
    }

    void changeAndTurnOffNeedTheCurrentPIN()
    {
        PINFormScene scene(xiaoming, QStringLiteral("2468"));
        ChildSession &session = scene.session;
        ChildPINEditor &editor = scene.editor;
        QVERIFY(editor.changingExisting());

        // A correct current PIN with an unacceptable new one: refused after the check.
        editor.setCurrentPIN(QStringLiteral("2468"));
        // Calls the step behind `save` directly, past the comparison of the two entries. An empty
        // string is a new PIN that happens to be invalid, whereas nullopt would turn the PIN off.
        // The refusal goes to `error`; the task itself doesn't fail.
        QCOMPARE(QCoro::waitFor(testing::failureTextOf(editor.savePIN(QString()))), QString());
        QCOMPARE(editor.error(), QStringLiteral("请输入 4–6 位数字 PIN。"));

        // The current PIN isn't typed again: the one entered above is still in the form after the
        // refusal.
        editor.setNewPIN(QStringLiteral("97531"));
        editor.setConfirmPIN(QStringLiteral("97531"));
        QSignalSpy dismissed(&editor, &ChildPINEditor::dismissed);
        editor.save();
        QTRY_COMPARE(dismissed.count(), 1);
        QCOMPARE(lastCentreJournalLine().value("action").toString(), QStringLiteral("保存孩子 PIN"));
        // Signing in with the new PIN proves that 97531 was stored, not merely that some PIN
        // exists.
        QCOMPARE(QCoro::waitFor(testing::failureTextOf(session.catalog()->login(xiaoming, QStringLiteral("97531")))),
                 QString());

        QStringList asked;
        // A second form for the same child, with its own list of titles. Turning the PIN off needs
        // the current one, now 97531, and the empty lists show that neither form asked for a
        // parent verification.
        ChildPINEditor closing(session, scene.log, answeringParent(true, asked));
        closing.setProfileIDText(textOf(xiaoming));
        closing.setCurrentPIN(QStringLiteral("97531"));
        QSignalSpy closed(&closing, &ChildPINEditor::dismissed);
        closing.turnOff();
        QTRY_COMPARE(closed.count(), 1);
        QVERIFY(!storedProfile(session, xiaoming).isProtected());
        QVERIFY(!closing.hasPIN());
        QCOMPARE(lastCentreJournalLine().value("action").toString(), QStringLiteral("关闭孩子 PIN"));
        QCOMPARE(lastCentreJournalLine().value("detail").toString(), QStringLiteral("小明"));
        QVERIFY(asked.isEmpty() && scene.asked.isEmpty());
    }

    void wrongCurrentPINsLockTheCheckOut()
    {
        PINFormScene scene(xiaoming, QStringLiteral("2468"));
        ChildSession &session = scene.session;
        ChildPINEditor &editor = scene.editor;
        editor.setCurrentPIN(QStringLiteral("1111"));
        // nullopt asks to turn the PIN off, so a check that let 1111 through would leave the
        // profile unprotected. Each wrong try raises the stored count by one and is journaled.
        for (int attempt = 1; attempt <= 3; ++attempt) {
            QCoro::waitFor(editor.savePIN(std::nullopt));
            QCOMPARE(editor.error(), QStringLiteral("孩子 PIN 不正确。"));
            QCOMPARE(storedProfile(session, xiaoming).attempts.failures, qint64(attempt));
            QCOMPARE(lastCentreJournalLine().value("detail").toString(), QStringLiteral("小明 · 孩子 PIN 不正确。"));
        }
        QVERIFY(storedProfile(session, xiaoming).isProtected());
        const Date until = storedProfile(session, xiaoming).attempts.until;
        // The third failure locks for about five minutes: 300 seconds, with 10 on either side for
        // the time the test itself takes.
        QVERIFY(until > Date::now().addingSeconds(290));
        QVERIFY(until < Date::now().addingSeconds(310));

        // Locked: the right PIN is not even checked, here nor at the child's sign-in.
        editor.setCurrentPIN(QStringLiteral("2468"));
        QCoro::waitFor(editor.savePIN(std::nullopt));
        QVERIFY(editor.error().startsWith(QStringLiteral("尝试次数过多，请在 ")));
        QVERIFY(editor.error().endsWith(QStringLiteral(" 后重试。")));
        // A try during the lock isn't counted, so repeated tries don't add to the three failures.
        QCOMPARE(storedProfile(session, xiaoming).attempts.failures, qint64(3));
        QVERIFY(storedProfile(session, xiaoming).isProtected());
        // Sign-in gives the same text, time included, so both places obey one stored lock.
        QCOMPARE(QCoro::waitFor(testing::failureTextOf(session.catalog()->login(xiaoming, QStringLiteral("2468")))),
                 editor.error());
    }

    void forgottenPINIsResetAfterTheParentVerifies()
    {
        PINFormScene scene(xiaoming, QStringLiteral("2468"));
        ChildSession &session = scene.session;
        ChildPINEditor &editor = scene.editor;
        // A reference, so it shows titles that are added later.
        const QStringList &asked = scene.asked;
        scene.answer = false;
        // Switches the form to resetting, where the parent's verification takes the place of the
        // current PIN; `changingExisting` turns false for that reason.
        editor.forgetPIN();
        QVERIFY(editor.resetting());
        QVERIFY(!editor.changingExisting());

        // Differing entries are refused before any verification.
        editor.setNewPIN(QStringLiteral("1357"));
        editor.setConfirmPIN(QStringLiteral("1375"));
        editor.save();
        QCOMPARE(editor.error(), QStringLiteral("两次输入的新 PIN 不一致。"));
        QVERIFY(asked.isEmpty());

        // Not verified: nothing changes and nothing is said.
        editor.setConfirmPIN(QStringLiteral("1357"));
        editor.forgetPIN();
        // Called directly so that the test can wait for its end. A declined verification leaves no
        // signal or message to wait for.
        QCoro::waitFor(editor.resetPIN());
        QCOMPARE(asked, QStringList{QStringLiteral("重置「小明」的登录 PIN")});
        QCOMPARE(editor.error(), QString());
        QVERIFY(editor.resetting());
        QCOMPARE(editor.newPIN(), QStringLiteral("1357"));

        // Verified: an unacceptable PIN is refused afterwards, without a journal line.
        scene.answer = true;
        // Both entries are empty and so equal; the digit rule has to refuse them, and it does so
        // only after the parent was asked a second time.
        editor.setNewPIN(QString());
        editor.setConfirmPIN(QString());
        QCoro::waitFor(editor.resetPIN());
        QCOMPARE(asked.size(), 2);
        QCOMPARE(editor.error(), QStringLiteral("请输入 4–6 位数字 PIN。"));
        // Covers all the refusals so far. Failed resets leave no line, unlike failed changes with
        // the current PIN.
        QCOMPARE(centreJournal().size(), 0);

        editor.setNewPIN(QStringLiteral("1357"));
        editor.setConfirmPIN(QStringLiteral("1357"));
        QSignalSpy dismissed(&editor, &ChildPINEditor::dismissed);
        editor.save();
        QTRY_COMPARE(dismissed.count(), 1);
        QCOMPARE(lastCentreJournalLine().value("action").toString(), QStringLiteral("家长重置孩子 PIN"));
        // A reset is journaled without a detail, whereas saving or turning off a PIN names the
        // child.
        QCOMPARE(lastCentreJournalLine().value("detail").toString(), QString());
        QCOMPARE(lastCentreJournalLine().value("loggedModule").toString(), QStringLiteral("security"));
        QCOMPARE(QCoro::waitFor(testing::failureTextOf(session.catalog()->login(xiaoming, QStringLiteral("1357")))),
                 QString());
    }

    void resetOfAProfileThatMovedIsRefused()
    {
        PINFormScene scene(householdID);
        ChildSession &session = scene.session;
        ChildPINEditor &editor = scene.editor;
        editor.forgetPIN();
        editor.setNewPIN(QStringLiteral("8642"));
        editor.setConfirmPIN(QStringLiteral("8642"));
        // Happens while the form is open, and the session isn't reloaded, so the form still holds
        // the profile. The scene's parent answers yes, so the refusal must come from the changed
        // assignment.
        session.catalog()->restrict({});
        QCoro::waitFor(editor.resetPIN());
        QCOMPARE(editor.error(), QStringLiteral("孩子档案已变化。"));
        QVERIFY(!storedProfile(session, householdID).isProtected());

        // A change of the same profile names the missing assignment instead.
        QStringList asked;
        ChildPINEditor changing(session, scene.log, answeringParent(true, asked));
        changing.setProfileIDText(textOf(householdID));
        // The same missing assignment as above, but reached by the way that saves a PIN, which
        // reports it with a different text.
        QCoro::waitFor(changing.savePIN(QStringLiteral("8642")));
        QCOMPARE(changing.error(), QStringLiteral("此档案目前未分配给本机。"));
    }
};

// The class with `Q_OBJECT` is defined in this source file, so its generated moc code has to be
// included after it; without that include its meta-object would be undefined when linking.
KIVORA_REGISTER_TEST(ChildProfilePagesTest)
#include "ChildProfilePagesTest.moc"
