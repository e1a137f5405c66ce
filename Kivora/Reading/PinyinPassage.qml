import QtQuick
import QtQuick.Layouts
import Kivora.DesignSystem
import Kivora.Reading

// A Chinese window typed by pinyin letters: a grid of character tiles with their syllables
// (typed, current, to come) and, while a tile is current, its typed letters, the next key
// and how ü is typed.
StorybookCard {
    id: root

    property var tiles: []
    property string hintTyped
    property string hintNextKey
    property bool hintUsesV: false

    accent: kivoraPalette.brandPrimary

    ColumnLayout {
        width: parent.width
        spacing: 12

        Flow {
            Layout.fillWidth: true
            spacing: 8
            Repeater {
                model: root.tiles
                Rectangle {
                    id: tile
                    required property var modelData
                    objectName: "pinyinTile"
                    readonly property bool current: modelData.stateValue === PinyinTileState.Current
                    width: 72
                    height: Math.max(64, column.implicitHeight + 12)
                    radius: 12
                    color: current ? root.kivoraPalette.brandPrimary : root.kivoraPalette.cardSubtle
                    border.width: 1
                    border.color: current ? root.kivoraPalette.brandPrimary : root.kivoraPalette.cardBorder
                    Accessible.role: Accessible.StaticText
                    Accessible.name: modelData.syllable + " " + modelData.glyph
                    Accessible.selected: current
                    Column {
                        id: column
                        anchors.centerIn: parent
                        spacing: 3
                        StorybookText {
                            anchors.horizontalCenter: parent.horizontalCenter
                            text: tile.modelData.syllable
                            font.pixelSize: StorybookStyle.calloutSize
                            color: tile.current ? "white"
                                 : tile.modelData.stateValue === PinyinTileState.Typed ? root.kivoraPalette.inkMuted : root.kivoraPalette.inkPrimary
                        }
                        StorybookText {
                            anchors.horizontalCenter: parent.horizontalCenter
                            text: tile.modelData.glyph
                            font.pixelSize: tile.current ? StorybookStyle.titleSize + 2 : StorybookStyle.titleSize - 2
                            font.bold: tile.current
                            color: tile.current ? "white"
                                 : tile.modelData.stateValue === PinyinTileState.Typed ? root.kivoraPalette.inkMuted : root.kivoraPalette.inkPrimary
                        }
                    }
                }
            }
        }
        RowLayout {
            visible: root.hintNextKey !== ""
            spacing: 8
            StorybookText {
                visible: root.hintTyped !== ""
                text: "已输入 " + root.hintTyped
                color: root.kivoraPalette.inkSecondary
            }
            LearningBadge {
                objectName: "nextKeyBadge"
                text: "下一键 " + root.hintNextKey
                icon: "keyboard"
                color: root.kivoraPalette.brandPrimary
            }
            StorybookText {
                visible: root.hintUsesV
                text: "ü 用 V 键输入"
                color: root.kivoraPalette.inkSecondary
            }
        }
    }
}
