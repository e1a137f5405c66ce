import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import QtQml.Models
import Kivora.DesignSystem
import Kivora.Assistant

// The chat page's header band: the title with the open conversation's title under it,
// and the conversation menu, the new-conversation and the delete buttons.
Item {
    id: root

    required property ChatPage page
    readonly property var kivoraPalette: EnvironmentValues.kivoraPalette

    implicitHeight: row.implicitHeight + 24

    Rectangle {
        anchors.fill: parent
        gradient: Gradient {
            orientation: Gradient.Horizontal
            GradientStop { position: 0; color: Qt.rgba(1, 0.584, 0, 0.14) }
            GradientStop { position: 1; color: Qt.rgba(0.294, 0, 0.51, 0.07) }
        }
    }

    RowLayout {
        id: row
        anchors.fill: parent
        anchors.leftMargin: 18
        anchors.rightMargin: 18
        anchors.topMargin: 12
        anchors.bottomMargin: 12
        spacing: 12

        ColumnLayout {
            spacing: 4
            Layout.fillWidth: true
            RowLayout {
                spacing: 6
                SymbolIcon {
                    name: "sparkles"
                    size: 22
                    color: root.kivoraPalette.inkPrimary
                }
                StorybookText {
                    objectName: "chatTitle"
                    text: "AI 对话"
                    font.pixelSize: 22
                    font.bold: true
                    color: root.kivoraPalette.inkPrimary
                    Accessible.role: Accessible.Heading
                }
            }
            StorybookText {
                objectName: "conversationTitle"
                visible: root.page.hasCurrent
                Layout.fillWidth: true
                text: root.page.currentTitle
                elide: Text.ElideRight
                maximumLineCount: 1
                color: root.kivoraPalette.inkSecondary
            }
        }

        Rectangle {
            implicitWidth: controls.implicitWidth + 12
            implicitHeight: controls.implicitHeight + 12
            radius: height / 2
            color: Qt.rgba(root.kivoraPalette.canvas.r, root.kivoraPalette.canvas.g, root.kivoraPalette.canvas.b, 0.72)

            RowLayout {
                id: controls
                anchors.centerIn: parent
                spacing: 6

                StorybookCompactButton {
                    id: historyButton
                    objectName: "historyMenuButton"
                    text: "历史"
                    // Without a connection nothing is asked and nothing shown again.
                    enabled: root.page.canAsk && root.page.threads.count > 0 && !root.page.sending
                    Accessible.name: "历史"
                    onClicked: historyMenu.popup(historyButton, 0, historyButton.height)

                    StorybookMenu {
                        id: historyMenu
                        objectName: "historyMenu"
                        Instantiator {
                            model: root.page.threads
                            delegate: StorybookMenuItem {
                                required property string title
                                required property int index
                                text: title
                                Accessible.name: title
                                onTriggered: root.page.openAt(index)
                            }
                            onObjectAdded: (index, item) => historyMenu.insertItem(index, item)
                            onObjectRemoved: (index, item) => historyMenu.removeItem(item)
                        }
                    }
                }
                StorybookCompactButton {
                    objectName: "newConversationButton"
                    text: "新对话"
                    enabled: root.page.canAsk && !root.page.sending
                    Accessible.name: "新对话"
                    onClicked: root.page.openAt(-1)
                }
                StorybookCompactButton {
                    id: deleteButton
                    objectName: "deleteConversationButton"
                    visible: root.page.hasCurrent
                    enabled: root.page.canAsk && !root.page.sending
                    contentItem: SymbolIcon {
                        name: "trash"
                        size: 17
                        color: deleteButton.enabled ? StorybookStyle.standardRed(deleteButton.kivoraPalette)
                                                    : deleteButton.kivoraPalette.inkMuted
                    }
                    Accessible.name: "删除当前对话"
                    StorybookToolTip {
                        visible: deleteButton.hovered
                        text: "删除当前对话"
                    }
                    onClicked: root.page.deleting = true
                }
            }
        }
    }
}
