/*
 * Lets a sheet add, rename, move and delete the library's tags. One text field serves adding and
 * renaming: m_editing holds the tag being renamed and is empty while adding. Library changes go
 * through attempt, which turns an exception into m_message and reports success, and saveName and
 * deleteTag reset the field only on that success.
 */
#include "Kivora/ParentVideoLibrary/TagEditorModel.h"

#include "KivoraCore/Foundation/UuidText.h"
#include "KivoraCore/Video/MacVideoLibrary.h"
#include "KivoraCore/Video/VideoLibrary.h"

namespace kivora {

TagEditorModel::TagEditorModel(QObject *parent)
    : TagEditorModel(MacVideoLibrary::shared().library(), parent)
{
}

TagEditorModel::TagEditorModel(std::shared_ptr<VideoLibrary> library, QObject *parent)
    : QObject(parent)
    , m_library(std::move(library))
{
    // Without a library, tags is empty and attempt returns false without setting a message.
    if (m_library)
        connect(m_library.get(), &VideoLibrary::indexChanged, this, &TagEditorModel::changed);
}

void TagEditorModel::setName(const QString &name)
{
    if (name == m_name)
        return;
    m_name = name;
    emit changed();
}

QVariantList TagEditorModel::tags() const
{
    QVariantList tags;
    if (!m_library)
        return tags;
    for (const LibraryTag &tag : m_library->tags())
        tags << QVariantMap{{QStringLiteral("id"), uuidText(tag.id)},
                            {QStringLiteral("name"), tag.name}};
    return tags;
}

template <class Action>
bool TagEditorModel::attempt(Action action)
{
    if (!m_library)
        return false;
    try {
        action(*m_library);
        m_message.clear();
    } catch (const std::exception &error) {
        m_message = QString::fromUtf8(error.what());
        emit changed();
        return false;
    }
    emit changed();
    return true;
}

void TagEditorModel::saveName()
{
    // An empty m_editing adds a tag, a set one renames that tag. After a failure the typed name
    // and the rename stay for another try.
    if (attempt([this](VideoLibrary &library) { library.addTag(m_name, m_editing); })) {
        m_name.clear();
        m_editing.reset();
        emit changed();
    }
}

void TagEditorModel::cancelRename()
{
    m_name.clear();
    m_editing.reset();
    emit changed();
}

void TagEditorModel::beginRename(const QString &id)
{
    if (!m_library)
        return;
    for (const LibraryTag &tag : m_library->tags()) {
        if (tag.id == QUuid::fromString(id)) {
            m_editing = tag.id;
            m_name = tag.name;
            emit changed();
        }
    }
}

void TagEditorModel::moveTag(const QString &id, int offset)
{
    attempt([&](VideoLibrary &library) { library.moveTag(QUuid::fromString(id), offset); });
}

void TagEditorModel::deleteTag(const QString &id)
{
    const QUuid tag = QUuid::fromString(id);
    // Deleting the tag under rename ends the rename, once the library has accepted the deletion;
    // deleting another tag leaves the typed text alone.
    if (attempt([&](VideoLibrary &library) { library.deleteTag(tag); }) && m_editing == tag) {
        m_editing.reset();
        m_name.clear();
        emit changed();
    }
}

} // namespace kivora
