import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Kivora.DesignSystem
import Kivora.Assistant

// The middle of the chat page: the empty state, or the stored turns and, while a question
// is on its way, that question and the "正在回答…" row at the bottom.
Item {
    id: root

    required property ChatPage page
    readonly property bool showsEmptyState: page.turns.count === 0 && !page.sending && page.text === ""

    clip: true

    ScrollView {
        anchors.fill: parent
        visible: root.showsEmptyState
        contentWidth: availableWidth

        ChatEmptyState {
            width: parent.width
            page: root.page
        }
    }

    // Row 0 is the newest turn and the list is laid out from the bottom: a new turn comes
    // in at the bottom, older ones load above without moving what is shown.
    ListView {
        id: list
        objectName: "turnList"
        anchors.fill: parent
        anchors.margins: 16
        visible: !root.showsEmptyState
        spacing: 14
        verticalLayoutDirection: ListView.BottomToTop
        model: root.page.turns
        ScrollBar.vertical: ScrollBar {
            policy: ScrollBar.AsNeeded
        }

        // The header stands at the list's start: below the newest turn.
        header: ColumnLayout {
            width: list.width
            spacing: 14
            visible: root.page.sending
            height: visible ? implicitHeight : 0

            ChatBubble {
                objectName: "pendingQuestion"
                Layout.fillWidth: true
                Layout.topMargin: list.spacing
                fromChild: true
                nickname: root.page.nickname
                text: root.page.text
                pictures: root.page.images
            }
            RowLayout {
                objectName: "pendingReply"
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
        delegate: ChatBubble {
            required fromChild
            required text
            required pictures
            width: list.width
            nickname: root.page.nickname
        }
    }

    // The question just asked is shown where it waits for its answer.
    Connections {
        target: root.page
        function onSendingChanged() {
            if (root.page.sending)
                list.positionViewAtBeginning()
        }
    }
}
