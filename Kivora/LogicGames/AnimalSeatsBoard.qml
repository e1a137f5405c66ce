import QtQuick
import QtQuick.Templates as T
import Kivora.DesignSystem
import Kivora.LogicGames

// The animal-seats board: a garden with rows of stools on which the child seats the
// level's animals, a one-line instruction and the tray of animals. A tap on a seat places
// the current animal (or, with every animal seated, picks the seat's animal up); an
// animal can also be dragged onto a seat. Every placement is a move handed to `play`.
Item {
    id: root

    property var kivoraPalette: EnvironmentValues.kivoraPalette
    // The round of a seating level: its level and play state.
    property logicRound round
    property var play: function (move) {}

    readonly property alias board: board
    readonly property color ink: Qt.rgba(0.23, 0.15, 0.085, 1)
    readonly property color paper: Qt.rgba(1.0, 0.93, 0.76, 1)
    readonly property color jade: Qt.rgba(0.11, 0.36, 0.30, 1)

    implicitWidth: 420
    implicitHeight: column.implicitHeight

    AnimalSeatsBoardModel {
        id: board
        round: root.round
        onMove: move => root.play(move)
    }

    Column {
        id: column
        width: root.width
        spacing: 12

        Item {
            id: garden
            objectName: "seatsGarden"
            width: column.width
            height: width / board.aspect
            clip: true

            Image {
                anchors.fill: parent
                source: "images/SeatsGarden.svg"
                sourceSize: Qt.size(width, height)
                fillMode: Image.PreserveAspectCrop
                Accessible.ignored: true
            }

            Repeater {
                model: board.seatCount

                T.AbstractButton {
                    id: seat
                    required property int index
                    readonly property rect frame: { board.columns; return board.seatRect(index, garden.width, garden.height) }
                    readonly property real stoolHeight: { board.columns; return board.stoolHeight(garden.width, garden.height) }
                    readonly property real portraitHeight: { board.columns; return board.portraitHeight(garden.width, garden.height) }
                    readonly property real g: frame.height - 21
                    readonly property int occupant: { board.round; return board.occupant(index) }

                    objectName: "seat" + index
                    x: frame.x
                    y: frame.y
                    width: frame.width
                    height: frame.height
                    Accessible.name: { board.round; return board.seatAccessibleName(index) }
                    onClicked: board.tapSeat(index)

                    Image {
                        width: 0.8 * seat.width
                        height: seat.stoolHeight
                        x: (seat.width - width) / 2
                        y: seat.g - height
                        source: "images/SeatsStool.svg"
                        sourceSize: Qt.size(width * 2, height * 2)
                        fillMode: Image.PreserveAspectFit
                        Accessible.ignored: true
                    }
                    Image {
                        visible: seat.occupant >= 0
                        width: 0.92 * seat.width
                        height: Math.max(0, seat.portraitHeight)
                        x: (seat.width - width) / 2
                        y: seat.g - 0.77 * seat.stoolHeight - height
                        source: seat.occupant >= 0 ? "images/" + board.portrait(seat.occupant) + ".svg" : ""
                        sourceSize: Qt.size(width * 2, height * 2)
                        fillMode: Image.PreserveAspectFit
                        Accessible.ignored: true
                    }
                    Rectangle {
                        width: Math.min(caption.implicitWidth + 12, seat.width - 2)
                        height: caption.implicitHeight + 4
                        x: (seat.width - width) / 2
                        y: seat.height - 9 - height / 2
                        radius: height / 2
                        color: Qt.rgba(root.ink.r, root.ink.g, root.ink.b, 0.95)

                        StorybookText {
                            id: caption
                            anchors.centerIn: parent
                            width: Math.min(implicitWidth, seat.width - 14)
                            text: { board.round; return board.seatCaption(seat.index) }
                            font.pixelSize: StorybookStyle.calloutSize - 1
                            font.bold: true
                            color: root.paper
                            maximumLineCount: 1
                            fontSizeMode: Text.HorizontalFit
                            minimumPixelSize: Math.floor(font.pixelSize * 0.72)
                            elide: Text.ElideRight
                            Accessible.ignored: true
                        }
                    }

                    DropArea {
                        anchors.fill: parent
                        onDropped: drop => {
                            const text = drop.hasText ? drop.text : (drop.source && drop.source.dragText !== undefined ? drop.source.dragText : "")
                            if (board.dropAnimal(text, seat.index))
                                drop.accept()
                        }
                    }
                }
            }
        }

        StorybookText {
            width: column.width
            text: "先选动物，再点座位。已入座的动物也可以换座。"
            font.pixelSize: StorybookStyle.calloutSize
            color: root.kivoraPalette.inkSecondary
            wrapMode: Text.Wrap
        }

        Grid {
            id: tray
            objectName: "seatsTray"
            columns: board.columns
            columnSpacing: 7
            rowSpacing: 7
            readonly property real chipWidth: Math.max(10, (column.width - (columns - 1) * columnSpacing) / columns)

            Repeater {
                model: board.animals

                T.AbstractButton {
                    id: chip
                    required property int modelData
                    readonly property bool current: modelData === board.currentAnimal
                    readonly property string dragText: String(modelData)

                    objectName: "animal" + modelData
                    width: tray.chipWidth
                    height: face.implicitHeight + 12
                    Accessible.name: board.animalName(modelData)
                    Accessible.selectable: true
                    Accessible.selected: current
                    onClicked: board.tapAnimal(modelData)

                    Rectangle {
                        anchors.fill: parent
                        radius: 8
                        gradient: Gradient {
                            GradientStop { position: 0; color: Qt.lighter(root.paper, 1.04) }
                            GradientStop { position: 1; color: root.paper }
                        }
                        border.width: chip.current ? 3 : 1
                        border.color: chip.current ? root.jade : Qt.rgba(root.ink.r, root.ink.g, root.ink.b, 0.32)
                    }
                    Column {
                        id: face
                        anchors.centerIn: parent
                        spacing: 3
                        Image {
                            anchors.horizontalCenter: parent.horizontalCenter
                            width: chip.width - 8
                            height: 45
                            source: "images/" + board.portrait(chip.modelData) + ".svg"
                            sourceSize: Qt.size(90, 90)
                            fillMode: Image.PreserveAspectFit
                            Accessible.ignored: true
                        }
                        StorybookText {
                            anchors.horizontalCenter: parent.horizontalCenter
                            text: board.animalName(chip.modelData)
                            font.pixelSize: StorybookStyle.calloutSize
                            font.bold: true
                            color: root.ink
                            Accessible.ignored: true
                        }
                    }

                    // The dragged copy: carries the animal's number as its text.
                    Item {
                        id: dragProxy
                        readonly property string dragText: chip.dragText
                        width: chip.width
                        height: chip.height
                        Drag.active: dragArea.drag.active
                        Drag.source: dragProxy
                        Drag.hotSpot: Qt.point(width / 2, height / 2)
                        Drag.mimeData: ({ "text/plain": chip.dragText })
                        Drag.keys: ["text/plain"]
                    }
                    MouseArea {
                        id: dragArea
                        anchors.fill: parent
                        drag.target: dragProxy
                        drag.threshold: 6
                        onClicked: chip.clicked()
                        onReleased: {
                            if (drag.active)
                                dragProxy.Drag.drop()
                            dragProxy.x = 0
                            dragProxy.y = 0
                        }
                    }
                }
            }
        }
    }
}
