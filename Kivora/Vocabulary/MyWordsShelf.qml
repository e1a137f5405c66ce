import QtQuick
import QtQuick.Layouts
import Kivora.DesignSystem
import Kivora.Vocabulary
import "qrc:/qt/qml/Kivora/DesignSystem/FocusMoves.js" as FocusMoves

// "我的单词": the practised words of the child's grade in list order, each with its state,
// narrowed to the words that need practice on request; a row opens the word's page.
ColumnLayout {
    id: root

    required property VocabularyPageModel model
    readonly property var kivoraPalette: EnvironmentValues.kivoraPalette

    spacing: 14

    StorybookSectionHeader {
        Layout.fillWidth: true
        title: "我的单词"
        icon: "books.vertical.fill"
        color: root.kivoraPalette.brandMint
    }
    StorybookSegmentedPicker {
        objectName: "shelfFilter"
        options: [false, true]
        title: option => option ? "需要再练" : "练过的词"
        selection: root.model.mistakesOnly
        accent: root.kivoraPalette.brandMint
        Accessible.name: "范围"
        onActivated: option => root.model.mistakesOnly = option
    }
    StorybookText {
        objectName: "shelfEmpty"
        visible: rows.count === 0
        Layout.fillWidth: true
        text: root.model.shelfEmptyText
        color: root.kivoraPalette.inkSecondary
        wrapMode: Text.Wrap
    }
    ColumnLayout {
        Layout.fillWidth: true
        spacing: 6

        Repeater {
            id: rows
            model: root.model.shelfRows

            InteractiveCard {
                id: row
                required property var modelData
                objectName: "shelfRow"
                Layout.fillWidth: true
                implicitHeight: rowContent.implicitHeight + 28
                accent: root.kivoraPalette.brandMint
                cornerRadius: 18
                Accessible.role: Accessible.Button
                Accessible.name: modelData.spelling + "，" + modelData.meaning + "，" + (modelData.mastered ? "已巩固" : "复习")
                Accessible.onPressAction: root.model.openWord(row.modelData.id)

                Item {
                    anchors.fill: parent
                    RowLayout {
                        id: rowContent
                        x: 14
                        y: 14
                        width: parent.width - 28
                        ColumnLayout {
                            spacing: 3
                            StorybookText {
                                text: row.modelData.spelling
                                color: root.kivoraPalette.inkPrimary
                                font.pixelSize: StorybookStyle.title3Size
                                font.weight: Font.DemiBold
                            }
                            StorybookText {
                                text: row.modelData.meaning
                                color: root.kivoraPalette.inkSecondary
                            }
                        }
                        Item { Layout.fillWidth: true }
                        LearningBadge {
                            color: row.modelData.mastered ? root.kivoraPalette.brandMint : root.kivoraPalette.brandWarm
                            text: row.modelData.mastered ? "已巩固" : "复习"
                        }
                        SymbolIcon {
                            name: "chevron.right"
                            size: 18
                            color: root.kivoraPalette.inkSecondary
                        }
                    }
                    MouseArea {
                        anchors.fill: parent
                        cursorShape: Qt.PointingHandCursor
                        onClicked: root.model.openWord(row.modelData.id)
                    }
                    activeFocusOnTab: true
                    Keys.onPressed: event => {
                        if (FocusMoves.activates(event)) {
                            event.accepted = true
                            root.model.openWord(row.modelData.id)
                        }
                    }
                }
            }
        }
    }
}
