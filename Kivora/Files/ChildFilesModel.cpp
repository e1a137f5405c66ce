/*
 * Lists one child's study files for QML, narrowed by a search text and a tag filter. MacFiles
 * holds the files; its signals, like a new profile, query or filter, lead to rebuild(), which
 * copies the child's files into m_files and those that pass into m_visible, the rows of the model.
 * Arrival state is not stored: data() reads it from the shelf each time, so refreshCards() is
 * enough when only that changed. Adding runs as a coroutine, while removing and tagging call
 * MacFiles directly and turn its exceptions into texts.
 */
#include "Kivora/Files/ChildFilesModel.h"

#include "KivoraCore/Activity/MacActivityLog.h"
#include "KivoraCore/FamilyCloud/NormalizedTags.h"
#include "KivoraCore/Files/StudyFileTypes.h"
#include "KivoraCore/Foundation/UuidText.h"
#include "KivoraCore/Session/ChildSession.h"

#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <QPointer>

#include <algorithm>

namespace kivora {

namespace {

/// Text as a search compares it: without case and without accents.
QString foldedForSearch(const QString &text)
{
    QString folded;
    // Form D splits "é" into "e" and a combining accent, which is then dropped, so "École" is
    // compared as "ecole".
    for (const QChar character : text.normalized(QString::NormalizationForm_D)) {
        if (character.category() != QChar::Mark_NonSpacing)
            folded.append(character);
    }
    return folded.toCaseFolded();
}

QString filesIdText(const QUuid &id)
{
    return uuidText(id);
}

std::optional<ChildProfile> sessionProfile(const QUuid &id)
{
    // Searched anew on each call and returned as a copy, so the caller sees the session's present
    // name and availability.
    for (const ChildProfile &profile : ChildSession::shared().profiles()) {
        if (profile.id == id)
            return profile;
    }
    return std::nullopt;
}

// The values m_filter can take besides the empty one, which lets every file through. The prefix
// keeps a tag that is itself called "untagged" apart, as "tag:untagged".
const QString untaggedFilter = QStringLiteral("untagged");
const QString tagFilterPrefix = QStringLiteral("tag:");

} // namespace

ChildFilesModel::ChildFilesModel(QObject *parent)
    : ChildFilesModel(Services{&MacFiles::shared(), sessionProfile, &MacActivityLog::shared()}, parent)
{
}

ChildFilesModel::ChildFilesModel(Services services, QObject *parent)
    : QAbstractListModel(parent), m_services(std::move(services))
{
    // Signals that may alter the list or its tags lead to rebuild(); a new revision only makes the
    // cards read their state again, and a problem only touches the status line.
    MacFiles *files = m_services.files;
    for (const auto changed : {&MacFiles::indicesChanged, &MacFiles::localIndicesChanged, &MacFiles::tagsChanged})
        connect(files, changed, this, &ChildFilesModel::rebuild);
    connect(files, &MacFiles::problemChanged, this, &ChildFilesModel::statusLineChanged);
    connect(files, &MacFiles::revisionChanged, this, &ChildFilesModel::refreshCards);
}

int ChildFilesModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_visible.size());
}

QHash<int, QByteArray> ChildFilesModel::roleNames() const
{
    return {{FileIdRole, "fileId"},     {NameRole, "name"},         {DetailRole, "detail"},
            {PresentRole, "present"},   {LocationRole, "location"}, {HasShelfRole, "hasShelf"},
            {SymbolRole, "symbol"},     {PaperRole, "paper"},       {ProgressRole, "progress"},
            {ArrivalRole, "arrival"},   {TagTextRole, "tagText"}};
}

