import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Kivora.DesignSystem
import Kivora.Typing
import Kivora.Reading

// Typing one section window by window: by letters through an invisible key capture (the
// pinyin tiles or the English passage), or in input-method mode by committing Chinese text
// into an editor and handing each window over. Paused, it offers "继续打字"; running, it
// ticks the session's clock every 0.4 s. Judging is the model's.
ColumnLayout {
    id: root

    required property ReadingPageModel page
    property color accent
    readonly property var kivoraPalette: EnvironmentValues.kivoraPalette
    readonly property var typing: page.typing
    readonly property bool inputMethod: typing.inputMethod ?? false
    readonly property bool paused: typing.paused ?? false

    spacing: 14

    EnglishInputHelp {
        visible: !root.inputMethod
        Layout.fillWidth: true
    }

    ColumnLayout {
        visible: root.paused
        spacing: 12
        ReadingText {
            text: "练习已暂停"
            font.pixelSize: StorybookStyle.titleSize
            color: root.kivoraPalette.inkPrimary
        }
        StorybookPrimaryButton {
            text: "继续打字"
            onClicked: root.page.beginTyping()
        }
    }

    Loader {
        Layout.fillWidth: true
        active: !root.paused
        sourceComponent: running
    }

    Component {
        id: running
        ColumnLayout {
            spacing: 14

            ReadingText {
                visible: (root.typing.windowLabel ?? "") !== "" && (root.typing.hasWindow ?? false)
                text: root.typing.windowLabel ?? ""
                color: root.kivoraPalette.inkSecondary
            }
            Loader {
                Layout.fillWidth: true
                active: root.typing.hasWindow ?? false
                sourceComponent: root.inputMethod ? inputMethodWindow
                               : (root.typing.hasPinyin ?? false) ? pinyinWindow : englishWindow
            }
            LearningBadge {
                objectName: "readingFeedback"
                visible: text !== ""
                text: root.typing.feedback ?? ""
                color: root.kivoraPalette.brandCoral
            }
            StorybookCompactButton {
                text: "暂停"
                onClicked: root.page.pause()
            }
            Loader {
                active: !root.inputMethod
                Layout.preferredWidth: 0
                Layout.preferredHeight: 0
                sourceComponent: KeyCapture {
                    objectName: "readingKeyCapture"
                    preserveCase: true
                    homeKeySample: false
                    letterGame: false
                    onInput: (key, isRepeat) => root.page.typeLetter(key, isRepeat)
                    onPaste: root.page.notePaste()
                    onBlur: root.page.pause()
                }
            }
            // The session's clock task lives exactly as long as the running block.
            Timer {
                interval: 400
                repeat: true
                running: true
                onTriggered: root.page.tick()
            }
        }
    }

    Component {
        id: pinyinWindow
        PinyinPassage {
            tiles: root.typing.tiles ?? []
            hintTyped: root.typing.hintTyped ?? ""
            hintNextKey: root.typing.hintNextKey ?? ""
            hintUsesV: root.typing.hintUsesV ?? false
        }
    }

    Component {
        id: englishWindow
        ColumnLayout {
            spacing: 10
            StorybookCard {
                Layout.fillWidth: true
                accent: root.accent
                EnglishPassage {
                    objectName: "englishPassage"
                    width: parent.width
                    page: root.page
                    windowText: root.typing.windowText ?? ""
                    windowStart: root.typing.windowStart ?? 0
                }
            }
            StorybookCompactButton {
                id: disclosure
                text: (root.page.translation ? "▾ " : "▸ ") + "中文译文"
                Accessible.name: "中文译文"
                onClicked: root.page.translation = !root.page.translation
            }
            ReadingText {
                visible: root.page.translation
                Layout.fillWidth: true
                text: root.typing.meaning ?? ""
                color: root.kivoraPalette.inkPrimary
                wrapMode: Text.Wrap
            }
        }
    }

    Component {
        id: inputMethodWindow
        ColumnLayout {
            spacing: 12
            StorybookCard {
                Layout.fillWidth: true
                accent: root.kivoraPalette.brandPrimary
                ReadingText {
                    width: parent.width
                    text: root.typing.windowText ?? ""
                    font.pixelSize: StorybookStyle.titleSize
                    lineHeight: 1.2
                    color: root.kivoraPalette.inkPrimary
                    wrapMode: Text.Wrap
                }
            }
            // A new window gets a new editor.
            Loader {
                id: editorLoader
                readonly property int windowStart: root.typing.windowStart ?? 0
                Layout.fillWidth: true
                Layout.preferredHeight: 100
                onWindowStartChanged: {
                    active = false
                    active = true
                }
                sourceComponent: Item {
                    CommittedTextEditor {
                        objectName: "readingEditor"
                        name: "上屏文字"
                        anchors.fill: parent
                        clip: true
                        text: root.page.committed
                        limit: root.typing.editorLimit ?? 32
                        onTextChanged: root.page.committed = text
                        onComposingChanged: root.page.composing = composing
                        onActivity: isRepeat => root.page.noteKey(isRepeat)
                        onPaste: root.page.notePaste()
                        onSubmit: if (submitButton.enabled) submitButton.clicked()
                    }
                    Rectangle {
                        anchors.fill: parent
                        radius: 12
                        color: "transparent"
                        border.width: 1
                        border.color: root.kivoraPalette.cardBorder
                    }
                }
            }
            StorybookPrimaryButton {
                id: submitButton
                text: "提交上屏文字"
                enabled: !root.page.composing && root.page.committed.trim() !== ""
                onClicked: root.page.submitCommitted()
            }
        }
    }
}
