#pragma once

#include "KivoraCore/Training/ParentStudyReport.h"

#include <QFutureWatcher>
#include <QObject>
#include <QStringList>
#include <QTimer>
#include <QUuid>
#include <QVariantList>
#include <QtQmlIntegration/qqmlintegration.h>

#include <optional>

namespace kivora {

class ChildSession;

/// The "学习简报" page of the parent centre: one child's week of learning and typing trend,
/// read from the child's training database and written nowhere. GUI thread only; the
/// report is built on the database's worker, and a newer load drops an older one's result.
/// A new calendar day reloads the page, so its seven days follow the date.
class ParentStudyBrief : public QObject {
    Q_OBJECT
    QML_ELEMENT
    /// Upper-case UUID text of the child shown.
    Q_PROPERTY(QString profileID READ profileIDText WRITE setProfileIDText NOTIFY profileChanged)
    Q_PROPERTY(QString title READ title NOTIFY profileChanged)
    /// "2024年3月7日 – 2024年3月13日"; empty before the first report.
    Q_PROPERTY(QString period READ period NOTIFY reportChanged)
    Q_PROPERTY(bool loaded READ loaded NOTIFY reportChanged)
    Q_PROPERTY(QString error READ error NOTIFY errorChanged)
    /// Four tiles: {title, value}.
    Q_PROPERTY(QVariantList tiles READ tiles NOTIFY reportChanged)
    Q_PROPERTY(QString vocabularyLine READ vocabularyLine NOTIFY reportChanged)
    Q_PROPERTY(QStringList works READ works NOTIFY reportChanged)
    /// False: the days of the seven-day period; true: the last 30 practice days.
    Q_PROPERTY(bool extendedTrend READ extendedTrend WRITE setExtendedTrend NOTIFY trendChanged)
    /// The visible days, oldest first: {speed, accuracy (percent), axisLabel}.
    Q_PROPERTY(QVariantList trendDays READ trendDays NOTIFY trendChanged)
    /// Top of the speed chart's scale: the highest speed rounded up, at least 1.
    Q_PROPERTY(double speedScaleMax READ speedScaleMax NOTIFY trendChanged)
    /// Indexes of the days that get an axis mark: first, middle and last, once each.
    Q_PROPERTY(QVariantList axisIndexes READ axisIndexes NOTIFY trendChanged)
    /// The visible days newest first: {label, value}.
    Q_PROPERTY(QVariantList dayRows READ dayRows NOTIFY trendChanged)

public:
    explicit ParentStudyBrief(QObject *parent = nullptr);
    /// A page over `session`, which must outlive it.
    explicit ParentStudyBrief(ChildSession &session, QObject *parent = nullptr);

    QString profileIDText() const;
    void setProfileIDText(const QString &id);
    QString title() const;
    QString period() const;
    bool loaded() const { return m_report.has_value(); }
    const std::optional<ParentStudyReport> &report() const { return m_report; }
    QString error() const { return m_error.value_or(QString()); }
    QVariantList tiles() const;
    QString vocabularyLine() const;
    QStringList works() const;
    bool extendedTrend() const { return m_extendedTrend; }
    void setExtendedTrend(bool extended);
    QList<TypingDay> visibleTrendDays() const;
    QVariantList trendDays() const;
    double speedScaleMax() const;
    QVariantList axisIndexes() const;
    QVariantList dayRows() const;

    /// "刷新": loads again; a load still running is dropped.
    Q_INVOKABLE void refresh();

signals:
    void profileChanged();
    void reportChanged();
    void errorChanged();
    void trendChanged();

private:
    void setError(const std::optional<QString> &error);
    void finishLoad(QFutureWatcher<ParentStudyReport> *watcher);
    void scheduleDayChange();

    ChildSession &m_session;
    QUuid m_profileID;
    std::optional<ParentStudyReport> m_report;
    std::optional<QString> m_error;
    bool m_extendedTrend = false;
    QFutureWatcher<ParentStudyReport> *m_watcher = nullptr;
    QTimer m_dayChange;
};

} // namespace kivora
