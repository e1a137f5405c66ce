/*
 * Finds the prefixed folders on disk and subtracts the names stored in the settings as dismissed.
 * The text and the dismissal both start from the same listing, taken afresh, so folders added or
 * deleted between calls are noticed.
 */
#include "Kivora/ParentVideoLibrary/KeptAsideNotice.h"

#include "KivoraPlatform/Defaults/UserDefaults.h"

#include <QDir>

#include <utility>

namespace kivora {

namespace {

/// `path` with the home folder written "~", as a parent finds it in the file manager.
QString homeRelative(const QString &path)
{
    const QString home = QDir::homePath();
    // The slash keeps sibling folders apart: with home /home/a, /home/a/x becomes ~/x, while
    // /home/ab/x stays whole.
    if (path == home || path.startsWith(home + u'/'))
        return u'~' + path.mid(home.size());
    return path;
}

} // namespace

// `settings` is kept by reference and must outlive the notice.
KeptAsideNotice::KeptAsideNotice(QString libraryFolder, UserDefaults &settings)
    : m_folder(std::move(libraryFolder)), m_settings(settings)
{
}

QStringList KeptAsideNotice::folders() const
{
    return QDir(m_folder).entryList({folderPrefix + u'*'}, QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden,
                                    QDir::Name);
}

QStringList KeptAsideNotice::waiting() const
{
    const QVariantList dismissed = m_settings.array(dismissedKey);
    QStringList waiting = folders();
    waiting.removeIf([&dismissed](const QString &name) { return dismissed.contains(QVariant(name)); });
    return waiting;
}

QString KeptAsideNotice::text(const std::optional<QString> &cause) const
{
    const QStringList names = waiting();
    if (names.isEmpty())
        return {};
    QStringList paths;
    for (const QString &name : names)
        paths.append(homeRelative(QDir(m_folder).filePath(name)));
    // The separator closes one quotation and opens the next, so several paths are each quoted
    // within the sentence's single pair.
    const QString where =
        QStringLiteral("另存的视频文件在“%1”。这些文件用这台电脑的密钥加密，拷到别的电脑或用播放器都打不开；"
                       "请重新添加需要的视频，确认不再需要后可删除该文件夹。")
            .arg(paths.join(QStringLiteral("”、“")));
    return cause ? *cause + u'\n' + where : where;
}

void KeptAsideNotice::dismiss()
{
    // Takes folders(), not waiting(): the stored list is replaced whole, so names dismissed
    // earlier must be written again or their notice would return.
    QVariantList names;
    for (const QString &name : folders())
        names.append(name);
    m_settings.set(dismissedKey, names);
}

} // namespace kivora
