import QtQuick
import QtQuick.Layouts
import Kivora.DesignSystem
import Kivora.Vocabulary

// The dictionary page ("字典"): a search field with "查询" and, once a term is submitted,
// its answer: the word cards of the graded lists, the bilingual dictionary's entries, a
// definition, or the no-match sentence. The field has the keyboard focus from the start.
ColumnLayout {
    id: root

    readonly property var kivoraPalette: EnvironmentValues.kivoraPalette
    readonly property alias model: pageModel

    spacing: 14

    DictionaryPageModel {
        id: pageModel
    }

    StorybookSectionHeader {
        Layout.fillWidth: true
        title: "字典"
        icon: "book.closed.fill"
        color: root.kivoraPalette.brandGold
    }

    StorybookCard {
        accent: root.kivoraPalette.brandGold
        padding: 16

        RowLayout {
            width: parent.width
            spacing: 10

            Rectangle {
                Layout.fillWidth: true
                implicitHeight: fieldRow.implicitHeight + 20
                radius: 12
                color: root.kivoraPalette.cardSubtle
                border.width: 1
                border.color: searchField.activeFocus ? root.kivoraPalette.brandPrimary : root.kivoraPalette.cardBorder

                RowLayout {
                    id: fieldRow
                    anchors.fill: parent
                    anchors.leftMargin: 12
                    anchors.rightMargin: 12
                    spacing: 8
                    SymbolIcon {
                        name: "magnifyingglass"
                        size: 18
                        color: root.kivoraPalette.inkSecondary
                        Accessible.ignored: true
                    }
                    TextInput {
                        id: searchField
                        objectName: "searchField"
                        Layout.fillWidth: true
                        color: root.kivoraPalette.inkPrimary
                        font.pixelSize: StorybookStyle.bodySize + 2
                        clip: true
                        focus: true
                        text: pageModel.input
                        onTextEdited: pageModel.input = text
                        Keys.onReturnPressed: pageModel.submit()
                        Keys.onEnterPressed: pageModel.submit()
                        Accessible.role: Accessible.EditableText
                        Accessible.name: "输入中文或英文词语"

                        StorybookText {
                            anchors.fill: parent
                            visible: searchField.text === "" && !searchField.inputMethodComposing
                            text: "输入中文或英文词语"
                            color: root.kivoraPalette.inkMuted
                            font: searchField.font
                            Accessible.ignored: true
                        }
                    }
                }
            }
            StorybookPrimaryButton {
                objectName: "lookupButton"
                color: root.kivoraPalette.brandPrimary
                text: "查询"
                enabled: pageModel.canSubmit
                onClicked: pageModel.submit()
            }
        }
    }

    Loader {
        Layout.fillWidth: true
        active: pageModel.state !== DictionaryPageModel.Empty
        visible: active
        sourceComponent: DictionaryResultCard {
            model: pageModel
        }
    }

    // The field takes the keyboard focus once the page is on screen.
    Timer {
        interval: 0
        running: true
        onTriggered: searchField.forceActiveFocus()
    }
}