QVariant ChildFilesModel::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const StudyFile &file = m_visible.at(index.row());
    const std::optional<FileShelf> shelf = shelfOf(file);
    const QString location = shelf ? shelf->originalURL(file) : QString();
    const bool present = shelf && QFileInfo::exists(location);
    // Bytes are asked for only while the original is missing.
    const qint64 received = shelf && !present ? shelf->receivedBytes(file) : 0;
    // -1 stands for no known progress, when nothing has arrived or the size is 0. With 1,000,000
    // of 4,000,000 bytes it is 0.25, shown below as "25%".
    const double progress = received > 0 && file.size > 0 ? double(received) / double(file.size) : -1.0;
    switch (role) {
    case FileIdRole:
        return filesIdText(file.id);
    case NameRole:
        return file.name;
    case DetailRole:
        return (QStringList{QLocale().formattedDataSize(file.size, 1, QLocale::DataSizeSIFormat)} + file.tags)
            .join(QStringLiteral(" · "));
    case PresentRole:
        return present;
    case LocationRole:
        return present ? location : QString();
    case HasShelfRole:
        return bool(shelf);
    case SymbolRole:
        return StudyFileTypes::conformsToImage(file.type) ? QStringLiteral("photo") : QStringLiteral("doc.text");
    case PaperRole:
        // The file name's ending counts as well, so a PDF recorded with another type still gets
        // this role. Without a shelf the location is empty and only the type decides.
        return StudyFileTypes::conformsToPDF(file.type) || QFileInfo(location).suffix().toLower() == QLatin1String("pdf");
    case ProgressRole:
        return present ? -1.0 : progress;
    case ArrivalRole:
        if (present)
            return QString();
        if (progress >= 0)
            return QLocale().toString(qRound(progress * 100)) + QLatin1Char('%');
        // Nothing has arrived yet, so the text names the expected route by size: below the
        // threshold iCloud, from the threshold on the local network.
        return file.size < StudyFile::lanThreshold ? QStringLiteral("等待 iCloud 下载") : QStringLiteral("等待局域网传输");
    case TagTextRole:
        return file.tags.join(QStringLiteral("，"));
    default:
        return {};
    }
}

std::optional<ChildProfile> ChildFilesModel::profile() const
{
    if (m_profile.isNull() || !m_services.profile)
        return std::nullopt;
    return m_services.profile(m_profile);
}

QString ChildFilesModel::profileId() const
{
    return m_profile.isNull() ? QString() : filesIdText(m_profile);
}

void ChildFilesModel::setProfileId(const QString &id)
{
    // Text that is not a UUID gives the null one, which means no child and an empty list.
    const QUuid profileID = QUuid::fromString(id);
    if (profileID == m_profile)
        return;
    m_profile = profileID;
    emit profileChanged();
    emit addingChanged();
    // Loading comes before rebuild(), which reads the files from the same service. The query stays
    // as it was for the next child, while a tag filter is dropped in rebuild() if it no longer
    // fits.
    if (const std::optional<ChildProfile> shown = profile())
        m_services.files->load(*shown, false);
    rebuild();
}

void ChildFilesModel::setManaging(bool managing)
{
    if (managing == m_managing)
        return;
    // The title, the add button's text and the empty list's hint depend on this flag, but the rows
    // do not, so no rebuild() is needed.
    m_managing = managing;
    emit managingChanged();
    emit addingChanged();
    emit filesChanged();
}

QString ChildFilesModel::title() const
{
    return m_managing ? QStringLiteral("学习文件") : QStringLiteral("文件库");
}

void ChildFilesModel::setQuery(const QString &query)
{
    if (query == m_query)
        return;
    m_query = query;
    emit queryChanged();
    rebuild();
}

void ChildFilesModel::setFilter(const QString &filter)
{
    if (filter == m_filter)
        return;
    m_filter = filter;
    emit filterChanged();
    rebuild();
}

QStringList ChildFilesModel::availableTags() const
{
    QStringList tags;
    // Taken from all the child's files, not the visible ones, or choosing one tag would remove the
    // others from the choice.
    for (const StudyFile &file : m_files)
        tags += file.tags;
    return normalizedTags(tags);
}

bool ChildFilesModel::canAdd() const
{
    const std::optional<ChildProfile> shown = profile();
    return !m_adding && shown && shown->available;
}

QString ChildFilesModel::addTitle() const
{
    if (m_adding)
        return QStringLiteral("正在添加…");
    return m_managing ? QStringLiteral("添加文件…") : QStringLiteral("上传文件");
}

QString ChildFilesModel::statusLine() const
{
    // A failed tag edit hides the service's own problem until saveTags() succeeds.
    return m_tagError.isEmpty() ? m_services.files->problemText() : m_tagError;
}

QString ChildFilesModel::emptyTitle() const
{
    // Tells a child without files from a search or filter that matches none; the subtitle and the
    // symbol make the same distinction.
    return m_files.isEmpty() ? QStringLiteral("还没有学习资料") : QStringLiteral("没有匹配的文件");
}

QString ChildFilesModel::emptySubtitle() const
{
    if (!m_files.isEmpty())
        return QStringLiteral("试试其他文件名或标签。");
    if (m_managing)
        return QStringLiteral("为「") + (profile() ? profile()->name : QString()) + QStringLiteral("」添加电脑上的学习资料。");
    return QStringLiteral("点击“上传文件”添加电脑上的学习资料。");
}

