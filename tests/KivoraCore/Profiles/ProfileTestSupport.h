#pragma once

// A data folder for the child profile store, and what the profile tests share.

#include "KivoraCore/Foundation/Json.h"
#include "KivoraCore/Foundation/KivoraError.h"
#include "KivoraCore/Profiles/ChildProfile.h"
#include "KivoraCore/Profiles/ChildProfiles.h"
#include "tests/KivoraCore/Training/TrainingTestSupport.h"

#include <QCoroTask>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <sys/stat.h>

#include <exception>
#include <memory>

namespace kivora::testing {

inline QUuid profileID(int number)
{
    return QUuid::fromString(QStringLiteral("{00000000-0000-4000-8000-%1}").arg(number, 12, 10, QLatin1Char('0')));
}

/// A profile of the household's child `number`, linked at `generation`.
inline ChildProfile linkedProfile(int number, qint64 generation = 1)
{
    ChildProfile profile = ChildProfile::make(profileID(number), QStringLiteral("家庭孩子"));
    profile.family = profileID(900);
    profile.child = profileID(100 + number);
    profile.generation = generation;
    profile.reset = profileID(200 + number);
    return profile;
}

/// A linked profile whose child this computer no longer holds.
inline ChildProfile unavailableProfile(int number)
{
    ChildProfile profile = linkedProfile(number);
    profile.available = false;
    return profile;
}

/// Awaits `task` as GUI code does. The exception is caught inside the coroutine: one that
/// escaped it would never end QCoro::waitFor's event loop.
inline QCoro::Task<QString> failureTextOf(QCoro::Task<> task)
{
    try {
        co_await task;
    } catch (const PairingFailure &failure) {
        co_return failure.message();
    } catch (const std::exception &error) {
        co_return QStringLiteral("unexpected error: ") + QString::fromUtf8(error.what());
    }
    co_return QString();
}

/// The sentence a coroutine of the store fails with; empty when it succeeds.
inline QString failureOf(QCoro::Task<> task)
{
    return QCoro::waitFor(failureTextOf(std::move(task)));
}

/// The data folder of one test, with its "profiles.json".
class ProfileFolder {
public:
    QString path() const { return m_folder.path(); }
    QString filePath(const QString &name) const { return QDir(path()).filePath(name); }
    QString profilesFile() const { return filePath(QStringLiteral("profiles.json")); }

    std::unique_ptr<ChildProfiles> open(bool familyRequired = false,
                                        const std::optional<QString> &legacyScope = std::nullopt) const
    {
        return std::make_unique<ChildProfiles>(path(), legacyScope, ledgerKey(), familyRequired);
    }

    QByteArray read(const QString &name = QStringLiteral("profiles.json")) const
    {
        QFile file(filePath(name));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    void write(const QByteArray &bytes, const QString &name = QStringLiteral("profiles.json")) const
    {
        QFile file(filePath(name));
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes);
    }

    void writeProfiles(const QList<ChildProfile> &profiles) const { writeProfilesTo(path(), profiles); }

    /// Writes "profiles.json" with `profiles` into `folder`.
    static void writeProfilesTo(const QString &folder, const QList<ChildProfile> &profiles)
    {
        QFile file(QDir(folder).filePath(QStringLiteral("profiles.json")));
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(Json::serialize(Json::encode(profiles)));
    }

    /// Changes whenever the file is replaced rather than written in place.
    ino_t profilesInode() const
    {
        struct stat info {};
        ::stat(QFile::encodeName(profilesFile()).constData(), &info);
        return info.st_ino;
    }

private:
    QTemporaryDir m_folder;
};

} // namespace kivora::testing
