import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Kivora.DesignSystem
import Kivora.Vocabulary

// The answer to the submitted term: the term (with a read-aloud button when it has no
// Chinese characters), then "正在查询…", the word cards, the entries, the definition or
// the no-match sentence. English on the card reads aloud in British English.
StorybookCard {
    id: root

    required property DictionaryPageModel model
    readonly property bool chinese: model.termIsChinese

    objectName: "dictionaryResult"
    accent: kivoraPalette.brandMint
    padding: 16

    component ReadAloud: SpeechButton {
        language: "en-GB"
        title: "听发音"
        Accessible.name: "听发音，" + text
    }

    ColumnLayout {
        width: parent.width
        spacing: 10

        RowLayout {
            spacing: 10
            StorybookText {
                objectName: "dictionaryTerm"
                text: root.model.term
                color: root.kivoraPalette.inkPrimary
                font.pixelSize: StorybookStyle.titleSize
                font.weight: Font.Bold
                Accessible.role: Accessible.Heading
                Accessible.name: text
            }
            ReadAloud {
                visible: !root.chinese
                text: root.model.term
            }
        }

        RowLayout {
            visible: root.model.state === DictionaryPageModel.LookingUp
            spacing: 6
            BusyIndicator {
                implicitWidth: 20
                implicitHeight: 20
                running: parent.visible
            }
            StorybookText {
                objectName: "lookingUp"
                text: "正在查询…"
                color: root.kivoraPalette.inkSecondary
            }
        }

        Repeater {
            model: root.model.state === DictionaryPageModel.Words ? root.model.words : []
            ColumnLayout {
                id: wordEntry
                required property var modelData
                objectName: "dictionaryWord"
                Layout.fillWidth: true
                spacing: 6
                RowLayout {
                    spacing: 10
                    TextEdit {
                        readOnly: true
                        selectByMouse: true
                        textFormat: TextEdit.PlainText
                        text: root.chinese ? wordEntry.modelData.spelling : wordEntry.modelData.meaning
                        color: root.kivoraPalette.inkPrimary
                        font.pixelSize: StorybookStyle.title3Size
                        font.weight: Font.Bold
                        Accessible.role: Accessible.StaticText
                        Accessible.name: text
                    }
                    ReadAloud {
                        visible: root.chinese
                        text: wordEntry.modelData.spelling
                    }
                }
                TextEdit {
                    Layout.fillWidth: true
                    readOnly: true
                    selectByMouse: true
                    textFormat: TextEdit.PlainText
                    wrapMode: TextEdit.Wrap
                    text: wordEntry.modelData.example
                    Accessible.role: Accessible.StaticText
                    Accessible.name: text
                    color: root.kivoraPalette.inkPrimary
                    font.pixelSize: StorybookStyle.bodySize
                }
                TextEdit {
                    Layout.fillWidth: true
                    readOnly: true
                    selectByMouse: true
                    textFormat: TextEdit.PlainText
                    wrapMode: TextEdit.Wrap
                    text: wordEntry.modelData.translation
                    Accessible.role: Accessible.StaticText
                    Accessible.name: text
                    color: root.kivoraPalette.inkSecondary
                    font.pixelSize: StorybookStyle.bodySize
                }
            }
        }

        Repeater {
            model: root.model.state === DictionaryPageModel.Translations ? root.model.shownTranslations : []
            RowLayout {
                id: entry
                required property string modelData
                Layout.fillWidth: true
                spacing: 10
                TextEdit {
                    objectName: "translation"
                    Layout.maximumWidth: entry.width - (root.chinese ? entrySpeech.implicitWidth + 10 : 0)
                    readOnly: true
                    selectByMouse: true
                    textFormat: TextEdit.PlainText
                    wrapMode: TextEdit.Wrap
                    text: entry.modelData
                    color: root.kivoraPalette.inkPrimary
                    font.pixelSize: StorybookStyle.title3Size
                    font.weight: Font.Bold
                    Accessible.role: Accessible.StaticText
                    Accessible.name: text
                }
                ReadAloud {
                    id: entrySpeech
                    visible: root.chinese
                    text: entry.modelData
                }
                Item { Layout.fillWidth: true }
            }
        }
        StorybookSecondaryButton {
            objectName: "translationsToggle"
            visible: root.model.state === DictionaryPageModel.Translations && root.model.translationsToggle !== ""
            text: root.model.translationsToggle
            onClicked: root.model.toggleExpanded()
        }

        TextEdit {
            id: definitionText
            objectName: "definition"
            visible: root.model.state === DictionaryPageModel.Definition
            Layout.fillWidth: true
            Layout.maximumHeight: root.model.definitionLines > 0
                                  ? root.model.definitionLines * fontInfo.lineSpacing + 2 : Number.POSITIVE_INFINITY
            clip: true
            readOnly: true
            selectByMouse: true
            textFormat: TextEdit.PlainText
            wrapMode: TextEdit.Wrap
            text: root.model.definition
            color: root.kivoraPalette.inkPrimary
            font.pixelSize: StorybookStyle.bodySize
            FontMetrics {
                id: fontInfo
                font: definitionText.font
            }
        }
        StorybookSecondaryButton {
            objectName: "definitionToggle"
            visible: root.model.state === DictionaryPageModel.Definition && root.model.definitionToggle !== ""
            text: root.model.definitionToggle
            onClicked: root.model.toggleExpanded()
        }

        StorybookText {
            objectName: "noMatch"
            visible: root.model.state === DictionaryPageModel.NoMatch
            Layout.fillWidth: true
            text: "没有查到这个词。请检查输入，或换一个词查询。"
            color: root.kivoraPalette.inkSecondary
            wrapMode: Text.Wrap
        }
    }
}
