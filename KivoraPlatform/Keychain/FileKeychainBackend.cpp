/*
 * Keeps each item as one file, in a folder per service under m_folder, with names that encode the
 * account and service. Lookups rebuild the path from those names through existingItem(), while
 * accounts() decodes the names back. Items and the order file are written through
 * writeAtomically(), so a reader finds a complete file or none. The order file only records the
 * sequence of adding: the item files decide what exists, which is why add() and remove() change
 * the item first and the order file second.
 */
#include "KivoraPlatform/Keychain/FileKeychainBackend.h"

#include "KivoraPlatform/Paths/AppPaths.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <optional>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kivora {

namespace {

const QString itemPrefix = QStringLiteral("item-");
const QString indexName = QStringLiteral("order");
// Names are ASCII, so characters count as bytes. The 5 characters of "item-" leave 250, enough for
// an account of 187 UTF-8 bytes; the 8 of "service-" leave 247, enough for 185.
constexpr qsizetype longestFileName = 255;

// Part of the storage format: with other options, lookups would build different names and miss the
// items already stored.
constexpr auto nameEncoding = QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals;

// A file name that stands for `text` and cannot contain "/" or be "." or "..";
// empty when the name would be too long for the file system.
QString encodedName(const QString &prefix, const QString &text)
{
    const QString name = prefix + QString::fromLatin1(text.toUtf8().toBase64(nameEncoding));
    return name.size() <= longestFileName ? name : QString();
}

// Reverses encodedName() for items: "item-YQ" gives "a".
std::optional<QString> accountOfItemFile(const QString &fileName)
{
    if (!fileName.startsWith(itemPrefix))
        return std::nullopt;
    const QByteArray encoded = fileName.mid(itemPrefix.size()).toLatin1();
    const auto decoded = QByteArray::fromBase64Encoding(encoded, nameEncoding | QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        return std::nullopt;
    const QString account = QString::fromUtf8(*decoded);
    // Invalid UTF-8 decodes to replacement characters, which encode to another name. Without this
    // check the listing could show an account that load() cannot find.
    if (encodedName(itemPrefix, account) != fileName) // not a name this store wrote
        return std::nullopt;
    return account;
}

// Whether a path exists, telling a missing entry from a store that cannot be read.
int pathState(const QString &path)
{
    struct stat info {};
    if (::stat(QFile::encodeName(path).constData(), &info) == 0)
        return KeychainStatus::success;
    // ENOENT also covers a missing service folder. Other errors, such as a denied search, must not
    // pass for a missing item.
    return errno == ENOENT ? KeychainStatus::itemNotFound : KeychainStatus::notAvailable;
}

bool writeAll(int descriptor, const QByteArray &data)
{
    for (qsizetype done = 0; done < data.size();) {
        const ssize_t written = ::write(descriptor, data.constData() + done, size_t(data.size() - done));
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        done += written;
    }
    // Synced before the caller gives the file its final name, so that a crash does not leave that
    // name on data that never reached the disk.
    return ::fsync(descriptor) == 0;
}

// Makes a changed directory entry (rename, link or unlink) last through a crash. Best effort: the
// change has already taken place, so a failure is not reported.
void syncFolder(const QString &folder)
{
    const int descriptor = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (descriptor >= 0) {
        ::fsync(descriptor);
        ::close(descriptor);
    }
}

enum class Placement { replace, createOnly };

// Writes `data` to a new owner-only file in `folder` and moves it to `target` in one step.
// With createOnly an existing target is left alone and duplicateItem is returned.
int writeAtomically(const QString &folder, const QString &target, const QByteArray &data, Placement placement)
{
    // Lies in the target's folder because rename() and link() do not work across file systems. The
    // name does not begin with "item-", so a file left by a crash is never listed.
    QByteArray pendingPath = QFile::encodeName(folder + QStringLiteral("/.pending-XXXXXX"));
    const int descriptor = ::mkostemp(pendingPath.data(), O_CLOEXEC); // mode 0600
    if (descriptor < 0)
        return KeychainStatus::ioError;
    const bool written = writeAll(descriptor, data);
    ::close(descriptor);

    const QByteArray targetPath = QFile::encodeName(target);
    int status = KeychainStatus::ioError;
    // rename() overwrites the target, whereas link() fails with EEXIST when there is one. That
    // makes the test for an existing item and its creation a single step, with no gap for another
    // process.
    if (written && placement == Placement::replace)
        status = ::rename(pendingPath.constData(), targetPath.constData()) == 0 ? KeychainStatus::success
                                                                                : KeychainStatus::ioError;
    else if (written)
        status = ::link(pendingPath.constData(), targetPath.constData()) == 0
            ? KeychainStatus::success
            : (errno == EEXIST ? KeychainStatus::duplicateItem : KeychainStatus::ioError);
    // After link() the file has two names, so the pending one goes even on success; a successful
    // rename() has already used it up.
    if (status != KeychainStatus::success || placement == Placement::createOnly)
        ::unlink(pendingPath.constData());
    if (status == KeychainStatus::success)
        syncFolder(folder);
    return status;
}

// A missing or unreadable order file counts as empty; accounts() then lists by file name.
QStringList readIndex(const QString &folder)
{
    QFile index(folder + QLatin1Char('/') + indexName);
    if (!index.open(QIODevice::ReadOnly))
        return {};
    return QString::fromLatin1(index.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

// Encoded names contain no line break, so one name per line can be split again without escaping.
int writeIndex(const QString &folder, const QStringList &fileNames)
{
    QByteArray text;
    for (const QString &name : fileNames)
        text += name.toLatin1() + '\n';
    return writeAtomically(folder, folder + QLatin1Char('/') + indexName, text, Placement::replace);
}

QString serviceFolderIn(const QString &root, const QString &service)
{
    const QString name = encodedName(QStringLiteral("service-"), service);
    return name.isEmpty() ? QString() : root + QLatin1Char('/') + name;
}

struct ItemFile {
    // Holds a KeychainStatus; `path` stays empty when a name is too long to encode.
    int status = KeychainStatus::itemNotFound;
    QString folder;
    QString name;
    QString path;
};

// Where an item's file is, with success, itemNotFound or notAvailable as its state.
ItemFile existingItem(const QString &root, const QString &service, const QString &account)
{
    ItemFile item{KeychainStatus::itemNotFound, serviceFolderIn(root, service), encodedName(itemPrefix, account), {}};
    if (item.folder.isEmpty() || item.name.isEmpty())
        return item; // names this long are refused by add, so there is no such item
    item.path = item.folder + QLatin1Char('/') + item.name;
    item.status = pathState(item.path);
    return item;
}

} // namespace

FileKeychainBackend::FileKeychainBackend(const QString &folder)
    : m_folder(folder)
{
}

int FileKeychainBackend::ensureServiceFolder(const QString &service) const
{
    const QString folder = serviceFolderIn(m_folder, service);
    if (folder.isEmpty())
        return KeychainStatus::parameterError;
    // The root comes first because the service folder lies inside it.
    if (!AppPaths::ensurePrivateDirectory(m_folder) || !AppPaths::ensurePrivateDirectory(folder))
        return KeychainStatus::notAvailable;
    return KeychainStatus::success;
}

KeychainItemResult FileKeychainBackend::load(const QString &service, const QString &account)
{
    const ItemFile item = existingItem(m_folder, service, account);
    if (item.status != KeychainStatus::success)
        return {item.status, {}};
    QFile file(item.path);
    if (!file.open(QIODevice::ReadOnly))
        return {KeychainStatus::ioError, {}};
    QByteArray data = file.readAll();
    // readAll() returns what it got before an error, so without this test a cut-off secret would
    // count as complete.
    if (file.error() != QFileDevice::NoError)
        return {KeychainStatus::ioError, {}};
    return {KeychainStatus::success, data};
}

// Does not create a missing item, and leaves the order file alone, so the item keeps its place in
// the listing.
int FileKeychainBackend::update(const QString &service, const QString &account, const QByteArray &data)
{
    const ItemFile item = existingItem(m_folder, service, account);
    if (item.status != KeychainStatus::success)
        return item.status;
    return writeAtomically(item.folder, item.path, data, Placement::replace);
}

int FileKeychainBackend::add(const QString &service, const QString &account, const QByteArray &data)
{
    const QString name = encodedName(itemPrefix, account);
    // Tested before any folder is made, so a refused account leaves nothing behind.
    if (name.isEmpty())
        return KeychainStatus::parameterError;
    if (const int status = ensureServiceFolder(service); status != KeychainStatus::success)
        return status;
    // Not empty here: ensureServiceFolder() has already refused a service name that is too long.
    const QString folder = serviceFolderIn(m_folder, service);
    const int status = writeAtomically(folder, folder + QLatin1Char('/') + name, data, Placement::createOnly);
    if (status != KeychainStatus::success)
        return status;
    // The item exists now. Should the order file fail to save, the listing still finds
    // the item and puts it after the ordered ones, so the add stays a success.
    QStringList order = readIndex(folder);
    // An earlier remove() may have left this name behind. With the order a, b and a stale a,
    // adding a again gives b, a instead of its old place.
    order.removeAll(name);
    order.append(name);
    writeIndex(folder, order);
    return KeychainStatus::success;
}

int FileKeychainBackend::remove(const QString &service, const QString &account)
{
    const ItemFile item = existingItem(m_folder, service, account);
    if (item.status != KeychainStatus::success)
        return item.status;
    // ENOENT means that someone else removed the item after existingItem() saw it.
    if (::unlink(QFile::encodeName(item.path).constData()) != 0)
        return errno == ENOENT ? KeychainStatus::itemNotFound : KeychainStatus::ioError;
    syncFolder(item.folder);
    QStringList order = readIndex(item.folder);
    if (order.removeAll(item.name) > 0)
        writeIndex(item.folder, order); // a stale entry left behind is skipped when listing
    return KeychainStatus::success;
}

KeychainAccountsResult FileKeychainBackend::accounts(const QString &service)
{
    const QString folder = serviceFolderIn(m_folder, service);
    if (folder.isEmpty())
        return {};
    // A service without a folder has no items yet, which is a success with an empty list; a folder
    // that cannot be examined keeps its error.
    if (const int state = pathState(folder); state != KeychainStatus::success)
        return {state == KeychainStatus::itemNotFound ? KeychainStatus::success : state, {}};
    const QDir directory(folder);
    // Sorted by encoded file name, which need not be the alphabetical order of the accounts.
    const QStringList present = directory.entryList({itemPrefix + QLatin1Char('*')}, QDir::Files | QDir::Hidden,
                                                    QDir::Name);
    // Ordered items first, then any the order file missed (an interrupted add), by name.
    QStringList fileNames;
    // With B, X, A in the order file and A, B, C on disk the result is B, A, C: X has no file, and
    // the second A and B are duplicates.
    for (const QString &name : readIndex(folder) + present) {
        if (present.contains(name) && !fileNames.contains(name))
            fileNames.append(name);
    }
    KeychainAccountsResult result;
    for (const QString &name : fileNames) {
        // Files whose names do not decode are left out without failing the listing.
        if (const auto account = accountOfItemFile(name))
            result.accounts.append(*account);
    }
    return result;
}

} // namespace kivora
