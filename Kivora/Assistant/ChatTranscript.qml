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
        // A focus scope, which would report the keyboard's focus as an unnamed panel beside
        // the control that has it.
        Accessible.ignored: true
        anchors.fill: parent
        visible: root.showsEmptyState
        contentWidth: availableWidth

        ChatEmptyState {
            width: parent.width
            page: root.page
        }
    }

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: 16
        visible: !root.showsEmptyState
        spacing: 14

        // Row 0 is the newest turn and the list is laid out from the bottom: a new turn
        // comes in at the bottom, older ones load above without moving what is shown.
        ListView {
            id: list
            objectName: "turnList"
            Layout.fillWidth: true
            Layout.fillHeight: true
            spacing: 14
            verticalLayoutDirection: ListView.BottomToTop
            model: root.page.turns
            // A list that changes height keeps its contentY, which for a list laid out from
            // the bottom moves the newest turn: one that showed it shows it still.
            property real laidOutHeight: 0
            onHeightChanged: {
                const showedNewest = Math.abs(contentY + laidOutHeight) < 1
                laidOutHeight = height
                if (showedNewest)
                    positionViewAtBeginning()
            }
            ScrollBar.vertical: ScrollBar {
                id: scroller
                policy: ScrollBar.AsNeeded
            }
            delegate: ChatBubble {
                required fromChild
                required text
                required pictures
                // The child's bubbles stay clear of the scroll bar.
                width: list.width - scroller.width
                nickname: root.page.nickname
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

    // A question asked while older turns are read brings the list back to the newest turn,
    // and so does its answer.
    Connections {
        target: root.page
        function onSendingChanged() {
            Qt.callLater(list.positionViewAtBeginning)
        }

    }
}
