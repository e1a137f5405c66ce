/*
 * Describes a snapshot of files and decides whether such a description is acceptable before it is
 * acted on. decode() turns property-list bytes into a manifest without applying the manifest's
 * rules; validate() is the separate step that applies them, walking the entries first and the
 * empty directories second over one shared set of folded path keys. The size and free-space
 * helpers rely on sums that validate() has shown to fit. Texts are compared in composed Unicode
 * form throughout, so the same name typed or stored in two ways counts as one.
 */
#include "KivoraCore/Migration/MigrationManifest.h"

#include "KivoraCore/Foundation/KivoraError.h"
#include "KivoraCore/Foundation/UuidText.h"
#include "KivoraCore/Migration/PropertyList.h"

#include <QSet>

#include <algorithm>

namespace kivora {

namespace {

// Form C joins a letter and its combining mark, so "e" followed by U+0301 becomes the single
// character U+00E9.
QString composedText(const QString &text)
{
    return text.normalized(QString::NormalizationForm_C);
}

bool textEquals(const QString &a, const QString &b)
{
    // The direct comparison comes first because it spares equal strings two normalizations.
    return a == b || composedText(a) == composedText(b);
}

bool optionalTextEquals(const std::optional<QString> &a, const std::optional<QString> &b)
{
    // Two absent values are equal, and an absent one differs from an empty text.
    return a.has_value() == b.has_value() && (!a || textEquals(*a, *b));
}

bool isValidPart(const QString &part)
{
    // Empty parts come from a leading, trailing or doubled slash, "." and ".." would let a path
    // name another place than its text says, and a null character would end the path early in a
    // system call.
    return !part.isEmpty() && part != QLatin1String(".") && part != QLatin1String("..") && !part.contains(QChar(0));
}

// The key under which two paths count as the same place, ignoring case and composition:
// "data/A.txt" and "data/a.txt" share one key, so they cannot both be in a manifest even if the
// old disk told them apart.
QString foldedKey(const QStringList &parts)
{
    QStringList folded;
    folded.reserve(parts.size());
    for (const QString &part : parts)
        folded.append(composedText(part).toLower());
    return folded.join(QLatin1Char('/'));
}

void requireManifest(bool condition, const QString &sentence)
{
    if (!condition)
        throw PairingFailure(sentence);
}

// Folded keys gathered while the entries are walked. A key is in at most one of the two sets,
// because a path cannot be both a file and a directory.
struct ManifestPathKeys {
    QSet<QString> files;
    QSet<QString> directories;
};

// Checks one entry against the rules and against the entries before it, then records its keys and
// adds its size to `total`. The outcome depends on calls made earlier with the same `keys`.
void checkEntry(const MigrationEntry &entry, ManifestPathKeys &keys, qint64 &total)
{
    const QStringList parts = entry.path.split(QLatin1Char('/'));
    const bool isSettings = entry.path == QLatin1String("settings");
    // The bare word "settings" is the one path allowed outside "data/"; "data" alone fails because
    // it names no file below the folder.
    requireManifest(isSettings || (parts.size() >= 2 && parts.first() == QLatin1String("data")),
                    MigrationManifest::invalidEntryText);
    requireManifest(std::all_of(parts.cbegin(), parts.cend(), isValidPart), MigrationManifest::invalidEntryText);
    // A SHA-256 digest has 32 bytes. Refusing negative sizes here also means the running total can
    // only grow.
    requireManifest(entry.size >= 0 && entry.digest.size() == 32, MigrationManifest::invalidEntryText);
    // qAddOverflow returns true when the sum does not fit qint64, so a list of huge sizes fails
    // here instead of wrapping to a small total.
    requireManifest(!qAddOverflow(total, entry.size, &total), MigrationManifest::invalidEntryText);
    const QString key = foldedKey(parts);
    // Catches a repeated file, and a file named like a folder seen earlier: after "data/a/b", the
    // entry "data/a" fails here.
    requireManifest(!keys.files.contains(key) && !keys.directories.contains(key), MigrationManifest::fileClashText);
    keys.files.insert(key);
    // Records each parent folder but not the file itself: "data/a/b" adds "data" and "data/a". In
    // the opposite order to the case above, "data/a" followed by "data/a/b", the clash shows up
    // here.
    for (qsizetype length = 1; length < parts.size(); ++length) {
        const QString prefix = foldedKey(parts.first(length));
        requireManifest(!keys.files.contains(prefix), MigrationManifest::directoryClashText);
        keys.directories.insert(prefix);
    }
}

// Needs the file keys of all entries, so it runs after the last checkEntry(). It only reads
// `keys`.
void checkEmptyDirectory(const QString &path, const ManifestPathKeys &keys)
{
    const QStringList parts = path.split(QLatin1Char('/'));
    requireManifest(parts.size() >= 2 && parts.first() == QLatin1String("data")
                        && std::all_of(parts.cbegin(), parts.cend(), isValidPart),
                    MigrationManifest::invalidEmptyDirectoryText);
    // Unlike the loop in checkEntry(), this one includes the full path, since the directory itself
    // must not be a file either.
    for (qsizetype length = 1; length <= parts.size(); ++length)
        requireManifest(!keys.files.contains(foldedKey(parts.first(length))), MigrationManifest::emptyDirectoryClashText);
}

QVariantMap entryPlistValue(const MigrationEntry &entry)
{
    return {{QStringLiteral("path"), entry.path},
            {QStringLiteral("size"), entry.size},
            {QStringLiteral("digest"), entry.digest}};
}

} // namespace

bool operator==(const MigrationEntry &a, const MigrationEntry &b)
{
    // The cheap size comparison comes first; the path comparison may have to normalize both texts.
    return a.size == b.size && a.digest == b.digest && textEquals(a.path, b.path);
}

bool operator==(const MigrationManifest &a, const MigrationManifest &b)
{
    // Order matters in both lists: the same entries in another order make a different manifest.
    // The size test must precede std::equal, which reads as many elements from `b` as `a` has.
    return a.version == b.version && a.id == b.id && textEquals(a.name, b.name) && a.profiles == b.profiles
           && a.installation == b.installation && a.family == b.family && optionalTextEquals(a.account, b.account)
           && a.emptyDirectories.size() == b.emptyDirectories.size()
           && std::equal(a.emptyDirectories.cbegin(), a.emptyDirectories.cend(), b.emptyDirectories.cbegin(), textEquals)
           && a.entries == b.entries;
}

void MigrationManifest::validate() const
{
    // Comes first so that a manifest in an unknown format is reported as a version mismatch and
    // not as some other broken rule. Versions 1 to 7 pass.
    requireManifest(version >= 1 && version <= currentVersion, versionText);
    ManifestPathKeys keys;
    qint64 total = 0;
    for (const MigrationEntry &entry : entries)
        checkEntry(entry, keys, total);
    for (const QString &path : emptyDirectories)
        checkEmptyDirectory(path, keys);
    requireManifest(keys.files.contains(QStringLiteral("settings")), incompleteText);
    // Family and account come as a pair or not at all, and a family also needs an installation. An
    // installation without a family is accepted.
    requireManifest(family.has_value() == account.has_value(), incompleteText);
    requireManifest(!family || installation, incompleteText);
}

qint64 MigrationManifest::totalSize() const
{
    // A plain sum without an overflow test; validate() is what establishes that it fits.
    qint64 total = 0;
    for (const MigrationEntry &entry : entries)
        total += entry.size;
    return total;
}

bool MigrationManifest::isTopLevelDatabasePath(const QString &path)
{
    // Exactly one slash keeps out deeper files: "data/a.sqlite" matches, "data/x/a.sqlite" does
    // not. The comparison is case-sensitive.
    return path.startsWith(QLatin1String("data/")) && path.endsWith(QLatin1String(".sqlite"))
           && path.count(QLatin1Char('/')) == 1;
}

QList<MigrationEntry> MigrationManifest::databaseEntries() const
{
    QList<MigrationEntry> databases;
    for (const MigrationEntry &entry : entries) {
        if (isTopLevelDatabasePath(entry.path))
            databases.append(entry);
    }
    return databases;
}

void MigrationManifest::checkFreeSpace(qint64 available, qint64 received) const
{
    const qint64 total = totalSize();
    // With a total of 100 and 40 received, 60 free bytes are enough and 59 are not. A `received`
    // below zero or above the total fails with the same text, and testing it first keeps the
    // subtraction from going negative.
    requireManifest(received >= 0 && total >= received && available >= total - received, noRoomText);
}

bool MigrationManifest::pathLess(const QString &a, const QString &b)
{
    // QString compares UTF-16 units, which puts characters above U+FFFF, stored as surrogates,
    // before U+E000 to U+FFFF. UTF-32 gives true code point order.
    const std::u32string first = composedText(a).toStdU32String();
    const std::u32string second = composedText(b).toStdU32String();
    return first < second;
}

QByteArray MigrationManifest::encoded() const
{
    // QVariantMap keeps its keys sorted, so the order of the inserts below has no effect. An
    // absent optional leaves its key out, which decode() reads back as absent.
    QVariantMap map;
    map.insert(QStringLiteral("version"), version);
    map.insert(QStringLiteral("id"), uuidText(id));
    map.insert(QStringLiteral("name"), name);
    map.insert(QStringLiteral("profiles"), profiles);
    if (installation)
        map.insert(QStringLiteral("installation"), uuidText(*installation));
    if (family)
        map.insert(QStringLiteral("family"), uuidText(*family));
    if (account)
        map.insert(QStringLiteral("account"), *account);
    map.insert(QStringLiteral("emptyDirectories"), QVariant(emptyDirectories).toList());
    QVariantList list;
    for (const MigrationEntry &entry : entries)
        list.append(entryPlistValue(entry));
    map.insert(QStringLiteral("entries"), list);
    return PropertyList::encodeBinary(map);
}

// Checks only that keys are present and values have the right type. Paths, sizes, digests and the
// version range are left to validate(), which the caller has to run.
MigrationManifest MigrationManifest::decode(const QByteArray &bytes)
{
    using namespace PropertyList;
    const QVariantMap map = decodeDictionary(bytes);
    MigrationManifest manifest;
    manifest.version = requiredInteger(map, QStringLiteral("version"));
    manifest.id = requiredUuid(map, QStringLiteral("id"));
    manifest.name = requiredText(map, QStringLiteral("name"));
    manifest.profiles = requiredInteger(map, QStringLiteral("profiles"));
    manifest.installation = optionalUuid(map, QStringLiteral("installation"));
    manifest.family = optionalUuid(map, QStringLiteral("family"));
    manifest.account = optionalText(map, QStringLiteral("account"));
    const QVariantList directories = requiredArray(map, QStringLiteral("emptyDirectories"));
    for (qsizetype i = 0; i < directories.size(); ++i) {
        // requiredText() looks a value up by key, so each list element is wrapped in a one-key map
        // to get the same type check.
        const QVariantMap holder{{QStringLiteral("emptyDirectories"), directories.at(i)}};
        manifest.emptyDirectories.append(requiredText(holder, QStringLiteral("emptyDirectories")));
    }
    const QVariantList entries = requiredArray(map, QStringLiteral("entries"));
    for (qsizetype i = 0; i < entries.size(); ++i) {
        // The index goes into the name, so an error points at the element, such as "entries[3]".
        const QVariantMap entry = asDictionary(entries.at(i), QStringLiteral("entries[%1]").arg(i));
        manifest.entries.append({requiredText(entry, QStringLiteral("path")), requiredInteger(entry, QStringLiteral("size")),
                                 requiredData(entry, QStringLiteral("digest"))});
    }
    return manifest;
}

} // namespace kivora
