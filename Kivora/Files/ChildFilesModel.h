#pragma once

#include "KivoraCore/Files/MacFiles.h"
#include "KivoraCore/Profiles/ChildProfile.h"

#include <QAbstractListModel>
#include <QCoroTask>
#include <QStringList>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <optional>

namespace kivora {

class MacActivityLog;

/// The files page of one child profile: the child's family and local files as cards (name,
/// size and tags, whether the file is on the shelf, its arrival), searched by name and
/// filtered by tag, and the page's actions (add, remove, edit tags) with their messages. The
/// same page serves the child (`managing` false) and a parent (`managing` true). Reads and
/// changes the files only through the study-file service. GUI thread.
class ChildFilesModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString profileId READ profileId WRITE setProfileId NOTIFY profileChanged)
    Q_PROPERTY(bool managing READ managing WRITE setManaging NOTIFY managingChanged)
    Q_PROPERTY(QString title READ title NOTIFY managingChanged)
    Q_PROPERTY(QString query READ query WRITE setQuery NOTIFY queryChanged)
    /// "" for every file, "untagged", or "tag:" followed by the tag.
    Q_PROPERTY(QString filter READ filter WRITE setFilter NOTIFY filterChanged)
    Q_PROPERTY(QStringList availableTags READ availableTags NOTIFY filesChanged)
    Q_PROPERTY(bool adding READ adding NOTIFY addingChanged)
    Q_PROPERTY(bool canAdd READ canAdd NOTIFY addingChanged)
    Q_PROPERTY(QString addTitle READ addTitle NOTIFY addingChanged)
    Q_PROPERTY(QString statusLine READ statusLine NOTIFY statusLineChanged)
    Q_PROPERTY(QString fileError READ fileError NOTIFY fileErrorChanged)
    Q_PROPERTY(QString tagError READ tagError NOTIFY statusLineChanged)
    Q_PROPERTY(bool hasFiles READ hasFiles NOTIFY filesChanged)
    Q_PROPERTY(QString emptyTitle READ emptyTitle NOTIFY filesChanged)
    Q_PROPERTY(QString emptySubtitle READ emptySubtitle NOTIFY filesChanged)
    Q_PROPERTY(QString emptySymbol READ emptySymbol NOTIFY filesChanged)
    /// The shelf location of the file being previewed; empty when none.
    Q_PROPERTY(QString preview READ preview WRITE setPreview NOTIFY previewChanged)

public:
    enum Role {
        FileIdRole = Qt::UserRole + 1,
        NameRole,
        DetailRole,
        PresentRole,
        LocationRole,
        HasShelfRole,
        SymbolRole,
        PaperRole,
        ProgressRole,
        ArrivalRole,
        TagTextRole,
    };
    Q_ENUM(Role)

    struct Services {
        MacFiles *files = nullptr;
        /// The stored profile of an id; none when there is no such profile.
        std::function<std::optional<ChildProfile>(const QUuid &)> profile;
        /// The journal of a parent's additions; none writes no line.
        MacActivityLog *journal = nullptr;
    };

    /// The program's page over the shared service, the child session's profiles and journal.
    explicit ChildFilesModel(QObject *parent = nullptr);
    ChildFilesModel(Services services, QObject *parent);

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    QString profileId() const;
    void setProfileId(const QString &id);
    bool managing() const { return m_managing; }
    void setManaging(bool managing);
    QString title() const;
    QString query() const { return m_query; }
    void setQuery(const QString &query);
    QString filter() const { return m_filter; }
    void setFilter(const QString &filter);
    QStringList availableTags() const;
    bool adding() const { return m_adding; }
    bool canAdd() const;
    QString addTitle() const;
    QString statusLine() const;
    QString fileError() const { return m_fileError; }
    QString tagError() const { return m_tagError; }
    bool hasFiles() const { return !m_files.isEmpty(); }
    QString emptyTitle() const;
    QString emptySubtitle() const;
    QString emptySymbol() const;
    QString preview() const { return m_preview; }
    void setPreview(const QString &location);

    /// All the profile's files, newest first, with this computer's tags.
    const QList<StudyFile> &files() const { return m_files; }
    /// The files shown: those whose name holds the query and that pass the tag filter.
    const QList<StudyFile> &visibleFiles() const { return m_visible; }

    /// Adds the picked files one after another; a summary of the failures goes to
    /// `fileError`. A parent's additions are journaled.
    Q_INVOKABLE void addFiles(const QList<QUrl> &urls);
    QCoro::Task<void> addPickedFiles(QList<QUrl> urls);
    /// The confirmation texts of removing the file `id`: title, message, button.
    Q_INVOKABLE QStringList removalTexts(const QString &id) const;
    Q_INVOKABLE void removeConfirmed(const QString &id);
    Q_INVOKABLE QString nameOf(const QString &id) const;
    /// The tag editor's starting text: the shown tags joined with "，".
    Q_INVOKABLE QString tagTextOf(const QString &id) const;
    /// Saves the editor's text as the file's tags; true when saved (the sheet closes).
    Q_INVOKABLE bool saveTags(const QString &id, const QString &text);
    Q_INVOKABLE void clearFileError();

signals:
    void profileChanged();
    void managingChanged();
    void queryChanged();
    void filterChanged();
    void filesChanged();
    void addingChanged();
    void statusLineChanged();
    void fileErrorChanged();
    void previewChanged();

private:
    std::optional<ChildProfile> profile() const;
    std::optional<StudyFile> fileOf(const QString &id) const;
    std::optional<FileShelf> shelfOf(const StudyFile &file) const;
    bool passes(const StudyFile &file) const;
    void rebuild();
    void refreshCards();
    void setAdding(bool adding);
    void setFileError(const QString &error);

    Services m_services;
    QUuid m_profile;
    bool m_managing = false;
    QString m_query;
    QString m_filter;
    bool m_adding = false;
    QString m_fileError;
    QString m_tagError;
    QString m_preview;
    QList<StudyFile> m_files;
    QList<StudyFile> m_visible;
};

} // namespace kivora
