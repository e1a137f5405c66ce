import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Kivora.DesignSystem
import Kivora.ChildVideoLibrary

// The card of one library video in the child's grid: the cover with its length badge and the
// hover play badge, the name, the child's progress, the tags, and the cache line or the note
// that the page cannot resume. A click opens the video; disabled cards do nothing. The grid
// gives the keyboard to one card at a time (a card is no stop of the Tab order of its own),
// framed while it has the keyboard.
AbstractButton {
    id: card

    required property string videoID
    required property string name
    required property string coverSource
    required property string lengthText
    required property string progressText
    required property string progressSymbol
    required property string tagText
    required property string cacheText
    required property string cacheSymbol
    required property bool cacheFailed
    required property bool resumeNote
    readonly property var kivoraPalette: EnvironmentValues.kivoraPalette

    signal chosen(string videoID)

    Accessible.role: Accessible.Button
    Accessible.name: name
    onClicked: chosen(videoID)
    focusPolicy: Qt.NoFocus
    // The video may play through the media module: it opens while the child points at the
    // card or the keyboard is on it (only the grid's keys give a card focus), not when the
    // page opens.
    onHoveredChanged: if (hovered) MediaModuleAhead.open()
    onActiveFocusChanged: if (activeFocus) MediaModuleAhead.open()
    implicitHeight: cardColumn.implicitHeight + 20
    padding: 0

    contentItem: InteractiveCard {
        accent: card.kivoraPalette.brandMint
        cornerRadius: 16

        ColumnLayout {
            id: cardColumn
            anchors.fill: parent
            anchors.margins: 10
            spacing: 9

            Rectangle {
                objectName: "videoCover"
                Layout.fillWidth: true
                Layout.preferredHeight: width * 9 / 16
                radius: 12
                clip: true
                color: "transparent"

                VideoCover {
                    anchors.fill: parent
                    source: card.coverSource
                }
                Rectangle {
                    objectName: "lengthBadge"
                    visible: card.lengthText !== ""
                    anchors.right: parent.right
                    anchors.bottom: parent.bottom
                    anchors.margins: 6
                    width: lengthLabel.implicitWidth + 14
                    height: lengthLabel.implicitHeight + 6
                    radius: height / 2
                    color: Qt.rgba(0, 0, 0, 0.72)
                    StorybookText {
                        id: lengthLabel
                        anchors.centerIn: parent
                        text: card.lengthText
                        color: "white"
                        font.pixelSize: StorybookStyle.subheadlineSize - 1
                        font.family: "monospace"
                    }
                }
                CoverPlayOnHover {
                    anchors.fill: parent
                    diameter: 44
                    hasDestination: true
                    enabled: card.enabled
                }
            }
            StorybookText {
                Layout.fillWidth: true
                text: card.name
                font.pixelSize: StorybookStyle.headlineSize
                font.bold: true
                color: card.kivoraPalette.inkPrimary
                maximumLineCount: 2
                wrapMode: Text.Wrap
                elide: Text.ElideRight
            }
            LabelLine {
                visible: card.progressText !== ""
                symbol: card.progressSymbol
                text: card.progressText
                color: card.kivoraPalette.brandMint
                monospaced: true
            }
            LabelLine {
                visible: card.tagText !== ""
                symbol: "tag"
                text: card.tagText
                color: card.kivoraPalette.brandGold
                StorybookToolTip {
                    visible: tagHover.hovered
                    text: card.tagText
                }
                HoverHandler {
                    id: tagHover
                }
            }
            LabelLine {
                visible: card.cacheText !== ""
                symbol: card.cacheSymbol
                text: card.cacheText
                color: card.cacheFailed ? "orange" : card.kivoraPalette.inkSecondary
                monospaced: true
            }
            StorybookText {
                visible: card.resumeNote
                Layout.fillWidth: true
                text: "此网页不支持续播"
                font.pixelSize: StorybookStyle.subheadlineSize - 1
                color: card.kivoraPalette.inkSecondary
            }
            Item {
                Layout.fillHeight: true
            }
        }
    }
    background: null

    Rectangle {
        objectName: "cardFocusFrame"
        anchors.fill: parent
        anchors.margins: -3
        visible: card.activeFocus
        radius: 19
        color: "transparent"
        border.width: 2
        border.color: card.kivoraPalette.brandPrimary
    }

    // A symbol and one line of text in one colour.
    component LabelLine: RowLayout {
        property string symbol
        property string text
        property color color
        property bool monospaced: false

        Layout.fillWidth: true
        spacing: 4
        SymbolIcon {
            name: parent.symbol
            size: StorybookStyle.subheadlineSize + 1
            color: parent.color
        }
        StorybookText {
            Layout.fillWidth: true
            text: parent.text
            color: parent.color
            font.pixelSize: StorybookStyle.subheadlineSize - 1
            font.family: parent.monospaced ? "monospace" : ""
            elide: Text.ElideRight
            maximumLineCount: 1
        }
    }
}
