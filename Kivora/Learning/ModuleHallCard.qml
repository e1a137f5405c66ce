import QtQuick
import QtQuick.Layouts
import Kivora.DesignSystem
import Kivora.Learning
import Kivora.Practice
import "qrc:/qt/qml/Kivora/DesignSystem/FocusMoves.js" as FocusMoves

// One module card of the module hall. Every card but the typing card opens its module's
// page when clicked or, reached by Tab, with Return or Space, locked or not; the typing
// card acts only through its two buttons.
// A locked card shows a lock: in the action line of a study card, beside the status of a
// play card, in place of the chevron of a family card.
InteractiveCard {
    id: root

    required property TrainingViewState viewState
    required property int group
    required property int page
    required property string title
    required property string icon
    required property string colorName
    required property string summary
    required property string status
    required property bool locked
    required property string actionText
    readonly property var palette: EnvironmentValues.kivoraPalette
    readonly property color tone: palette[colorName]
    readonly property bool isTyping: page === LearningStates.Typing
    readonly property bool isStudy: group === LearningModuleList.Study
    readonly property bool isFamily: group === LearningModuleList.Family

    signal openPage(int page)

    objectName: "moduleCard_" + page
    accent: tone
    cornerRadius: 18
    implicitHeight: Math.max(content.implicitHeight + 24,
                             isStudy ? 132 : group === LearningModuleList.Play ? 90 : 0)
    Accessible.role: isTyping ? Accessible.Grouping : Accessible.Button
    Accessible.name: title
    Accessible.description: summary

    activeFocusOnTab: !isTyping
    Keys.onPressed: event => {
        if (FocusMoves.activates(event)) {
            event.accepted = true
            root.openPage(root.page)
        }
    }

    TapHandler {
        enabled: !root.isTyping
        onTapped: root.openPage(root.page)
    }
    HoverHandler {
        enabled: !root.isTyping
        cursorShape: Qt.PointingHandCursor
    }

    Item {
        id: content
        anchors.fill: parent
        anchors.margins: 12
        implicitHeight: root.isFamily ? familyRow.implicitHeight : column.implicitHeight

        RowLayout {
            id: familyRow
            visible: root.isFamily
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            spacing: 9
            StorybookIconMedallion {
                icon: root.icon
                color: root.tone
                size: 34
            }
            ColumnLayout {
                Layout.fillWidth: true
                spacing: 5
                StorybookText {
                    Layout.fillWidth: true
                    text: root.title
                    color: root.palette.inkPrimary
                    font.pixelSize: StorybookStyle.headlineSize
                    font.bold: true
                    elide: Text.ElideRight
                }
                LearningBadge {
                    objectName: "moduleStatus"
                    color: root.tone
                    text: root.status
                }
            }
            SymbolIcon {
                name: root.locked ? "lock.fill" : "chevron.right"
                size: 14
                color: root.palette.inkMuted
            }
        }

        ColumnLayout {
            id: column
            visible: !root.isFamily
            anchors.fill: parent
            spacing: 5

            RowLayout {
                Layout.fillWidth: true
                spacing: 6
                StorybookIconMedallion {
                    icon: root.icon
                    color: root.tone
                    size: root.isStudy ? 32 : 28
                }
                Item { Layout.fillWidth: true }
                // A play card has no action line: its lock stands beside the status.
                SymbolIcon {
                    objectName: "moduleLock"
                    visible: root.locked && !root.isStudy
                    name: "lock.fill"
                    size: StorybookStyle.calloutSize + 2
                    color: root.palette.inkMuted
                }
                LearningBadge {
                    objectName: "moduleStatus"
                    color: root.tone
                    text: root.status
                }
            }
            StorybookText {
                Layout.fillWidth: true
                text: root.title
                color: root.palette.inkPrimary
                font.pixelSize: StorybookStyle.title3Size
                font.bold: true
                elide: Text.ElideRight
            }
            StorybookText {
                Layout.fillWidth: true
                text: root.summary
                color: root.palette.inkSecondary
                font.pixelSize: StorybookStyle.calloutSize
                wrapMode: Text.Wrap
            }
            // Keeps the texts at the top and a study card's action line at the bottom.
            Item {
                Layout.fillHeight: true
            }
            TypingCardActions {
                visible: root.isTyping
                Layout.fillWidth: true
                trainer: root.viewState.model
                onOpenCourse: root.openPage(LearningStates.Typing)
            }
            RowLayout {
                objectName: "moduleAction"
                visible: root.isStudy && !root.isTyping
                Layout.minimumHeight: 36
                spacing: 6
                StorybookText {
                    text: root.actionText
                    color: root.palette.brandPrimary
                    font.pixelSize: StorybookStyle.headlineSize
                    font.bold: true
                }
                SymbolIcon {
                    name: root.locked ? "lock.fill" : "chevron.right"
                    size: StorybookStyle.calloutSize + 2
                    color: root.palette.brandPrimary
                }
            }
        }
    }
}
