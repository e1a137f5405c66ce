import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Kivora.DesignSystem
import Kivora.Navigation
import Kivora.AppShell
import Kivora.ParentCenter
import Kivora.ParentAccess
import Kivora.Migration

// The parent centre: the dark header with the leave button, the sidebar of sections and
// the page of the current section. A host shows it (in place of the child's content, or
// in the unlocked parent settings), names the leave button and decides what leaving means.
// Until parent access is set up the centre shows the security page in its first-run form,
// where the parent sets the first PIN; the sections follow at once, without a second
// verification. A host that entered for set-up while a PIN already existed gets the
// sections after verifying here. F6 and Ctrl+Tab move between the sections and the page.
Item {
    id: root

    property string returnTitle: "锁定家长设置"
    // How the host entered the centre (ParentCenterEntry).
    property int access: ParentCenterEntry.Authorized
    readonly property bool accessSetUp: MacAdmin.configured && MacAdmin.problem === ""
    readonly property bool showsSetup: !accessSetUp
    readonly property bool showsSections: !showsSetup
                                          && (access === ParentCenterEntry.Authorized || centreState.initializedHere)
    readonly property var kivoraPalette: EnvironmentValues.kivoraPalette
    readonly property ParentManagementCenter centre: centreState

    signal leaveRequested()
    // "打开家庭配对": the host shows the family pairing sheet.
    signal openPairingRequested()
    // "退出 Kivora" of the first setup: the host ends the program.
    signal quitRequested()

    ParentManagementCenter {
        id: centreState
        admin: MacAdmin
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

        Loader {
            objectName: "setupPage"
            Layout.fillWidth: true
            Layout.fillHeight: true
            visible: active
            active: root.showsSetup
            sourceComponent: MacGeneral {
                setup: true
                openPairing: () => root.openPairingRequested()
                onQuitRequested: root.quitRequested()
                // The first PIN set here lets the sections follow without verifying again.
                Component.onCompleted: centreState.followSetupPage(general)
            }
        }

        Item {
            Layout.fillWidth: true
            Layout.fillHeight: true
            visible: !root.showsSetup && !root.showsSections

            StorybookPrimaryButton {
                objectName: "verifyAndEnterButton"
                anchors.centerIn: parent
                text: "验证并进入家长管理中心"
                onClicked: centreState.verifyAndEnter()
            }
        }

        RowLayout {
            Layout.fillWidth: true
            Layout.fillHeight: true
            visible: root.showsSections
            spacing: 0

            ParentCenterSidebar {
                id: sidebar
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
                active: root.showsSections
                sourceComponent: {
                    switch (centreState.currentSection) {
                    case ParentManagementSection.Profiles: return profilesPage
                    case ParentManagementSection.Brief: return briefPage
                    case ParentManagementSection.Files: return filesPage
                    case ParentManagementSection.Pairing: return pairingPage
                    case ParentManagementSection.Rewards: return giftsPage
                    case ParentManagementSection.Ledger: return ledgerPage
                    case ParentManagementSection.Emergency: return emergencyPage
                    case ParentManagementSection.Assistant: return assistantPage
                    case ParentManagementSection.Videos: return videoLibraryPage
                    case ParentManagementSection.Activity: return activityPage
                    case ParentManagementSection.Security: return securityPage
                    case ParentManagementSection.Migration: return migrationPage
                    case ParentManagementSection.About: return aboutPage
                    }
                    return null
                }
            }
        }
    }

    PaneSwitchShortcut {
        enabled: root.visible && root.showsSections
        column: sidebar
        pageArea: page
        columnEntry: () => sidebar.currentRow()
    }
    // A section opened from elsewhere, or a step of one that replaces or hides the control with
    // the keyboard (设置 PIN opens its form), gives the keyboard to where the task goes on; a
    // section's row pressed keeps it.
    TaskFocusKeeper {
        id: taskFocus
        area: page
        ready: page.status !== Loader.Loading
        keepsFocus: item => item.sectionRow === true && item.current === true
    }
    Connections {
        target: centreState
        function onCurrentSectionChanged() { taskFocus.pageChanged() }
    }

    Component {
        id: profilesPage
        ChildProfilesPage {
            centre: centreState
        }
    }

    Component {
        id: briefPage
        ChildPagePicker {
            centre: centreState
            pageComponent: StudyBriefPage {
                centre: centreState
            }
        }
    }

    // Loaded by address: the study files' module sits beside this one. A parent manages
    // the chosen child's files here.
    Component {
        id: filesPage
        ChildPagePicker {
            centre: centreState
            pageComponent: Loader {
                objectName: "studyFilesPage"
                Component.onCompleted: setSource("qrc:/qt/qml/Kivora/Files/ChildFilesPage.qml",
                                                 { profileId: centreState.selectedChild, managing: true })
            }
        }
    }

    Component {
        id: pairingPage
        ParentPairingPanel {
            onOpenPairing: root.openPairingRequested()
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
        id: giftsPage
        GiftsPanel {
            centre: centreState
        }
    }

    Component {
        id: emergencyPage
        EmergencyPanel {
            centre: centreState
        }
    }

    // Loaded by address: the assistant's module sits beside this one.
    Component {
        id: assistantPage
        Loader {
            objectName: "assistantSettingsPage"
            source: "qrc:/qt/qml/Kivora/Assistant/ParentAIManagement.qml"
        }
    }

    // Loaded by address: the video library's module sits beside this one.
    Component {
        id: videoLibraryPage
        Loader {
            objectName: "videoLibraryPage"
            source: "qrc:/qt/qml/Kivora/ParentVideoLibrary/VideoLibraryManagement.qml"
        }
    }

    Component {
        id: activityPage
        ActivityLogPage {}
    }

    Component {
        id: securityPage
        MacGeneral {}
    }

    Component {
        id: migrationPage
        ScrollView {
            objectName: "migrationSection"
            // A focus scope, which would report the keyboard's focus as an unnamed panel beside
            // the control that has it.
            Accessible.ignored: true
            contentWidth: availableWidth
            font: Qt.application.font

            Item {
                width: parent.width
                implicitHeight: migrationEntry.implicitHeight + 48
                MacMigrationEntry {
                    id: migrationEntry
                    y: 24
                    width: Math.min(760, parent.width - 48)
                    x: (parent.width - width) / 2
                }
            }
        }
    }

    Component {
        id: aboutPage
        MacAboutView {}
    }
}
