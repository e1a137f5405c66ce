import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Kivora.DesignSystem
import Kivora.Navigation
import Kivora.AppShell
import Kivora.ParentCenter

// The parent centre: the dark header with the leave button, the sidebar of sections and
// the page of the current section. A host shows it (in place of the child's content, or
// in the unlocked parent settings), names the leave button and decides what leaving means.
Item {
    id: root

    property string returnTitle: "锁定家长设置"
    readonly property var kivoraPalette: EnvironmentValues.kivoraPalette
    readonly property ParentManagementCenter centre: centreState

    signal leaveRequested()

    ParentManagementCenter {
        id: centreState
    }

    Component.onCompleted: centreState.openDamagedLedger()

    Rectangle {
        anchors.fill: parent
        color: root.kivoraPalette.canvas
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        ParentCenterHeader {
            Layout.fillWidth: true
            returnTitle: root.returnTitle
            navigator: centreState.navigator
            onLeaveRequested: root.leaveRequested()
        }

        RowLayout {
            Layout.fillWidth: true
            Layout.fillHeight: true
            spacing: 0

            ParentCenterSidebar {
                Layout.fillHeight: true
                Layout.preferredWidth: 206
                centre: centreState
            }

            Rectangle {
                Layout.fillHeight: true
                Layout.preferredWidth: 1
                color: root.kivoraPalette.sidebarDivider
            }

            Loader {
                id: page
                objectName: "sectionPage"
                Layout.fillWidth: true
                Layout.fillHeight: true
                sourceComponent: {
                    switch (centreState.currentSection) {
                    case ParentManagementSection.Profiles: return profilesPage
                    case ParentManagementSection.Ledger: return ledgerPage
                    case ParentManagementSection.Emergency: return emergencyPage
                    case ParentManagementSection.Activity: return activityPage
                    case ParentManagementSection.About: return aboutPage
                    }
                    return null
                }
            }
        }
    }

    Component {
        id: profilesPage
        ChildProfilesPage {
            centre: centreState
        }
    }

    Component {
        id: ledgerPage
        ChildPagePicker {
            centre: centreState
            pageComponent: LedgerPage {
                centre: centreState
            }
        }
    }

    Component {
        id: emergencyPage
        EmergencyPanel {
            centre: centreState
        }
    }

    Component {
        id: activityPage
        ActivityLogPage {}
    }

    Component {
        id: aboutPage
        MacAboutView {}
    }
}
