import QtQuick
import QtQuick.Shapes
import QtQuick.Templates as T
import Kivora.DesignSystem
import Kivora.LogicGames

// The fruit-code board: a treasure chest with the row of code slots, the fruit palette,
// "试密码" and "清除这一位", and the attempts newest first. When the game is over the chest
// shows the code (open when won) and the controls go away. Moves are handed to `play`.
Item {
    id: root

    property var kivoraPalette: EnvironmentValues.kivoraPalette
    // The round of the fruit code: its play state.
    property logicRound round
    property var play: function (move) {}

    readonly property alias board: board
    readonly property color paper: Qt.rgba(1.0, 0.93, 0.75, 1)
    readonly property color brass: Qt.rgba(0.75, 0.52, 0.2, 1)
    readonly property color ink: Qt.rgba(0.25, 0.14, 0.08, 1)

    implicitWidth: 420
    implicitHeight: column.implicitHeight

    FruitCodeBoardModel {
        id: board
        round: root.round
        onMove: move => root.play(move)
    }

    Column {
        id: column
        width: root.width
        spacing: 12

        Item {
            id: scene
            objectName: "codeChest"
            width: column.width
            height: width / 2
            clip: true

            Image {
                objectName: "codeChestPicture"
                anchors.fill: parent
                source: board.won ? "images/CodeChestOpen.svg" : "images/CodeChest.svg"
                sourceSize: Qt.size(width, height)
                Accessible.ignored: true
            }

            Row {
                id: slots
                readonly property real columnWidth: board.slotCount > 0 ? 0.68 * scene.width / board.slotCount : 0
                readonly property real face: Math.min(0.38 * scene.height, 0.9 * columnWidth)
                x: 0.605 * scene.width - 0.34 * scene.width
                y: 0.63 * scene.height - face / 2

                Repeater {
                    model: board.slotCount

                    T.AbstractButton {
                        id: slot
                        required property int index
                        readonly property bool target: !board.over && index === board.targetSlot
                        readonly property int fruit: { board.round; return board.slotFruit(index) }

                        objectName: "codeSlot" + index
                        width: slots.columnWidth
                        height: slots.face
                        enabled: !board.over
                        Accessible.role: board.over ? Accessible.StaticText : Accessible.Button
                        Accessible.name: { board.round; return board.slotAccessibleName(index) }
                        Accessible.selectable: !board.over
                        Accessible.selected: target
                        onClicked: board.tapSlot(index)

                        Item {
                            id: slotFace
                            width: slots.face
                            height: width
                            anchors.centerIn: parent

                            SoftShadow {
                                anchors.fill: parent
                                anchors.margins: -reach
                                cornerRadius: slotFace.width / 2
                                blurRadius: 1.5
                                verticalOffset: 2
                                color: Qt.rgba(0, 0, 0, 0.45)
                            }
                            Rectangle {
                                anchors.fill: parent
                                radius: width / 2
                                gradient: Gradient {
                                    orientation: Gradient.Vertical
                                    GradientStop { position: 0; color: root.paper }
                                    GradientStop { position: 0.35; color: root.brass }
                                    GradientStop { position: 0.7; color: root.ink }
                                    GradientStop { position: 1; color: root.brass }
                                }
                            }
                            Rectangle {
                                anchors.fill: parent
                                anchors.margins: 0.065 * slotFace.width
                                radius: width / 2
                                gradient: Gradient {
                                    GradientStop { position: 0; color: Qt.lighter(root.paper, 1.05) }
                                    GradientStop { position: 1; color: Qt.darker(root.paper, 1.05) }
                                }
                            }
                            FruitToken {
                                visible: slot.fruit >= 0
                                anchors.fill: parent
                                anchors.margins: 0.17 * slotFace.width
                                fruit: slot.fruit
                            }
                            SymbolIcon {
                                visible: slot.fruit < 0
                                anchors.centerIn: parent
                                name: "diamond.fill"
                                size: Math.max(6, 0.12 * slotFace.width)
                                color: root.brass
                            }
                            Rectangle {
                                anchors.fill: parent
                                radius: width / 2
                                color: "transparent"
                                border.width: slot.target ? 3 : 1
                                border.color: slot.target ? Qt.rgba(1.0, 0.87, 0.42, 1) : root.ink
                            }
                            Shape {
                                visible: slot.target
                                anchors.fill: parent
                                anchors.margins: 0.12 * slotFace.width
                                ShapePath {
                                    strokeColor: Qt.rgba(root.ink.r, root.ink.g, root.ink.b, 0.7)
                                    strokeWidth: 1.2
                                    strokeStyle: ShapePath.DashLine
                                    dashPattern: [3 / 1.2, 2 / 1.2]
                                    fillColor: "transparent"
                                    PathAngleArc {
                                        centerX: slotFace.width * 0.38
                                        centerY: slotFace.width * 0.38
                                        radiusX: slotFace.width * 0.38 - 0.6
                                        radiusY: radiusX
                                        startAngle: 0
                                        sweepAngle: 360
                                    }
                                }
                            }
                        }
                    }
                }
            }

            Rectangle {
                x: 8
                y: 8
                width: captionText.implicitWidth + 16
                height: captionText.implicitHeight + 6
                radius: height / 2
                color: Qt.rgba(root.ink.r, root.ink.g, root.ink.b, 0.94)

                StorybookText {
                    id: captionText
                    objectName: "codeCaption"
                    anchors.centerIn: parent
                    text: board.caption
                    font.pixelSize: StorybookStyle.calloutSize - 1
                    font.bold: true
                    color: root.paper
                }
            }
        }

        StorybookText {
            visible: !board.over
            width: column.width
            text: "点水果填入密码，点上方任意一位可以修改。"
            font.pixelSize: StorybookStyle.calloutSize
            color: root.kivoraPalette.inkSecondary
            wrapMode: Text.Wrap
        }

        Row {
            id: fruitPalette
            visible: !board.over
            spacing: 5
            readonly property real buttonWidth: board.paletteCount > 0 ? (column.width - (board.paletteCount - 1) * spacing) / board.paletteCount : 0

            Repeater {
                model: board.paletteCount

                T.AbstractButton {
                    id: fruitButton
                    required property int index

                    objectName: "paletteFruit" + index
                    width: fruitPalette.buttonWidth
                    height: fruitFace.implicitHeight + 10
                    Accessible.name: board.fruitName(index)
                    onClicked: board.pickFruit(index)

                    Rectangle {
                        anchors.fill: parent
                        radius: 7
                        gradient: Gradient {
                            GradientStop { position: 0; color: Qt.lighter(root.paper, 1.05) }
                            GradientStop { position: 1; color: root.paper }
                        }
                        border.width: 1
                        border.color: Qt.rgba(root.brass.r, root.brass.g, root.brass.b, 0.8)
                    }
                    Column {
                        id: fruitFace
                        anchors.centerIn: parent
                        spacing: 2
                        FruitToken {
                            anchors.horizontalCenter: parent.horizontalCenter
                            width: 32
                            height: 32
                            fruit: fruitButton.index
                        }
                        StorybookText {
                            anchors.horizontalCenter: parent.horizontalCenter
                            text: board.fruitName(fruitButton.index)
                            font.pixelSize: StorybookStyle.calloutSize - 1
                            font.bold: true
                            color: root.ink
                            Accessible.ignored: true
                        }
                    }
                }
            }
        }

        Row {
            visible: !board.over
            spacing: 8

            StorybookPrimaryButton {
                objectName: "tryCodeButton"
                text: "试密码"
                enabled: board.canGuess
                onClicked: board.guess()
            }
            StorybookSecondaryButton {
                objectName: "clearSlotButton"
                text: "清除这一位"
                enabled: board.canClear
                onClicked: board.clearSlot()
            }
        }

        StorybookText {
            visible: board.attempts.length > 0
            text: "尝试记录"
            font.pixelSize: StorybookStyle.headlineSize
            font.bold: true
            color: root.kivoraPalette.inkPrimary
        }

        Repeater {
            model: board.attempts

            Rectangle {
                id: attempt
                required property var modelData
                objectName: "attempt" + modelData.number
                width: column.width
                height: attemptRow.implicitHeight + 16
                radius: 7
                color: root.paper

                Row {
                    id: attemptRow
                    anchors.fill: parent
                    anchors.margins: 8
                    spacing: 5

                    StorybookText {
                        anchors.verticalCenter: parent.verticalCenter
                        text: attempt.modelData.number
                        font.pixelSize: StorybookStyle.calloutSize - 1
                        color: root.ink
                    }
                    Row {
                        anchors.verticalCenter: parent.verticalCenter
                        spacing: 3
                        Accessible.role: Accessible.StaticText
                        Accessible.name: attempt.modelData.fruitNames
                        Repeater {
                            model: attempt.modelData.fruits
                            FruitToken {
                                required property var modelData
                                width: 25
                                height: 25
                                fruit: modelData
                            }
                        }
                    }
                    Item {
                        width: Math.max(2, attemptRow.width - x - feedback.implicitWidth)
                        height: 1
                    }
                    StorybookText {
                        id: feedback
                        anchors.verticalCenter: parent.verticalCenter
                        text: attempt.modelData.feedback
                        font.pixelSize: StorybookStyle.calloutSize
                        color: root.ink
                    }
                }
            }
        }
    }
}
