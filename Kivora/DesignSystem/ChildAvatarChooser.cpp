/*
 * Shows one child's name and avatar and stores a newly chosen one. The getters look the profile up
 * in the session at each call, so nothing is cached here but the id and the last problem text.
 * Writing goes through the session's catalog: finishImport() turns a file into an avatar and hands
 * it to choose(), which saves it and reloads the session's profiles.
 */
#include "Kivora/DesignSystem/ChildAvatarChooser.h"

#include "KivoraCore/Foundation/UuidText.h"
#include "KivoraCore/Profiles/ChildProfiles.h"
#include "KivoraCore/Session/ChildSession.h"

#include <QVariantMap>

#include <exception>

namespace kivora {

namespace {

// Returns a copy, so the result does not depend on the session's list staying unchanged. An
// unknown or null id without a match gives nullopt.
std::optional<ChildProfile> profileWithID(const ChildSession &session, const QUuid &id)
{
    for (const ChildProfile &profile : session.profiles()) {
        if (profile.id == id)
            return profile;
    }
    return std::nullopt;
}

} // namespace

ChildAvatarChooser::ChildAvatarChooser(QObject *parent)
    : ChildAvatarChooser(ChildSession::shared(), parent)
{
}

ChildAvatarChooser::ChildAvatarChooser(ChildSession &session, QObject *parent)
    : QObject(parent)
    , m_session(session)
{
    // A change to any profile is passed on as a change of this one, without comparing.
    connect(&session, &ChildSession::profilesChanged, this, &ChildAvatarChooser::profileChanged);
}

QString ChildAvatarChooser::profileIDText() const
{
    return m_profileID.isNull() ? QString() : uuidText(m_profileID);
}

void ChildAvatarChooser::setProfileID(const QString &id)
{
    // Text that is no UUID parses to the null id, which then reads back as an empty string.
    const QUuid profileID(id);
    if (profileID == m_profileID)
        return;
    m_profileID = profileID;
    emit profileChanged();
}

QString ChildAvatarChooser::name() const
{
    const std::optional<ChildProfile> profile = profileWithID(m_session, m_profileID);
    return profile ? profile->name : QString();
}

ChildAvatarValue ChildAvatarChooser::avatar() const
{
    const std::optional<ChildProfile> profile = profileWithID(m_session, m_profileID);
    // With no matching profile, a default avatar value stands in.
    return profile ? ChildAvatarValue(profile->displayAvatar()) : ChildAvatarValue();
}

QString ChildAvatarChooser::avatarName() const
{
    return nameOf(avatar().avatar());
}

QString ChildAvatarChooser::nameOf(const ChildAvatar &avatar)
{
    if (avatar.isPhoto())
        return QStringLiteral("自选照片");
    switch (avatar.presetValue()) {
    case ChildAvatar::Preset::rabbit:
        return QStringLiteral("兔子");
    case ChildAvatar::Preset::bear:
        return QStringLiteral("小熊");
    case ChildAvatar::Preset::fox:
        return QStringLiteral("狐狸");
    case ChildAvatar::Preset::cat:
        return QStringLiteral("小猫");
    }
    // Reached only for a value outside the four presets; the switch has no default, so compilers
    // can warn about an unhandled one.
    return {};
}

QVariantList ChildAvatarChooser::presets() const
{
    QVariantList presets;
    for (const ChildAvatar::Preset preset : ChildAvatar::allPresets) {
        const ChildAvatar avatar = ChildAvatar::preset(preset);
        presets.append(QVariantMap{{QStringLiteral("avatar"), QVariant::fromValue(ChildAvatarValue(avatar))},
                                   {QStringLiteral("name"), nameOf(avatar)}});
    }
    return presets;
}

bool ChildAvatarChooser::choose(const ChildAvatarValue &avatar)
{
    ChildProfiles *catalog = m_session.catalog();
    if (!catalog) {
        setProblem(QStringLiteral("无法打开孩子档案。"));
        return false;
    }
    try {
        // A refused write throws; its message becomes the problem text and the profiles are not
        // reloaded.
        catalog->setAvatar(avatar.avatar(), m_profileID);
    } catch (const std::exception &failure) {
        setProblem(QString::fromUtf8(failure.what()));
        return false;
    }
    // Success clears the message of an earlier failed attempt.
    setProblem(QString());
    // The getters read the session's list rather than the catalog, so without this reload they
    // could keep giving the old avatar.
    m_session.reloadProfiles();
    return true;
}

bool ChildAvatarChooser::finishImport(const QUrl &fileURL)
{
    // Optional because it is assigned inside the try block; past the catch it always holds a
    // value.
    std::optional<ChildAvatar> photo;
    try {
        photo = ChildAvatar::importingPhoto(fileURL);
    } catch (const std::exception &failure) {
        setProblem(QString::fromUtf8(failure.what()));
        return false;
    }
    // From here choose() sets or clears the problem, and its result is the import's result.
    return choose(ChildAvatarValue(*photo));
}

void ChildAvatarChooser::setProblem(const QString &problem)
{
    if (problem == m_problem)
        return;
    m_problem = problem;
    emit problemChanged();
}

} // namespace kivora