QString ChildFilesModel::emptySymbol() const
{
    return m_files.isEmpty() ? QStringLiteral("folder") : QStringLiteral("magnifyingglass");
}

void ChildFilesModel::setPreview(const QString &location)
{
    if (location == m_preview)
        return;
    m_preview = location;
    emit previewChanged();
}

bool ChildFilesModel::passes(const StudyFile &file) const
{
    // The search and the filter must both let the file through. The search ignores case and
    // accents, whereas a tag has to match exactly.
    if (!m_query.isEmpty() && !foldedForSearch(file.name).contains(foldedForSearch(m_query)))
        return false;
    if (m_filter == untaggedFilter)
        return file.tags.isEmpty();
    if (m_filter.startsWith(tagFilterPrefix))
        return file.tags.contains(m_filter.mid(tagFilterPrefix.size()));
    return true;
}

void ChildFilesModel::rebuild()
{
    const std::optional<ChildProfile> shown = profile();
    // Read before m_files is replaced, since availableTags() works on that list.
    const QStringList tagsBefore = availableTags();
    QList<StudyFile> files = shown ? m_services.files->files(*shown) : QList<StudyFile>();
    const bool filesChangedNow = files != m_files;
    m_files = std::move(files);
    const QStringList tagsNow = availableTags();
    // A tag that no file carries any more cannot stay the filter.
    if (tagsNow != tagsBefore && m_filter.startsWith(tagFilterPrefix) && !tagsNow.contains(m_filter.mid(tagFilterPrefix.size()))) {
        // Set directly, because setFilter() would start another rebuild() inside this one. It has
        // to happen before passes() is asked below, or the vanished tag would hide every file.
        m_filter.clear();
        emit filterChanged();
    }
    QList<StudyFile> visible;
    for (const StudyFile &file : std::as_const(m_files)) {
        if (passes(file))
            visible.append(file);
    }
    // The shelf reports many changes that leave the list of shown files as it was; resetting
    // for them would rebuild every card under the pointer and drop its hover and focus, so
    // the cards only read their state (arrival, progress) again.
    if (visible != m_visible) {
        beginResetModel();
        m_visible = std::move(visible);
        endResetModel();
    } else {
        refreshCards();
    }
    if (filesChangedNow && !m_preview.isEmpty()) {
        // The previewed copy lies at <shelf>/<file id>/original/<name>.
        const QString folder = QFileInfo(QFileInfo(m_preview).path()).dir().dirName();
        // Checked against all files, so a preview stays open when the search or filter merely
        // hides its file.
        const bool kept = std::any_of(m_files.cbegin(), m_files.cend(),
                                      [&folder](const StudyFile &file) { return filesIdText(file.id) == folder; });
        if (!kept)
            setPreview({});
    }
    emit filesChanged();
}

void ChildFilesModel::refreshCards()
{
    // An empty list has no first or last row to name in the signal.
    if (!m_visible.isEmpty())
        emit dataChanged(index(0), index(int(m_visible.size()) - 1));
}

std::optional<StudyFile> ChildFilesModel::fileOf(const QString &id) const
{
    const QUuid fileID = QUuid::fromString(id);
    // Looks through m_files, so a file that the filter hides can still be found by its id.
    for (const StudyFile &file : m_files) {
        if (file.id == fileID)
            return file;
    }
    return std::nullopt;
}

std::optional<FileShelf> ChildFilesModel::shelfOf(const StudyFile &file) const
{
    const std::optional<ChildProfile> shown = profile();
    if (!shown)
        return std::nullopt;
    try {
        // The local index decides: a file listed there lies on the child's local shelf, any other
        // is looked for on the family shelf.
        if (m_services.files->localIndices().value(shown->id).items.contains(file.id))
            return m_services.files->localShelf(*shown);
        return m_services.files->familyShelf(*shown);
    } catch (const std::exception &) {
        // A shelf that cannot be made leaves the file's cell empty.
        return std::nullopt;
    }
}

void ChildFilesModel::addFiles(const QList<QUrl> &urls)
{
    // Runs on by itself; its outcome is `adding` and `fileError`.
    addPickedFiles(urls);
}

