import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Kivora.DesignSystem
import Kivora.Learning
import Kivora.Practice
import Kivora.RewardPlayer
import Kivora.ChildVideoLibrary

// The learning window's videos page: a strip of tabs (the catalogue, each library video the
// child opened, the web site the reward player shows) over the child's video library or,
// while a video tab is selected, the reward player's own view. The catalogue stays in place
// beneath the player, transparent, disabled and hidden from screen readers, so it keeps its
// scroll position. Leaving the page ends the viewing.
Item {
    id: root

    required property TrainingViewState viewState
    // Made over the program's reward player unless given.
    property VideosPageTabs tabs: null
    readonly property var kivoraPalette: EnvironmentValues.kivoraPalette

    Component.onCompleted: {
        if (!tabs)
            tabs = ownTabs.createObject(root, { viewState: root.viewState })
    }
    Component.onDestruction: {
        if (tabs)
            tabs.leave()
    }

    Component {
        id: ownTabs
        VideosPageTabs {
            rewardPlayer: RewardPlayer
        }
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        WorkspaceTabBar {
            objectName: "videoTabBar"
            visible: root.tabs !== null && root.tabs.stripShown
            Layout.fillWidth: true
            catalogTitle: "视频库"
            catalogIcon: "film.stack"
            catalogIdentifier: "videoLibraryCatalogTab"
            items: root.tabs ? root.tabs.tabs : []
            selected: root.tabs ? root.tabs.selectedTab : ""
            onCatalog: root.tabs.showCatalog()
            onOpen: id => root.tabs.openTab(id)
            onClose: id => root.tabs.closeTab(id)
        }

        Item {
            Layout.fillWidth: true
            Layout.fillHeight: true
            readonly property bool videoShown: root.tabs !== null && root.tabs.videoTabShown

            ScrollView {
                id: catalogue
                objectName: "videoCatalogue"
                anchors.fill: parent
                contentWidth: availableWidth
                opacity: parent.videoShown ? 0 : 1
                // Out of reach of clicks and screen readers, its state and scroll kept.
                visible: !parent.videoShown
                enabled: !parent.videoShown
                // A focus scope, which would report the keyboard's focus as an unnamed panel
                // beside the control that has it.
                Accessible.ignored: true
                ScrollBar.vertical.policy: ScrollBar.AsNeeded

                Item {
                    width: catalogue.availableWidth
                    implicitHeight: library.implicitHeight + 40

                    ChildVideoLibrary {
                        id: library
                        x: 20
                        y: 20
                        width: parent.width - 40
                        viewState: root.viewState
                        section: root.viewState ? root.viewState.librarySection : VideoLibrarySection.Free
                        onSectionChosen: chosen => root.viewState.librarySection = chosen
                        onOpen: selection => root.tabs.open(selection)
                        onRedeem: root.viewState.openPage(LearningStates.Rewards)
                    }
                }
            }
            Loader {
                anchors.fill: parent
                active: parent.videoShown
                // Escape reaches the player's view (it leaves movie full screen).
                focus: active
                sourceComponent: RewardPlayerTab {
                    pod: root.tabs.pod
                }
            }
        }
    }
}
