#pragma once

#include "Kivora/Pairing/MacPairing.h"
#include "Kivora/ParentCenter/ParentManagementCenter.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QUuid>
#include <QVariantList>
#include <QtQmlIntegration/qqmlintegration.h>

#include <memory>
#include <optional>

namespace kivora {

class ChildSession;
class HouseholdAssignments;
class MacActivityLog;
class PairingHouseholdAssignments;
struct ChildProfile;

/// The parent's page of this computer's child profiles ("孩子档案与学习"): the chosen
/// profile (kept by the parent centre when one is given), its learning settings and PIN
/// editor, the creation of a local profile, and the household children assigned to this
/// computer that wait to be linked to a local profile or given one of their own. Only
/// available profiles appear. Everything else is read from the child session each time,
/// so the page follows changes made elsewhere. GUI thread.
///
/// The page's own household settles through the family pairing handed in (`pairing`, set by
/// the page from the pairing's singleton); until it is, settling fails as on a computer that
/// is not paired.
class ParentChildProfiles : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(kivora::ParentManagementCenter *centre READ centre WRITE setCentre NOTIFY centreChanged)
    /// The pairing the page's own household settles through; none for a page given its
    /// household.
    Q_PROPERTY(kivora::MacPairing *pairing READ pairing WRITE setPairing NOTIFY pairingChanged)
    /// False when the profile store could not be opened: the page shows only the error.
    Q_PROPERTY(bool hasCatalog READ hasCatalog CONSTANT)
    /// Names and upper-case UUID texts of the available profiles, in stored order.
    Q_PROPERTY(QStringList profileNames READ profileNames NOTIFY profilesChanged)
    Q_PROPERTY(QStringList profileIDs READ profileIDs NOTIFY profilesChanged)
    /// Upper-case UUID text of the chosen profile; empty for none.
    Q_PROPERTY(QString selection READ selectionText WRITE setSelectionText NOTIFY selectionChanged)
    /// The chosen profile is one of the available ones: its settings and PIN rows show.
    Q_PROPERTY(bool hasSelectedProfile READ hasSelectedProfile NOTIFY selectionChanged)
    /// "已设置" or "未设置" for the chosen profile's sign-in PIN.
    Q_PROPERTY(QString pinState READ pinState NOTIFY selectionChanged)
    /// "管理孩子 PIN" or "设置孩子 PIN".
    Q_PROPERTY(QString pinButtonTitle READ pinButtonTitle NOTIFY selectionChanged)
    /// Upper-case UUID text of the profile whose PIN editor is open; empty for none.
    Q_PROPERTY(QString editingPIN READ editingPINText NOTIFY editingPINChanged)
    Q_PROPERTY(bool editorOpen READ editorOpen NOTIFY editingPINChanged)
    Q_PROPERTY(QString newName READ newName WRITE setNewName NOTIFY newNameChanged)
    Q_PROPERTY(bool canCreate READ canCreate NOTIFY newNameChanged)
    /// The waiting household children, in list order: {header, links: [{title, profileID}]}.
    Q_PROPERTY(QVariantList pending READ pending NOTIFY pendingChanged)
    /// The problem text shared with the child home.
    Q_PROPERTY(QString error READ error NOTIFY errorChanged)

public:
    /// Over the shared session and journal, with a household of its own over `pairing`.
    explicit ParentChildProfiles(QObject *parent = nullptr);
    /// A page over `session`, `journal` and `household`, which must outlive it.
    ParentChildProfiles(ChildSession &session, MacActivityLog &journal, HouseholdAssignments &household,
                        QObject *parent = nullptr);
    ~ParentChildProfiles() override;

    MacPairing *pairing() const;
    /// Hands the pairing to the page's own household; ignored by a page given its household.
    void setPairing(MacPairing *pairing);

    ParentManagementCenter *centre() const { return m_centre; }
    void setCentre(ParentManagementCenter *centre);

    bool hasCatalog() const;
    /// The profiles the page lists: the session's available ones, in stored order.
    QList<ChildProfile> availableProfiles() const;
    QStringList profileNames() const;
    QStringList profileIDs() const;

    std::optional<QUuid> selection() const;
    void setSelection(const std::optional<QUuid> &selection);
    QString selectionText() const;
    void setSelectionText(const QString &selection);
    /// The available profile the selection names, if any.
    std::optional<ChildProfile> selectedProfile() const;
    bool hasSelectedProfile() const { return selectedProfile().has_value(); }
    QString pinState() const;
    QString pinButtonTitle() const;

    const std::optional<QUuid> &editingPIN() const { return m_editingPIN; }
    QString editingPINText() const;
    bool editorOpen() const;

    QString newName() const { return m_newName; }
    void setNewName(const QString &name);
    bool canCreate() const;

    QVariantList pending() const;
    QString error() const;

    /// "创建本机档案": a local profile from `newName`, journaled and then chosen.
    Q_INVOKABLE void createProfile();
    /// Settles the waiting household child `pendingIndex`: linked to the local profile
    /// `localProfile`, or with a profile of its own when that is empty. Runs on by itself;
    /// a failure becomes the session's error.
    Q_INVOKABLE void accept(int pendingIndex, const QString &localProfile);
    /// "设置孩子 PIN" / "管理孩子 PIN": opens the PIN editor of the chosen profile.
    Q_INVOKABLE void openPINEditor();
    /// The editor's dismissal.
    Q_INVOKABLE void closePINEditor();

signals:
    void centreChanged();
    void pairingChanged();
    void profilesChanged();
    void selectionChanged();
    void editingPINChanged();
    void newNameChanged();
    void pendingChanged();
    void errorChanged();

private:
    /// Over `household`; `own` is the same household when the page owns it.
    ParentChildProfiles(ChildSession &session, MacActivityLog &journal, std::shared_ptr<HouseholdAssignments> household,
                        std::shared_ptr<PairingHouseholdAssignments> own, QObject *parent);

    void followProfiles();
    void selectionMoved();
    void setEditingPIN(const std::optional<QUuid> &editing);

    ChildSession &m_session;
    MacActivityLog &m_journal;
    /// Shared with a settling that runs on after the page has gone.
    std::shared_ptr<HouseholdAssignments> m_household;
    std::shared_ptr<PairingHouseholdAssignments> m_ownHousehold;
    QPointer<ParentManagementCenter> m_centre;
    /// The selection while no centre keeps it.
    std::optional<QUuid> m_selection;
    std::optional<QUuid> m_editingPIN;
    QString m_newName;
    QList<QUuid> m_availableIDs;
};

} // namespace kivora
