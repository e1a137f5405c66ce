/*
 * Keeps an in-memory list of child profiles in step with a JSON file and hands out one training
 * database per file name. Edits run through modifyProfile, or build a changed copy of the list
 * themselves, and both end in write, which replaces the file before the list in memory. Databases
 * come from openStore, which checks the file name, looks in the cache, and otherwise opens,
 * records and caches. PIN operations are coroutines that suspend while a PIN is derived, so they
 * look the profile up again by id after resuming and compare it with what they saw before.
 */
#include "KivoraCore/Profiles/ChildProfiles.h"

#include "KivoraCore/Foundation/JsonCoding.h"
#include "KivoraCore/Foundation/JsonSerialization.h"
#include "KivoraCore/Foundation/KivoraError.h"
#include "KivoraCore/Profiles/ChildPIN.h"
#include "KivoraCore/Profiles/DeviceSecret.h"
#include "KivoraCore/Profiles/ProfileMessages.h"
#include "KivoraCore/Training/TrainingStore.h"
#include "KivoraCore/Wallet/WalletLedger.h"
#include "KivoraPlatform/Files/AtomicFile.h"
#include "KivoraPlatform/Files/FileError.h"
#include "KivoraPlatform/Logging/LoggingCategory.h"

#include <QCoroFuture>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QThread>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <system_error>

