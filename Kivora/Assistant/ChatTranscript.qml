import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Kivora.DesignSystem
import Kivora.Assistant

// The middle of the chat page: the empty state, or the stored turns and, while a question
// is on its way, that question and the "正在回答…" row; the newest row kept in view.
ScrollView {
    id: root

    required property ChatPage page
    readonly property bool showsEmptyState: page.turns.length === 0 && !page.sending && page.text === ""
    readonly property string lastTurnID: page.turns.length > 0 ? page.turns[page.turns.length - 1].id : ""

    contentWidth: availableWidth
    clip: true
    ScrollBar.vertical.policy: ScrollBar.AsNeeded

    function scrollToEnd() {
        Qt.callLater(() => {
            const flick = root.contentItem
            flick.contentY = Math.max(0, flick.contentHeight - flick.height)
        })
    }

    onLastTurnIDChanged: if (page.turns.length > 0) scrollToEnd()
    Connections {
        target: root.page
        function onSendingChanged() {
            if (root.page.sending)
                root.scrollToEnd()
        }
    }

    ColumnLayout {
        width: root.availableWidth
        spacing: 0

        ChatEmptyState {
            Layout.fillWidth: true
            visible: root.showsEmptyState
            page: root.page
        }

        ColumnLayout {
            Layout.fillWidth: true
            Layout.margins: 16
            spacing: 14

            Repeater {
                model: root.page.turns
                delegate: ChatBubble {
                    required property var modelData
                    Layout.fillWidth: true
                    fromChild: modelData.fromChild
                    nickname: root.page.nickname
                    text: modelData.text
                    pictures: modelData.images
                }
            }
            ChatBubble {
                objectName: "pendingQuestion"
                Layout.fillWidth: true
                visible: root.page.sending
                fromChild: true
                nickname: root.page.nickname
                text: root.page.text
                pictures: root.page.images
            }
            RowLayout {
                objectName: "pendingReply"
                visible: root.page.sending
                spacing: 8
                BusyIndicator {
                    implicitWidth: 20
                    implicitHeight: 20
                    running: root.page.sending
                    Accessible.name: "正在回答"
                }
                StorybookText {
                    text: "正在回答…"
                    color: EnvironmentValues.kivoraPalette.inkSecondary
                }
            }
        }
    }
}
