import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Kivora.DesignSystem
import Kivora.ParentCenter

// The catalogue sheet of one child, on one of its two pages: "礼品与观看设置" (free video,
// viewing minutes and price, the viewing period, the allowed sites, the gifts) or
// "小游戏奖励". Every control writes the editor's working copy; "保存" hands the change to
// the panel, and a refusal shows its sentence in red at the end while the copy stays.
StorybookSheet {
    id: root

    property RewardCatalogEditor editor
    readonly property var kivoraPalette: EnvironmentValues.kivoraPalette

    objectName: "rewardCatalogSheet"
    parent: Overlay.overlay
    anchors.centerIn: parent
    width: Math.min(570, parent ? parent.width - 40 : 570)
    height: Math.min(610, parent ? parent.height - 40 : 610)
    // While a save runs the sheet cannot be dismissed.
    closePolicy: editor && editor.saving ? Popup.NoAutoClose : Popup.CloseOnEscape
    padding: 18
    visible: editor !== null

    background: Rectangle {
        radius: 16
        color: root.kivoraPalette.canvas
        border.color: root.kivoraPalette.cardBorder
    }

    contentItem: ColumnLayout {
        spacing: 10

        RowLayout {
            StorybookSecondaryButton {
                text: "取消"
                enabled: root.editor !== null && !root.editor.saving
                onClicked: root.close()
            }
            StorybookText {
                Layout.fillWidth: true
                horizontalAlignment: Text.AlignHCenter
                text: root.editor ? root.editor.title : ""
                font.pixelSize: StorybookStyle.title3Size + 2
                font.bold: true
                color: root.kivoraPalette.inkPrimary
                Accessible.role: Accessible.Heading
                Accessible.name: text
            }
            StorybookPrimaryButton {
                objectName: "catalogSaveButton"
                text: root.editor && root.editor.saving ? "正在保存…" : "保存"
                enabled: root.editor !== null && root.editor.canSave
                // The sheet shows that it saves before the store starts.
                onClicked: root.editor.submit(Window.window)
            }
        }

        ScrollView {
            id: scroller
            // A focus scope, which would report the keyboard's focus as an unnamed panel beside
            // the control that has it.
            Accessible.ignored: true
            Layout.fillWidth: true
            Layout.fillHeight: true
            contentWidth: availableWidth
            enabled: root.editor !== null && !root.editor.saving

            ColumnLayout {
                width: scroller.availableWidth
                spacing: 8

                Loader {
                    Layout.fillWidth: true
                    active: root.editor !== null
                    sourceComponent: root.editor && root.editor.page === RewardCatalogEditor.Games
                                     ? gamesPage : giftsPage
                }

                StorybookText {
                    objectName: "catalogEditorProblem"
                    visible: text !== ""
                    Layout.fillWidth: true
                    text: root.editor ? root.editor.problem : ""
                    wrapMode: Text.Wrap
                    color: "red"
                    Accessible.role: Accessible.StaticText
                    Accessible.name: text
                }
            }
        }
    }

    Component {
        id: giftsPage
        ColumnLayout {
            spacing: 8
            ViewingSections {
                Layout.fillWidth: true
                editor: root.editor
            }
            CatalogSectionTitle { text: "自定义礼品" }
            Repeater {
                model: root.editor.giftIDs
                delegate: CatalogGiftForm {
                    Layout.fillWidth: true
                    editor: root.editor
                }
            }
            StorybookSecondaryButton {
                text: "添加礼品"
                onClicked: root.editor.addGift()
            }
        }
    }

    Component {
        id: gamesPage
        ColumnLayout {
            spacing: 8
            CatalogSectionTitle { text: "每日额度" }
            ParentStepper {
                Layout.fillWidth: true
                name: "所有小游戏合计"
                label: "所有小游戏合计最多 " + value + " 张"
                value: root.editor.dailyLimit
                to: 1000
                onStepped: next => root.editor.dailyLimit = next
            }
            StorybookText {
                text: "低难度为练习局。游戏奖励与学习奖励分别计数。"
                font.pixelSize: StorybookStyle.subheadlineSize
                color: root.kivoraPalette.inkSecondary
            }
            Repeater {
                model: root.editor.games
                delegate: ColumnLayout {
                    id: game
                    required property var modelData
                    Layout.fillWidth: true
                    spacing: 4
                    CatalogSectionTitle { text: game.modelData.title }
                    StorybookSwitch {
                        text: "允许奖励心愿券"
                        Accessible.name: game.modelData.title + " 允许奖励心愿券"
                        checked: game.modelData.enabled
                        onToggled: root.editor.setGamePrize(game.modelData.key, checked,
                                                            game.modelData.medium, game.modelData.high)
                    }
                    ParentStepper {
                        visible: game.modelData.enabled
                        Layout.fillWidth: true
                        name: game.modelData.title + " 中难度"
                        label: game.modelData.mediumText
                        value: game.modelData.medium
                        onStepped: next => root.editor.setGamePrize(game.modelData.key, true, next,
                                                                    game.modelData.high)
                    }
                    ParentStepper {
                        visible: game.modelData.enabled
                        Layout.fillWidth: true
                        name: game.modelData.title + " 高难度"
                        label: game.modelData.highText
                        value: game.modelData.high
                        onStepped: next => root.editor.setGamePrize(game.modelData.key, true,
                                                                    game.modelData.medium, next)
                    }
                }
            }
        }
    }
}
