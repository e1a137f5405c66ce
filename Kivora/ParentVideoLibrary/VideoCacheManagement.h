#pragma once

#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QUuid>
#include <QVariantList>
#include <QtQmlIntegration/qqmlintegration.h>

#include <memory>

namespace kivora {

class CacheSpaceSummary;
class VideoCacheStore;
class VideoLibrary;

/// The sheet "视频缓存": the cache's transfers with their actions, the cached copies with
/// their selection and deletion behind a confirmation, and the last failed action's text.
/// Everything else is read from the cache as it is now. GUI thread.
class VideoCacheManagement : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the library screen")
    Q_PROPERTY(kivora::CacheSpaceSummary *summary READ summary CONSTANT)
    /// The transfers by video name: {id, name, status, symbol, failed, message, actions: [{title, resume}]}.
    Q_PROPERTY(QVariantList transfers READ transfers NOTIFY changed)
    /// The copies in the cache's order: {id, name, selected, damaged, size}.
    Q_PROPERTY(QVariantList entries READ entries NOTIFY changed)
    Q_PROPERTY(int selectedCount READ selectedCount NOTIFY changed)
    Q_PROPERTY(bool allSelected READ allSelected NOTIFY changed)
    /// How many copies the deletion confirmation is about; 0 while it is not shown.
    Q_PROPERTY(int confirmingCount READ confirmingCount NOTIFY changed)
    Q_PROPERTY(QString problem READ problem NOTIFY changed)
    /// The largest video file the cache takes, in the field's gigabytes ("8 GB").
    Q_PROPERTY(QString sizeLimit READ sizeLimit NOTIFY changed)
    /// The same limit in gigabytes of 2^30 bytes, with at most two decimals, for the field ("8").
    Q_PROPERTY(QString sizeLimitGigabytes READ sizeLimitGigabytes NOTIFY changed)

public:
    VideoCacheManagement(std::shared_ptr<VideoLibrary> library, VideoCacheStore &cache, QObject *parent = nullptr);

    CacheSpaceSummary *summary() const { return m_summary; }
    QVariantList transfers() const;
    QVariantList entries() const;
    int selectedCount() const { return int(m_selected.size()); }
    bool allSelected() const;
    int confirmingCount() const { return int(m_confirming.size()); }
    QString problem() const { return m_problem; }
    const QSet<QUuid> &selected() const { return m_selected; }
    QString sizeLimit() const;
    QString sizeLimitGigabytes() const;

    /// A transfer row's button: resumes (`resume`) or pauses the transfer `id`.
    Q_INVOKABLE void transferAction(const QString &id, bool resume);
    Q_INVOKABLE void setSelected(const QString &id, bool selected);
    /// "全选" / "取消全选".
    Q_INVOKABLE void toggleAll();
    /// A row's trash button: the confirmation for that one copy.
    Q_INVOKABLE void confirmOne(const QString &id);
    /// "删除所选缓存（n）": the confirmation for the selection.
    Q_INVOKABLE void confirmSelected();
    /// The confirmation closed; with `remove` ("删除缓存") its copies are deleted.
    Q_INVOKABLE void closeConfirmation(bool remove);
    /// "保存上限": keeps `gigabytes` (a decimal number with a point, blanks around it allowed)
    /// as the size limit; the field's own text keeps the limit as it is. Text that is no finite number, or too large for the byte count, gives
    /// "缓存大小上限无效。"; the cache refuses a limit below one byte. A refused limit keeps the
    /// one before and shows its sentence as the problem.
    Q_INVOKABLE void applySizeLimit(const QString &gigabytes);

signals:
    void changed();

private:
    template <class Action>
    void attempt(Action action);

    std::shared_ptr<VideoLibrary> m_library;
    QPointer<VideoCacheStore> m_cache;
    CacheSpaceSummary *m_summary;
    QSet<QUuid> m_selected;
    QSet<QUuid> m_confirming;
    QString m_problem;
};

} // namespace kivora
