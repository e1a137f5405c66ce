import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Kivora.DesignSystem
import "qrc:/qt/qml/Kivora/DesignSystem/FocusMoves.js" as FocusMoves

// One lesson of the typing course's ladder: "L3" badge, name and keys, target speed with
// the cleared mark or the streak dots, and a trailing mark (chosen, locked or open). An
// open row is a button that makes its lesson the chosen one; a locked row is not a button.
Item {
    id: root

    // A row of `TrainingViewState.lessonRows`.
    required property var row
    property var kivoraPalette: EnvironmentValues.kivoraPalette

    signal chosen(int lessonID)

    implicitHeight: content.implicitHeight + 28
    Accessible.role: row.locked ? Accessible.StaticText : Accessible.Button
    Accessible.name: "L" + row.id + " " + row.name
    Accessible.description: row.locked ? "未解锁" : ""
    Accessible.selectable: !row.locked
    Accessible.selected: row.selected

    Rectangle {
        objectName: "lockedSurface"
        visible: root.row.locked
        anchors.fill: parent
        radius: 18
        color: root.kivoraPalette.cardSubtle
        border.width: 1
        border.color: root.kivoraPalette.cardBorder
    }
    InteractiveCard {
        id: card
        visible: !root.row.locked
        anchors.fill: parent
        kivoraPalette: root.kivoraPalette
        cornerRadius: 18
        accent: root.row.selected ? root.kivoraPalette.brandPrimary : root.kivoraPalette.inkSecondary
    }
    TapHandler {
        enabled: !root.row.locked
        onTapped: root.chosen(root.row.id)
    }
    activeFocusOnTab: !root.row.locked
    Keys.onPressed: event => {
        if (FocusMoves.activates(event)) {
            event.accepted = true
            root.chosen(root.row.id)
        }
    }

    RowLayout {
        id: content
        anchors.fill: parent
        anchors.margins: 14
        spacing: 12

        Rectangle {
            Layout.preferredWidth: 46
            Layout.preferredHeight: 46
            radius: 14
            color: root.row.locked ? root.kivoraPalette.card
                                   : StorybookStyle.withOpacity(root.kivoraPalette.brandPrimary, 0.12)
            Text {
                anchors.centerIn: parent
                text: "L" + root.row.id
                color: root.row.locked ? root.kivoraPalette.inkSecondary : root.kivoraPalette.brandPrimary
                font.pixelSize: StorybookStyle.title3Size
                font.bold: true
            }
        }
        ColumnLayout {
            Layout.fillWidth: true
            Layout.minimumWidth: 0
            spacing: 4
            Text {
                Layout.fillWidth: true
                text: root.row.name
                color: root.kivoraPalette.inkPrimary
                font.pixelSize: StorybookStyle.title3Size
                font.bold: true
                elide: Text.ElideRight
            }
            Text {
                objectName: "keyLine"
                Layout.fillWidth: true
                text: root.row.keyLine
                color: root.kivoraPalette.inkSecondary
                font.pixelSize: StorybookStyle.bodySize
                elide: Text.ElideRight
            }
        }
        ColumnLayout {
            Layout.alignment: Qt.AlignVCenter
            spacing: 5
            Text {
                Layout.alignment: Qt.AlignRight
                text: root.row.targetSpeed + " 字符/分钟"
                color: root.kivoraPalette.inkPrimary
                font.pixelSize: StorybookStyle.bodySize
            }
            LearningBadge {
                objectName: "clearedBadge"
                visible: root.row.cleared
                Layout.alignment: Qt.AlignRight
                kivoraPalette: root.kivoraPalette
                color: root.kivoraPalette.brandMint
                icon: "checkmark.seal.fill"
                text: "已通关"
            }
            RowLayout {
                objectName: "streakDots"
                visible: !root.row.cleared
                Layout.alignment: Qt.AlignRight
                spacing: 4
                Repeater {
                    model: 3
                    Rectangle {
                        required property int index
                        implicitWidth: 9
                        implicitHeight: 9
                        radius: 4.5
                        color: index < root.row.streak ? root.kivoraPalette.brandWarm : root.kivoraPalette.cardBorder
                    }
                }
                Text {
                    text: "连续达标 " + root.row.streak + " / 3 轮"
                    color: root.kivoraPalette.inkSecondary
                    font.pixelSize: StorybookStyle.subheadlineSize
                    font.bold: true
                }
            }
        }
        SymbolIcon {
            objectName: "lessonMark"
            Layout.preferredWidth: 20
            Layout.alignment: Qt.AlignVCenter
            Accessible.ignored: true
            name: root.row.selected ? "checkmark.circle.fill" : root.row.locked ? "lock" : "circle"
            size: 20
            color: root.row.selected ? root.kivoraPalette.brandPrimary : root.kivoraPalette.inkMuted
        }
    }
}
