import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Kivora.DesignSystem
import Kivora.Chat

// The child's family messages: without a family the card that asks for a parent's phone;
// with the child's chat session the contact column beside the chosen conversation (or a
// card); otherwise a loading line that starts one pass of the chat controller.
Rectangle {
    id: root

    required property string profile
    readonly property var palette: EnvironmentValues.kivoraPalette

    objectName: "macMessagesPage"
    color: palette.canvas
    implicitHeight: 560

    MacMessages {
        id: page
        profile: root.profile
    }

    Loader {
        anchors.fill: parent
        sourceComponent: page.shown === MacMessages.NoPhone ? noPhone
                         : page.shown === MacMessages.Conversations ? conversations : loading
    }

    Component {
        id: noPhone
        MessageCard {
            icon: "iphone"
            title: "先连接家长手机"
            text: "请家长打开「家长设置」里的「连接家人」，连接 iPhone，再为你分配这台电脑。"
        }
    }

    Component {
        id: loading
        ColumnLayout {
            spacing: 12
            Component.onCompleted: page.refreshChat()
            Item { Layout.fillHeight: true }
            BusyIndicator {
                Layout.alignment: Qt.AlignHCenter
                running: true
            }
            Text {
                objectName: "messagesLoadingText"
                Layout.alignment: Qt.AlignHCenter
                text: page.loadingText
                textFormat: Text.PlainText
                color: root.palette.inkPrimary
                Accessible.role: Accessible.StaticText
                Accessible.name: text
            }
            Item { Layout.fillHeight: true }
        }
    }

    Component {
        id: conversations
        RowLayout {
            spacing: 0

            Rectangle {
                Layout.preferredWidth: 193
                Layout.fillHeight: true
                color: root.palette.sidebar

                ColumnLayout {
                    anchors.fill: parent
                    anchors.topMargin: 16
                    anchors.bottomMargin: 16
                    spacing: 14

                    RowLayout {
                        Layout.leftMargin: 14
                        Layout.rightMargin: 14
                        spacing: 6
                        SymbolIcon {
                            name: "bubble.left.and.bubble.right.fill"
                            size: 16
                            color: root.palette.inkPrimary
                        }
                        Text {
                            text: "家人消息"
                            font.pixelSize: StorybookStyle.headlineSize
                            font.bold: true
                            color: root.palette.inkPrimary
                            Accessible.role: Accessible.Heading
                            Accessible.name: text
                        }
                    }
                    ListView {
                        objectName: "contactList"
                        Layout.fillWidth: true
                        Layout.fillHeight: true
                        leftMargin: 6
                        rightMargin: 6
                        spacing: 6
                        clip: true
                        model: page.contacts
                        ScrollBar.vertical: ScrollBar { policy: ScrollBar.AsNeeded }
                        delegate: ContactRow {
                            required property var modelData
                            width: ListView.view.width - 12
                            contact: modelData
                            onClicked: page.selected = modelData.id
                        }
                    }
                }
            }
            Rectangle {
                Layout.preferredWidth: 1
                Layout.fillHeight: true
                color: root.palette.sidebarDivider
            }
            Loader {
                Layout.fillWidth: true
                Layout.fillHeight: true
                // A new contact gets a fresh conversation (a new voice composer, 40 rows).
                property string shownContact: page.showsConversation ? page.selected : ""
                onShownContactChanged: {
                    sourceComponent = null
                    sourceComponent = shownContact !== "" ? conversation : card
                }
                Component.onCompleted: sourceComponent = shownContact !== "" ? conversation : card
            }
        }
    }

    Component {
        id: conversation
        ChatConversationView {
            session: page.session
            contact: page.selected
            title: page.selectedName
        }
    }
    Component {
        id: card
        MessageCard {
            icon: "message.fill"
            title: page.cardTitle
            text: page.cardText
        }
    }
}
