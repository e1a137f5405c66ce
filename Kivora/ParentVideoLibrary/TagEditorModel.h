#pragma once

#include <QObject>
#include <QString>
#include <QUuid>
#include <QVariantList>
#include <QtQmlIntegration/qqmlintegration.h>

#include <memory>
#include <optional>

namespace kivora {

class VideoLibrary;

/// The state of the sheet "管理标签": the name being typed, the tag being renamed and the
/// last failure, over the program's open library. Each action is one library call. GUI thread.
class TagEditorModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString name READ name WRITE setName NOTIFY changed)
    Q_PROPERTY(bool renaming READ renaming NOTIFY changed)
    Q_PROPERTY(QString message READ message NOTIFY changed)
    /// The library's tags in their order: {id, name}.
    Q_PROPERTY(QVariantList tags READ tags NOTIFY changed)

public:
    /// Over the program's library owner's library.
    explicit TagEditorModel(QObject *parent = nullptr);
    explicit TagEditorModel(std::shared_ptr<VideoLibrary> library, QObject *parent = nullptr);

    QString name() const { return m_name; }
    void setName(const QString &name);
    bool renaming() const { return m_editing.has_value(); }
    QString message() const { return m_message; }
    QVariantList tags() const;

    /// Adds a tag named `name`, or renames the tag being edited; the field empties on success.
    Q_INVOKABLE void saveName();
    Q_INVOKABLE void cancelRename();
    Q_INVOKABLE void beginRename(const QString &id);
    Q_INVOKABLE void moveTag(const QString &id, int offset);
    Q_INVOKABLE void deleteTag(const QString &id);

signals:
    void changed();

private:
    /// Runs one library call: success clears the message, a failure shows it.
    template <class Action>
    bool attempt(Action action);

    std::shared_ptr<VideoLibrary> m_library;
    QString m_name;
    std::optional<QUuid> m_editing;
    QString m_message;
};

} // namespace kivora