// Adds the files one after another. `urls` is taken by value because the coroutine outlives the
// call to addFiles(), whose reference may be gone after the first suspension.
QCoro::Task<void> ChildFilesModel::addPickedFiles(QList<QUrl> urls)
{
    // The model may be destroyed while a file is being added, so no member may be used after
    // `co_await` before this pointer has been checked, on the failing path too.
    const QPointer<ChildFilesModel> alive(this);
    // A copy that lasts for the whole run: files still go to the child chosen at the start if the
    // profile is switched meanwhile.
    const std::optional<ChildProfile> shown = profile();
    if (!shown || m_adding)
        co_return;
    // Set before the first suspension, so a second call made during the run returns at the check
    // above.
    setAdding(true);
    QStringList failures;
    for (const QUrl &url : urls) {
        const QString name = QFileInfo(url.toLocalFile()).fileName();
        try {
            co_await m_services.files->addFile(url.toLocalFile(), *shown);
            if (!alive)
                co_return;
            if (m_managing && m_services.journal)
                m_services.journal->record(QStringLiteral("家长"), QStringLiteral("添加学习文件"), name, &*shown,
                                           ActivityModule::fileLibrary);
        } catch (const std::exception &error) {
            if (!alive)
                co_return;
            // A failure is noted and the loop goes on with the next file.
            failures.append(name + QStringLiteral(" · ") + QString::fromUtf8(error.what()));
        }
    }
    // One failure among three files reads "已添加 2/3 份文件。", followed by a line with that file's name
    // and reason. Without failures an earlier error text stays.
    if (!failures.isEmpty())
        setFileError(QStringLiteral("已添加 %1/%2 份文件。\n").arg(urls.size() - failures.size()).arg(urls.size())
                     + failures.join(QLatin1Char('\n')));
    setAdding(false);
}

QStringList ChildFilesModel::removalTexts(const QString &id) const
{
    const std::optional<StudyFile> file = fileOf(id);
    const QString name = file ? file->name : QString();
    const QString child = profile() ? profile()->name : QString();
    // The order is fixed for the caller: the question, what will happen, then the wording of the
    // action.
    return {QStringLiteral("从「") + child + QStringLiteral("」的本机文件库移除？"),
            QStringLiteral("将移除《") + name + QStringLiteral("》在这台电脑上的档案副本，原始文件仍在原位置。"),
            QStringLiteral("移除《") + name + QStringLiteral("》")};
}

void ChildFilesModel::removeConfirmed(const QString &id)
{
    // Looked up again by id, since the file or the profile may have gone since the question was
    // asked; then nothing happens.
    const std::optional<StudyFile> file = fileOf(id);
    const std::optional<ChildProfile> shown = profile();
    if (!file || !shown)
        return;
    try {
        m_services.files->removeFile(*file, *shown);
    } catch (const std::exception &error) {
        // The list is not touched here; it changes when a signal from the service runs rebuild().
        setFileError(QString::fromUtf8(error.what()));
    }
}

QString ChildFilesModel::nameOf(const QString &id) const
{
    const std::optional<StudyFile> file = fileOf(id);
    return file ? file->name : QString();
}

QString ChildFilesModel::tagTextOf(const QString &id) const
{
    const std::optional<StudyFile> file = fileOf(id);
    return file ? file->tags.join(QStringLiteral("，")) : QString();
}

bool ChildFilesModel::saveTags(const QString &id, const QString &text)
{
    const std::optional<StudyFile> file = fileOf(id);
    const std::optional<ChildProfile> shown = profile();
    // Returns false without a message, unlike a failure in setTags(), whose text goes to the
    // status line.
    if (!file || !shown)
        return false;
    try {
        m_services.files->setTags(MacFiles::editedTags(text), *file, *shown);
    } catch (const std::exception &error) {
        m_tagError = QString::fromUtf8(error.what());
        emit statusLineChanged();
        return false;
    }
    // A successful save takes back the error of an earlier one, so statusLine() shows the
    // service's problem again.
    if (!m_tagError.isEmpty()) {
        m_tagError.clear();
        emit statusLineChanged();
    }
    return true;
}

void ChildFilesModel::clearFileError()
{
    setFileError({});
}

void ChildFilesModel::setAdding(bool adding)
{
    if (adding == m_adding)
        return;
    m_adding = adding;
    emit addingChanged();
}

void ChildFilesModel::setFileError(const QString &error)
{
    // The same text twice in a row emits nothing, so a repeated error is announced again only
    // after clearFileError().
    if (error == m_fileError)
        return;
    m_fileError = error;
    emit fileErrorChanged();
}

} // namespace kivora
