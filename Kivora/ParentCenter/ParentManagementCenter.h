#pragma once

#include "Kivora/AppShell/ChildProfileList.h"
#include "Kivora/Navigation/HistoryNavigator.h"
#include "Kivora/ParentAccess/MacAdmin.h"
#include "Kivora/ParentAccess/MacGeneralState.h"
#include "Kivora/ParentCenter/ParentManagementSection.h"

#include <QCoroTask>
#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QUuid>
#include <QVariantList>
#include <QtQmlIntegration/qqmlintegration.h>

#include <optional>

namespace kivora {

class ChildSession;

/// The state of the parent centre while a host shows it: the current section with its
/// back/forward history, the child the per-child pages show, and the ledger page's day and
/// all-days switch, which outlive a visit of the section. Everything starts afresh with
/// each new centre. GUI thread only.
///
/// The sidebar lists the sections whose pages this program has; the history starts on the
/// first of them. The centre's own entry verifies the parent through the parent access
/// handed in (`admin`, set by the page from its singleton); without one it lets nobody in.
class ParentManagementCenter : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(kivora::HistoryNavigation *navigator READ navigation CONSTANT)
    Q_PROPERTY(int currentSection READ currentSection NOTIFY currentSectionChanged)
    /// The sidebar's rows: {section, title, symbol, medallion} in sidebar order.
    Q_PROPERTY(QVariantList sections READ sections CONSTANT)
    Q_PROPERTY(kivora::ChildProfileList *availableChildren READ availableChildren CONSTANT)
    /// Names and upper-case UUID texts of the available children, in the session's order.
    Q_PROPERTY(QStringList availableChildNames READ availableChildNames NOTIFY availableChildrenChanged)
    Q_PROPERTY(QStringList availableChildIDs READ availableChildIDs NOTIFY availableChildrenChanged)
    /// Upper-case UUID text of the chosen child; empty for none.
    Q_PROPERTY(QString selectedChild READ selectedChildText WRITE setSelectedChildText NOTIFY selectedChildChanged)
    /// Which page the per-child sections show: the chosen available child's generation and
    /// id ("3/<UUID>"), empty when no available child is chosen. A per-child page is built
    /// afresh whenever it changes.
    Q_PROPERTY(QString selectedChildPage READ selectedChildPage NOTIFY selectedChildPageChanged)
    Q_PROPERTY(bool allLedgerDates READ allLedgerDates WRITE setAllLedgerDates NOTIFY allLedgerDatesChanged)
    Q_PROPERTY(QDateTime ledgerDate READ ledgerDate WRITE setLedgerDate NOTIFY ledgerDateChanged)
    /// The parent was verified, or set up parent access, inside this centre.
    Q_PROPERTY(bool initializedHere READ initializedHere WRITE setInitializedHere NOTIFY initializedHereChanged)
    /// The parent access the centre's own entry asks.
    Q_PROPERTY(kivora::MacAdmin *admin READ admin WRITE setAdmin NOTIFY adminChanged)

public:
    /// The sections whose pages exist, in sidebar order.
    static const QList<ParentManagementSection> &shownSections();

    /// A centre over the shared child session.
    explicit ParentManagementCenter(QObject *parent = nullptr);
    /// A centre over `session`, which must outlive it.
    explicit ParentManagementCenter(ChildSession &session, QObject *parent = nullptr);

    HistoryNavigator<ParentManagementSection> &navigator() { return m_navigator; }
    HistoryNavigation *navigation() { return &m_navigator; }
    int currentSection() const { return m_navigator.current().value(); }
    QVariantList sections() const;
    ChildProfileList *availableChildren() { return &m_availableChildren; }
    QStringList availableChildNames() const;
    QStringList availableChildIDs() const;

    const std::optional<QUuid> &selectedChild() const { return m_selectedChild; }
    void setSelectedChild(const std::optional<QUuid> &child);
    QString selectedChildText() const;
    void setSelectedChildText(const QString &child);
    QString selectedChildPage() const { return m_selectedChildPage; }
    bool allLedgerDates() const { return m_allLedgerDates; }
    void setAllLedgerDates(bool all);
    QDateTime ledgerDate() const { return m_ledgerDate; }
    void setLedgerDate(const QDateTime &date);

    bool initializedHere() const { return m_initializedHere; }
    void setInitializedHere(bool initialized);
    MacAdmin *admin() const { return m_admin; }
    void setAdmin(MacAdmin *admin);
    /// The centre's own entry for a host that opened it before parent access was set up:
    /// runs the parent-centre unlock and sets `initializedHere` to whether it authorized
    /// the parent. Returns at once; the unlock runs on by itself.
    Q_INVOKABLE void verifyAndEnter();
    /// The first-run page this centre shows: once it reports the first parent PIN,
    /// `initializedHere` is set, so the sections follow without a second verification.
    /// Followed from here, since the page goes away as the PIN appears.
    Q_INVOKABLE void followSetupPage(kivora::MacGeneralState *page);

    /// A section chosen in the sidebar (a ParentManagementSection case): recorded in the
    /// history unless it is current already.
    Q_INVOKABLE void requestSection(int section);
    /// Shows the ledger section, as the emergency panel's link does.
    Q_INVOKABLE void openLedger() { requestSection(ParentManagementSection::Ledger); }
    /// Each time the centre appears: the signed-in child whose wallet is damaged is chosen
    /// and its ledger shown in place of the current section, without a history entry.
    Q_INVOKABLE void openDamagedLedger();
    /// Keeps the chosen child among the available ones: else the signed-in child when
    /// available, else the first, else none. Runs at creation and whenever the list of
    /// available children changes.
    void reconcileSelection();

signals:
    void currentSectionChanged();
    void availableChildrenChanged();
    void selectedChildChanged();
    void selectedChildPageChanged();
    void allLedgerDatesChanged();
    void ledgerDateChanged();
    void initializedHereChanged();
    void adminChanged();

private:
    void followProfiles();
    void updateSelectedChildPage();
    QCoro::Task<> verifyAndEnterTask();

    ChildSession &m_session;
    HistoryNavigator<ParentManagementSection> m_navigator;
    ChildProfileList m_availableChildren;
    QList<QUuid> m_availableIDs;
    std::optional<QUuid> m_selectedChild;
    QString m_selectedChildPage;
    bool m_allLedgerDates = true;
    QDateTime m_ledgerDate = QDateTime::currentDateTime();
    bool m_initializedHere = false;
    QPointer<MacAdmin> m_admin;
};

} // namespace kivora
