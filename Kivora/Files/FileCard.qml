import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Kivora.DesignSystem
import Kivora.Files

// One study file as a card: its thumbnail (or its kind's symbol), name, size and tags, and,
// while the file is not on the shelf yet, its arrival (a progress bar during an upload, else
// a waiting text). A file on the shelf is a button that opens its preview; a right click
// (or the menu key) offers "编辑标签…".
AbstractButton {
    id: card

    property string fileName
    property string detail
    property bool present
    property string location
    property string symbol: "doc.text"
    property bool paper: false
    property real progress: -1
    property string arrival
    readonly property var palette: EnvironmentValues.kivoraPalette

    signal opened(string location)
    signal editTags()

    enabled: true
    focusPolicy: Qt.StrongFocus
    Accessible.role: Accessible.Button
    Accessible.name: fileName
    Accessible.description: present ? detail : detail + " · " + arrival
    onClicked: if (present) opened(location)
    Keys.onMenuPressed: menu.popup()

    contentItem: InteractiveCard {
        accent: card.palette.brandMint
        cornerRadius: 16
        ColumnLayout {
            anchors.fill: parent
            anchors.margins: 10
            spacing: 9
            Rectangle {
                Layout.fillWidth: true
                Layout.preferredHeight: width * 0.75
                radius: 12
                color: card.palette.cardSubtle
                Accessible.ignored: true
                Rectangle {
                    anchors.fill: parent
                    anchors.margins: 4
                    visible: picture.ready && card.paper
                    color: "white"
                }
                StudyFilePicture {
                    id: picture
                    objectName: "fileThumbnail"
                    anchors.fill: parent
                    anchors.margins: 4
                    path: card.present ? card.location : ""
                }
                SymbolIcon {
                    anchors.centerIn: parent
                    visible: !picture.ready
                    name: card.symbol
                    size: 28
                    color: card.palette.brandMint
                }
            }
            StorybookText {
                Layout.fillWidth: true
                text: card.fileName
                textFormat: Text.PlainText
                font.pixelSize: StorybookStyle.headlineSize
                font.bold: true
                color: card.palette.inkPrimary
                maximumLineCount: 2
                elide: Text.ElideRight
                wrapMode: Text.Wrap
            }
            StorybookText {
                Layout.fillWidth: true
                text: card.detail
                textFormat: Text.PlainText
                font.pixelSize: StorybookStyle.calloutSize
                color: card.palette.inkSecondary
                maximumLineCount: 2
                elide: Text.ElideRight
                wrapMode: Text.Wrap
            }
            RowLayout {
                visible: !card.present
                spacing: 6
                StorybookProgressBar {
                    visible: card.progress >= 0
                    Layout.preferredWidth: 90
                    value: Math.max(0, card.progress)
                    tint: card.palette.brandMint
                }
                StorybookText {
                    objectName: "fileArrival"
                    text: card.arrival
                    font.pixelSize: StorybookStyle.calloutSize
                    color: card.progress >= 0 ? card.palette.inkPrimary : card.palette.inkSecondary
                }
            }
            Item { Layout.fillHeight: true }
        }
    }

    background: Item {}

    TapHandler {
        acceptedButtons: Qt.RightButton
        onTapped: menu.popup()
    }

    StorybookMenu {
        id: menu
        StorybookMenuItem { text: "编辑标签…"; onTriggered: card.editTags() }
    }
}
