/*
 * Shows one child's learning settings and carries a parent's edits into the profile catalogue.
 * Getters look the profile up afresh in the session's published list, so the object itself keeps
 * just the id, the nickname being typed, the progress read last and an error text. Nickname and
 * grade are written to the catalogue directly, while the input method and the reading switch go
 * through applyAccess and updateLearning, which first compare the page with the stored profile.
 * After a successful write, finishChange journals it and reloads the session, whose
 * profilesChanged signal leads back to followProfile.
 */
#include "Kivora/ParentCenter/ProfileLearningSettings.h"

#include "Kivora/ParentCenter/ProfileIDText.h"
#include "KivoraCore/Activity/MacActivityLog.h"
#include "KivoraCore/Foundation/KivoraError.h"
#include "KivoraCore/Profiles/ChildProfiles.h"
#include "KivoraCore/Session/ChildSession.h"
#include "KivoraCore/Training/TrainingStore.h"

#include <exception>

namespace kivora {

namespace {

/// The highest lesson's number that is open once lesson 4 is cleared.
constexpr int readingLesson = 5;

// A number outside the enum falls to the default and counts as ByGrade, which is stored as no
// value at all.
std::optional<bool> inputMethodValue(int choice)
{
    switch (choice) {
    case ProfileLearningSettings::On:
        return true;
    case ProfileLearningSettings::Off:
        return false;
    default:
        return std::nullopt;
    }
}

QString inputMethodDetail(const std::optional<bool> &value)
{
    if (!value)
        return QStringLiteral("随年级");
    return *value ? QStringLiteral("开启") : QStringLiteral("关闭");
}

} // namespace

ProfileLearningSettings::ProfileLearningSettings(QObject *parent)
    : ProfileLearningSettings(ChildSession::shared(), MacActivityLog::shared(), parent)
{
}

ProfileLearningSettings::ProfileLearningSettings(ChildSession &session, MacActivityLog &journal, QObject *parent)
    : QObject(parent)
    , m_session(session)
    , m_journal(journal)
{
    connect(&m_session, &ChildSession::profilesChanged, this, &ProfileLearningSettings::followProfile);
}

QString ProfileLearningSettings::profileIDText() const
{
    return ProfileIDText::of(m_profileID);
}

void ProfileLearningSettings::setProfileIDText(const QString &id)
{
    // Text that is no UUID parses to the null id, so it leaves the page without a child, and a
    // second such call returns early.
    const QUuid profileID(id);
    if (profileID == m_profileID)
        return;
    m_profileID = profileID;
    // Progress and error belong to the previous child and go before the first signal, so a view
    // reading them on profileChanged does not see them beside the new id.
    m_progress.reset();
    m_error.clear();
    const std::optional<ChildProfile> shown = profile();
    // Both names start equal to the stored one; followProfile then leaves later typing alone until
    // the stored nickname itself changes.
    m_followedName = shown ? shown->name : QString();
    m_name = m_followedName;
    emit profileChanged();
    emit nameChanged();
    emit progressChanged();
    emit errorChanged();
    if (shown)
        loadProgress();
}

std::optional<ChildProfile> ProfileLearningSettings::profile() const
{
    return ProfileIDText::find(m_session.profiles(), m_profileID);
}

QString ProfileLearningSettings::title() const
{
    const std::optional<ChildProfile> shown = profile();
    return shown && shown->family ? QStringLiteral("家庭档案与学习设置") : QStringLiteral("本机档案与学习设置");
}

bool ProfileLearningSettings::nameEditable() const
{
    const std::optional<ChildProfile> shown = profile();
    return shown && !shown->family;
}

void ProfileLearningSettings::setName(const QString &name)
{
    if (name == m_name)
        return;
    m_name = name;
    emit nameChanged();
}

bool ProfileLearningSettings::canSaveName() const
{
    // The comparison takes the text untrimmed: with "abc" stored, "abc " can be saved, while
    // blanks alone cannot.
    const std::optional<ChildProfile> shown = profile();
    return shown && m_name != shown->name && !m_name.trimmed().isEmpty();
}

int ProfileLearningSettings::grade() const
{
    const std::optional<ChildProfile> shown = profile();
    return shown ? int(shown->grade()) : 1;
}

QStringList ProfileLearningSettings::gradeTitles()
{
    QStringList titles;
    for (const qint64 grade : LearningSettings::grades)
        titles.append(LearningSettings::gradeTitle(grade));
    return titles;
}

QStringList ProfileLearningSettings::inputMethodTitles()
{
    return {QStringLiteral("随年级（三年级起开启）"), QStringLiteral("开启"), QStringLiteral("关闭")};
}

int ProfileLearningSettings::inputMethodChoice() const
{
    // A missing profile, missing learning settings and an unset input method all read as ByGrade.
    const std::optional<ChildProfile> shown = profile();
    if (!shown || !shown->learning || !shown->learning->inputMethod)
        return ByGrade;
    return *shown->learning->inputMethod ? On : Off;
}

bool ProfileLearningSettings::readingPassed() const
{
    // With `unlocked` at 5 the lesson counts as passed, at 4 it does not, and without loaded
    // progress the answer is false.
    return m_progress && m_progress->unlocked >= readingLesson;
}

bool ProfileLearningSettings::readingUnlocked() const
{
    // The order decides: a passed lesson beats the parent's setting, and an explicit setting beats
    // the override in the progress. With `unlocked` 3, a stored false and an override of true, the
    // switch shows off.
    if (!m_progress)
        return false;
    if (readingPassed())
        return true;
    const std::optional<ChildProfile> shown = profile();
    if (shown && shown->learning && shown->learning->readingUnlocked)
        return *shown->learning->readingUnlocked;
    return m_progress->readingOverride;
}

void ProfileLearningSettings::saveName()
{
    // This copy is taken before the rename, so the journal detail can still give the old nickname
    // next to the new one.
    const std::optional<ChildProfile> shown = profile();
    ChildProfiles *catalog = m_session.catalog();
    if (!shown || !catalog)
        return;
    const QString detail = shown->name + QStringLiteral(" → ") + m_name;
    try {
        catalog->rename(shown->id, m_name);
    } catch (const std::exception &failure) {
        setError(QString::fromUtf8(failure.what()));
        return;
    }
    finishChange(*shown, QStringLiteral("修改孩子昵称"), detail);
}

void ProfileLearningSettings::changeGrade(int grade)
{
    const std::optional<ChildProfile> shown = profile();
    ChildProfiles *catalog = m_session.catalog();
    if (!shown || !catalog)
        return;
    const QString detail = shown->name + QStringLiteral(" · ") + LearningSettings::gradeTitle(grade);
    try {
        catalog->setGrade(grade, shown->id);
    } catch (const std::exception &failure) {
        setError(QString::fromUtf8(failure.what()));
        // The picker shows the grade in force again.
        emit profileChanged();
        return;
    }
    finishChange(*shown, QStringLiteral("修改学习年级"), detail);
}

void ProfileLearningSettings::changeInputMethod(int choice)
{
    const std::optional<bool> value = inputMethodValue(choice);
    applyAccess(QStringLiteral("修改中文输入法跟打"), inputMethodDetail(value),
                [value](LearningSettings &settings) { settings.inputMethod = value; });
}

void ProfileLearningSettings::changeReadingUnlock(bool on)
{
    const std::optional<ChildProfile> shown = profile();
    if (!shown)
        return;
    // Switching off stores an explicit false instead of clearing the value, which keeps
    // readingUnlocked from falling back to the progress override.
    applyAccess(on ? QStringLiteral("提前解锁阅读打字") : QStringLiteral("撤销提前解锁阅读打字"), shown->name,
                [on](LearningSettings &settings) { settings.readingUnlocked = on; });
}

void ProfileLearningSettings::loadProgress()
{
    ChildProfiles *catalog = m_session.catalog();
    if (!catalog || m_profileID.isNull())
        return;
    try {
        // A failed read drops the earlier progress too, so hasProgress turns false and the reading
        // switch shows off beside the error.
        m_progress = catalog->store(m_profileID)->load();
        m_error.clear();
    } catch (const std::exception &failure) {
        m_progress.reset();
        m_error = QString::fromUtf8(failure.what());
    }
    emit progressChanged();
    // readingUnlocked depends on the progress but notifies through profileChanged, so the switch
    // would stay stale without this signal.
    emit profileChanged();
    emit errorChanged();
}

void ProfileLearningSettings::applyAccess(const QString &action, const QString &detail, const LearningChange &change)
{
    const std::optional<ChildProfile> shown = profile();
    if (!shown || !m_session.catalog())
        return;
    try {
        updateLearning(*shown, change);
    } catch (const std::exception &failure) {
        setError(QString::fromUtf8(failure.what()));
        // The picker and the switch show the values in force again.
        emit profileChanged();
        return;
    }
    finishChange(*shown, action, detail);
}

void ProfileLearningSettings::updateLearning(const ChildProfile &shown, const LearningChange &change)
{
    ChildProfiles &catalog = *m_session.catalog();
    const ChildProfile *stored = nullptr;
    // The search runs over the catalogue itself, not the session's published list, because `shown`
    // came from that list and may be out of date.
    for (const ChildProfile &candidate : catalog.profiles()) {
        if (candidate.id == shown.id && candidate.available) {
            stored = &candidate;
            break;
        }
    }
    // Unassigned, linked, unlinked or restored while the page was open.
    if (!stored || stored->family != shown.family || stored->generation != shown.generation)
        throw PairingFailure(profileMoved);
    // Starting from the stored settings keeps the fields that `change` does not touch; starting
    // from empty ones would wipe the input method whenever the reading switch is used.
    LearningSettings settings = stored->learning.value_or(LearningSettings());
    change(settings);
    catalog.setLearning(settings, shown.id);
}

void ProfileLearningSettings::finishChange(const ChildProfile &shown, const QString &action, const QString &detail)
{
    // `shown` is the profile as it was before the change. This runs after the store accepted the
    // write, so a refused change leaves no entry.
    m_journal.record(QStringLiteral("家长"), action, detail, &shown, ActivityModule::management);
    m_session.reloadProfiles();
    setError(QString());
}

void ProfileLearningSettings::followProfile()
{
    const std::optional<ChildProfile> shown = profile();
    // Typing survives unrelated updates: with "A" stored and "AB" typed, a grade change keeps
    // "AB", but a stored name that becomes "C" replaces it.
    if (shown && shown->name != m_followedName) {
        m_followedName = shown->name;
        setName(shown->name);
    }
    emit profileChanged();
    // Sent even when the typed text is unchanged, because canSaveName also compares it with the
    // stored name.
    emit nameChanged();
}

void ProfileLearningSettings::setError(const QString &error)
{
    if (error == m_error)
        return;
    m_error = error;
    emit errorChanged();
}

} // namespace kivora
