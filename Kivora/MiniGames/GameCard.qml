import QtQuick
import QtQuick.Layouts
import Kivora.DesignSystem
import Kivora.MiniGames

// One card of the shelf: the game's cover (3:2) with the "已开桌" badge when its table is
// open, then its title and a chevron. Lights up under the pointer; pressed it dims to 0.88
// and, unless motion is reduced, shrinks to 0.98.
Item {
    id: root

    property var kivoraPalette: EnvironmentValues.kivoraPalette
    property bool reduceMotion: EnvironmentValues.reduceMotion
    property string kind
    property string title
    property string symbol
    property bool tableOpen: false

    signal clicked()

    objectName: "gameCard_" + kind
    implicitWidth: 184
    implicitHeight: card.implicitHeight
    opacity: press.pressed ? 0.88 : 1
    scale: press.pressed && !reduceMotion ? 0.98 : 1
    activeFocusOnTab: true
    Accessible.role: Accessible.Button
    Accessible.name: title
    // The badge is read before the hint while the game's table is open.
    Accessible.description: tableOpen ? "已开桌，在标签页打开" : "在标签页打开"
    Accessible.onPressAction: root.clicked()
    Keys.onSpacePressed: root.clicked()
    Keys.onReturnPressed: root.clicked()

    InteractiveCard {
        id: card
        anchors.fill: parent
        accent: root.kivoraPalette.brandMint
        cornerRadius: 16

        Column {
            width: card.width

            Item {
                width: parent.width
                height: width / 1.5
                clip: true

                Loader {
                    anchors.fill: parent
                    sourceComponent: MiniGameCatalog.pageOf(root.kind) === MiniGameCatalog.LetterRain ? letterRainCover : boardCover
                }
                Component {
                    id: letterRainCover
                    LetterRainCover {}
                }
                Component {
                    id: boardCover
                    BoardGameCover {
                        symbol: root.symbol
                    }
                }
                Rectangle {
                    objectName: "tableBadge"
                    visible: root.tableOpen
                    x: 8
                    y: 8
                    width: badgeText.implicitWidth + 20
                    height: badgeText.implicitHeight + 10
                    radius: height / 2
                    color: root.kivoraPalette.card
                    Rectangle {
                        anchors.fill: parent
                        radius: parent.radius
                        color: StorybookStyle.withOpacity(root.kivoraPalette.brandMint, 0.32)
                        border.width: 1
                        border.color: StorybookStyle.withOpacity(root.kivoraPalette.brandMint, 0.65)
                    }
                    StorybookText {
                    Accessible.ignored: true
                        id: badgeText
                        anchors.centerIn: parent
                        text: "已开桌"
                        color: root.kivoraPalette.inkPrimary
                        font.pixelSize: StorybookStyle.subheadlineSize
                        font.bold: true
                    }
                }
            }
            Item {
                width: parent.width
                height: titleRow.implicitHeight + 24
                RowLayout {
                    id: titleRow
                    x: 14
                    width: parent.width - 28
                    anchors.verticalCenter: parent.verticalCenter
                    StorybookText {
                    Accessible.ignored: true
                        Layout.fillWidth: true
                        text: root.title
                        color: root.kivoraPalette.inkPrimary
                        font.pixelSize: StorybookStyle.headlineSize
                        font.bold: true
                        elide: Text.ElideRight
                    }
                    SymbolIcon {
                        name: "chevron.right"
                        size: 14
                        color: root.kivoraPalette.brandMint
                    }
                }
            }
        }
    }
    MouseArea {
        id: press
        anchors.fill: parent
        cursorShape: Qt.PointingHandCursor
        onClicked: root.clicked()
    }
}