namespace kivora {

namespace {

KIVORA_LOGGING_CATEGORY(lcProfiles, "Profiles")

QString trimmedNickname(const QString &nickname)
{
    // Only the ends are trimmed: "  Mia Li " becomes "Mia Li", while three blanks become empty and
    // are refused.
    const QString name = nickname.trimmed();
    if (name.isEmpty())
        throw PairingFailure(ProfileMessages::nicknameMissing);
    return name;
}

void requireGradeInRange(qint64 grade)
{
    // Membership in the shared grade list decides, so the accepted range is defined in
    // LearningSettings alone.
    if (std::find(LearningSettings::grades.begin(), LearningSettings::grades.end(), grade)
        == LearningSettings::grades.end())
        throw PairingFailure(ProfileMessages::gradeOutOfRange);
}

void requireAvailable(const ChildProfile &profile)
{
    if (!profile.available)
        throw PairingFailure(ProfileMessages::notAssigned);
}

void createFolder(const QString &folder)
{
    // The error_code overload keeps std::filesystem from throwing its own exception type, so
    // callers see a FileError as for other file problems. A folder that already exists is not an
    // error.
    std::error_code error;
    std::filesystem::create_directories(std::filesystem::path(QFile::encodeName(folder).toStdString()), error);
    if (error)
        throw FileError::fromErrno(QStringLiteral("create folder"), folder, error.value());
}

LearningAccessEdit::Flags unlocksOf(const std::optional<LearningSettings> &learning)
{
    // Learning settings not chosen yet count as default-constructed flags, which gives
    // recordChange a starting point to compare the first choice with.
    if (!learning)
        return {};
    return {learning->readingUnlocked, learning->inputMethod};
}

/// A linked profile keeps which unlocks were changed here, so that the household's copy
/// does not undo them (a change back to an earlier value is a change as well).
void recordUnlockEdits(ChildProfile &profile, const LearningSettings &settings)
{
    LearningAccessEdit edit = profile.accessEdit.value_or(LearningAccessEdit{});
    edit.recordChange(unlocksOf(profile.learning), {settings.readingUnlocked, settings.inputMethod});
    // An edit record is attached only once there is something to record; a profile without one
    // whose unlocks did not change keeps the member absent, so the list can still compare equal
    // and no write follows.
    if (profile.accessEdit || edit.reading || edit.inputMethod)
        profile.accessEdit = edit;
}

void raiseGradeRevision(ChildProfile &profile)
{
    // An absent revision counts as 0, so the first grade change here gives 1 and a stored 4
    // becomes 5.
    profile.gradeRevision = profile.gradeRevision.value_or(0) + 1;
}

bool assignmentHolds(const MacAssignment &assignment, const ChildProfile &profile)
{
    // Generations must be equal, not merely recent enough: a profile holding generation 2 does not
    // satisfy an assignment for generation 3. A child with a destination set fails even when all
    // else matches.
    return assignment.family == profile.family && profile.child == assignment.child.id
        && assignment.child.generation == profile.generation && !assignment.child.destination;
}

// A database is a file of the data folder itself: a name read from "profiles.json" that
// is absolute or climbs out ("../x.sqlite") never reaches the file system.
bool isPlainFileName(const QString &name)
{
    // "." and ".." are folders rather than files, and a NUL character would cut the name short
    // once it reaches a C file call. "training.sqlite" passes, "a/b.sqlite" does not.
    return !name.isEmpty() && name != QLatin1String(".") && name != QLatin1String("..")
        && !name.contains(QLatin1Char('/')) && !name.contains(QChar(u'\0'));
}

} // namespace

ChildProfiles::ChildProfiles(const QString &folder, const std::optional<QString> &legacyScope,
                             const std::optional<QByteArray> &walletKey, bool familyRequired)
    : m_familyRequired(familyRequired)
    , m_walletKey(walletKey)
    , m_folder(folder)
    , m_thread(QThread::currentThread())
{
    // The folder has to exist before load, which writes the first list into it when there is no
    // file yet.
    createFolder(m_folder);
    load(legacyScope);
}

ChildProfiles::~ChildProfiles() = default;

void ChildProfiles::assertOwnThread() const
{
    // Q_ASSERT_X is compiled out when QT_NO_DEBUG is defined, so callers must keep to the thread
    // themselves.
    Q_ASSERT_X(QThread::currentThread() == m_thread, "ChildProfiles", "used outside the thread that made it");
}

void ChildProfiles::load(const std::optional<QString> &legacyScope)
{
    const QDir folder(m_folder);
    QByteArray bytes;
    try {
        bytes = AtomicFile::read(folder.filePath(QString::fromLatin1(fileName)));
    } catch (const FileError &error) {
        // Only a file that does not exist means a first start. Any other read error is passed on,
        // since treating it as an empty list would overwrite the stored profiles.
        if (error.errorNumber() != ENOENT)
            throw;
        QList<ChildProfile> first;
        if (QFileInfo::exists(folder.filePath(QString::fromLatin1(ChildProfile::legacyDatabaseFile)))) {
            // The earlier single-child version's database becomes a profile of its own, in place.
            ChildProfile legacy = ChildProfile::make(QUuid::createUuid(), legacyProfileName);
            legacy.legacyStore = true;
            legacy.legacyScope = legacyScope;
            first.append(legacy);
        }
        // Writing at once makes the random id of the legacy profile permanent; the next start
        // reads it back instead of making another.
        write(first);
        return;
    }
    try {
        // The list is assigned only after the whole text has parsed and decoded, so a bad file
        // never leaves half a list behind.
        m_profiles = Json::decode<QList<ChildProfile>>(Json::parse(bytes));
    } catch (const DecodingError &error) {
        // The file stays as it is, for a parent or a restore to mend; the parser's detail
        // goes to the log, the person sees the store's sentence.
        qCWarning(lcProfiles).noquote() << fileName << "cannot be decoded:" << QString::fromUtf8(error.what());
        throw PairingFailure(ProfileMessages::cannotOpen);
    }
}

void ChildProfiles::write(const QList<ChildProfile> &profiles)
{
    // Encoding and file writing come before the two members below change. If either throws, the
    // current list and the write count still describe the last successful write.
    const QByteArray bytes = m_listText.of(profiles);
    // Private: the file holds the children's PIN verifiers.
    AtomicFile::write(QDir(m_folder).filePath(QString::fromLatin1(fileName)), bytes);
    m_profiles = profiles;
    ++m_writes;
}

void ChildProfiles::modifyProfile(const QUuid &id, const std::function<void(ChildProfile &)> &change)
{
    // Working on a copy means a `change` that throws halfway, as the availability and linked-name
    // checks do, leaves the current list untouched.
    QList<ChildProfile> changed = m_profiles;
    const auto profile =
        std::find_if(changed.begin(), changed.end(), [&id](const ChildProfile &candidate) { return candidate.id == id; });
    if (profile == changed.end())
        throw PairingFailure(ProfileMessages::profileMissing);
    change(*profile);
    // A change that ends in equal values causes no file write and does not raise m_writes.
    if (changed != m_profiles)
        write(changed);
}

// The pointer leads into m_profiles and is good only until the next write, which replaces the
// list. Don't keep it across a write or a co_await.
const ChildProfile *ChildProfiles::findProfile(const QUuid &id) const
{
    const auto profile = std::find_if(m_profiles.cbegin(), m_profiles.cend(),
                                      [&id](const ChildProfile &candidate) { return candidate.id == id; });
    return profile == m_profiles.cend() ? nullptr : &*profile;
}

const ChildProfile &ChildProfiles::existingProfile(const QUuid &id) const
{
    const ChildProfile *profile = findProfile(id);
    if (!profile)
        throw PairingFailure(ProfileMessages::profileMissing);
    return *profile;
}

std::shared_ptr<TrainingStore> ChildProfiles::openStore(const ChildProfile &profile,
                                                        const std::optional<RewardReport> &confirmedWallet)
{
    assertOwnThread();
    const QString file = profile.databaseFileName();
    const QString path = storePath(file);
    // The key is the file name, not the profile id, so a profile whose `generationFile` changes
    // gets a new entry while the store of its former file stays open.
    if (const auto cached = m_openStores.find(file); cached != m_openStores.end()) {
        if (confirmedWallet)
            cached->second->checkWalletAgainstCloud(*confirmedWallet, Date::now());
        return cached->second;
    }
    // The keyring is asked before the database is opened, and the ledger is recorded only after
    // the constructor has succeeded; a failed opening therefore leaves no new record.
    const std::optional<LedgerBinding> binding = ledgerBinding(file, path);
    auto store = std::make_shared<TrainingStore>(path, m_walletKey, m_familyRequired, confirmedWallet,
                                                 checksLocalWalletOnOpening(profile, confirmedWallet.has_value()),
                                                 binding);
    keepOpenStore(file, path, store, binding);
    return store;
}

QString ChildProfiles::storePath(const QString &file) const
{
    // QDir::filePath returns an absolute name unchanged, so joining it to the folder would not
    // confine it; the check has to come first.
    if (!isPlainFileName(file))
        throw PairingFailure(ProfileMessages::cannotOpen);
    return QDir(m_folder).filePath(file);
}

bool ChildProfiles::checksLocalWalletOnOpening(const ChildProfile &profile, bool confirmedWallet) const
{
    // Only a ledger that no family can confirm is checked locally on opening.
    return !m_familyRequired && !profile.family && profile.generation == 0 && !confirmedWallet;
}

std::optional<LedgerBinding> ChildProfiles::ledgerBinding(const QString &file, const QString &path) const
{
    // The keyring remembers which ledgers were signed: one that lost its signing, or its
    // whole database, is damage from then on and never starts afresh.
    if (!m_walletKey)
        return std::nullopt;
    return LedgerBinding{file, DeviceSecret::isLedgerRecorded(path)};
}

void ChildProfiles::keepOpenStore(const QString &file, const QString &path, const std::shared_ptr<TrainingStore> &store,
                                  const std::optional<LedgerBinding> &binding)
{
    if (binding && !binding->recorded)
        DeviceSecret::recordLedger(path);
    // emplace does not replace an entry: if the file already has a cached store, that one stays.
    m_openStores.emplace(file, store);
}

std::shared_ptr<TrainingStore> ChildProfiles::store(const QUuid &id)
{
    assertOwnThread();
    return openStore(existingProfile(id), std::nullopt);
}

ChildProfile ChildProfiles::create(const QString &nickname)
{
    assertOwnThread();
    // Nicknames are not compared with existing ones, so two profiles may share a name; the new id
    // tells them apart. No database is opened here.
    const ChildProfile profile = ChildProfile::make(QUuid::createUuid(), trimmedNickname(nickname));
    QList<ChildProfile> changed = m_profiles;
    changed.append(profile);
    write(changed);
    return profile;
}

void ChildProfiles::rename(const QUuid &id, const QString &nickname)
{
    assertOwnThread();
    const QString name = trimmedNickname(nickname);
    modifyProfile(id, [&name](ChildProfile &profile) {
        if (profile.isLinked())
            throw PairingFailure(ProfileMessages::linkedName);
        profile.name = name;
    });
}

void ChildProfiles::setLearning(const LearningSettings &settings, const QUuid &id)
{
    assertOwnThread();
    requireGradeInRange(settings.grade);
    modifyProfile(id, [&settings](ChildProfile &profile) {
        requireAvailable(profile);
        if (profile.isLinked()) {
            // Both revision steps compare with the settings still stored in the profile, so they
            // must run before `learning` is overwritten below. With nothing chosen yet, grade() is
            // 1: choosing grade 1 leaves the grade revision alone, choosing 3 raises it.
            recordUnlockEdits(profile, settings);
            if (settings.grade != profile.grade())
                raiseGradeRevision(profile);
        }
        profile.learning = settings;
    });
}

void ChildProfiles::setGrade(qint64 grade, const QUuid &id)
{
    assertOwnThread();
    modifyProfile(id, [grade](ChildProfile &profile) {
        requireAvailable(profile);
        if (grade == profile.grade())
            return;
        requireGradeInRange(grade);
        // Starting from the stored settings keeps both unlocks as they are; only the grade is
        // replaced.
        LearningSettings learning = profile.learning.value_or(LearningSettings{});
        learning.grade = grade;
        profile.learning = learning;
        if (profile.isLinked())
            raiseGradeRevision(profile);
    });
}

void ChildProfiles::setAvatar(const ChildAvatar &avatar, const QUuid &id)
{
    assertOwnThread();
    modifyProfile(id, [&avatar](ChildProfile &profile) {
        requireAvailable(profile);
        profile.avatar = avatar;
    });
}

void ChildProfiles::restrict(const QList<MacAssignment> &assignments, const QList<QUuid> &unreadable)
{
    assertOwnThread();
    QList<ChildProfile> changed = m_profiles;
    for (ChildProfile &profile : changed) {
        // Skipped profiles keep their current availability. The test of `child` guards the
        // dereference after it.
        if (!profile.isLinked() || (profile.child && unreadable.contains(*profile.child)))
            continue;
        // With no assignments any_of gives false, so every linked profile not skipped above
        // becomes unavailable. The list is written at most once, after the loop.
        profile.available = std::any_of(assignments.cbegin(), assignments.cend(),
                                        [&profile](const MacAssignment &assignment) {
                                            return assignmentHolds(assignment, profile);
                                        });
    }
    if (changed != m_profiles)
        write(changed);
}

bool ChildProfiles::canStartLearning(const QUuid &id)
{
    assertOwnThread();
    const ChildProfile *profile = findProfile(id);
    // An unknown id answers false here, where most other operations throw.
    if (!profile || !profile->available)
        return false;
    if (!profile->isLinked())
        return !m_familyRequired;
    if (profile->generation < 1)
        return false;
    const qint64 generation = profile->generation;
    // The rewards applied in the database must belong to the profile's generation: a profile at 3
    // whose database is still at 2 may not start. This opens the database if it is not open yet.
    const qint64 applied = openStore(*profile, std::nullopt)->queue().read([](Database &database) {
        return WalletLedger::appliedRewards(database).generation;
    });
    return applied == generation;
}

void ChildProfiles::recoverLocalWallet(const QUuid &id)
{
    assertOwnThread();
    const ChildProfile *profile = findProfile(id);
    if (!profile || !profile->available || profile->family || profile->child || profile->generation != 0
        || m_familyRequired)
        throw PairingFailure(QStringLiteral("只能恢复这台电脑上的独立孩子账本。"));
    openStore(*profile, std::nullopt)->recoverLocalWallet(Date::now());
}

std::optional<QUuid> ChildProfiles::legacyCandidate(const std::optional<QString> &scope) const
{
    assertOwnThread();
    // Without this return an absent scope would equal the absent `legacyScope` of a legacy profile
    // and match it.
    if (!scope)
        return std::nullopt;
    const auto candidate = std::find_if(m_profiles.cbegin(), m_profiles.cend(), [&scope](const ChildProfile &profile) {
        return profile.legacyStore && !profile.isLinked() && profile.legacyScope == scope;
    });
    if (candidate == m_profiles.cend())
        return std::nullopt;
    return candidate->id;
}

// The parameters are taken by value because the coroutine outlives the caller's full expression
// once it suspends.
QCoro::Task<std::optional<PINVerifier>> ChildProfiles::checkPIN(QUuid id, QString pin)
{
    assertOwnThread();
    for (;;) {
        // The verifier is copied, since a reference into the list could dangle after the co_await.
        // The copy also serves to detect a replaced PIN.
        const std::optional<PINVerifier> verifier = ChildPIN::verifierToCheck(existingProfile(id), Date::now());
        if (!verifier)
            co_return std::nullopt;
        const bool matched = co_await verifier->matchesAsync(pin);
        // The list may have changed during the derivation: another check may have started a
        // lock-out (which then holds for this try as well), or the PIN may have been replaced.
        const ChildProfile &current = existingProfile(id);
        // The result belongs to a PIN that is no longer set, so it is neither counted nor
        // reported; the loop tries the same text against the new one.
        if (current.verifier != verifier)
            continue;
        const Date now = Date::now();
        // Called for its refusal alone; the returned verifier is not needed.
        ChildPIN::verifierToCheck(current, now);
        // This can replace the list, after which `current` must not be used. The outcome is stored
        // before the throw below, so a wrong PIN counts even though the call fails.
        modifyProfile(id, [matched, now](ChildProfile &profile) { ChildPIN::recordOutcome(profile, matched, now); });
        if (!matched)
            throw PairingFailure(ProfileMessages::wrongChildPIN);
        co_return verifier;
    }
}

QCoro::Task<> ChildProfiles::login(QUuid id, QString pin)
{
    co_await checkPIN(id, pin);
}

QCoro::Task<> ChildProfiles::resetChildPIN(ChildProfile copy, QString pin)
{
    assertOwnThread();
    // Refused before the slow derivation starts.
    if (!PINVerifier::isAcceptablePIN(pin))
        throw PairingFailure(ProfileMessages::unacceptablePIN);
    const PINVerifier verifier = co_await PINVerifier::validatingAsync(pin);
    modifyProfile(copy.id, [&copy, &verifier](ChildProfile &stored) {
        // Linked, restored or unassigned meanwhile: the parent decided about another profile.
        if (!stored.available || stored.family != copy.family || stored.generation != copy.generation)
            throw PairingFailure(ProfileMessages::profileChanged);
        ChildPIN::setVerifier(stored, verifier);
    });
}

QCoro::Task<> ChildProfiles::changePIN(QUuid id, QString oldPIN, std::optional<QString> newPIN)
{
    const std::optional<PINVerifier> checked = co_await checkPIN(id, oldPIN);
    std::optional<PINVerifier> replacement;
    if (newPIN) {
        // The old PIN is checked first, so a wrong one is counted and reported even when the new
        // one is unacceptable too.
        if (!PINVerifier::isAcceptablePIN(*newPIN))
            throw PairingFailure(ProfileMessages::unacceptablePIN);
        // During this wait the PIN may change. For a profile that had none, `checked` is absent,
        // and a PIN set meanwhile makes the comparison below fail instead of being overwritten.
        replacement = co_await PINVerifier::validatingAsync(*newPIN);
        // The old PIN was checked against the verifier of that moment only.
        if (existingProfile(id).verifier != checked)
            throw PairingFailure(ProfileMessages::profileChanged);
    }
    setPINVerifier(replacement, id);
}

void ChildProfiles::setPINVerifier(const std::optional<PINVerifier> &verifier, const QUuid &id)
{
    assertOwnThread();
    modifyProfile(id, [&verifier](ChildProfile &profile) { ChildPIN::setVerifier(profile, verifier); });
}

} // namespace kivora
