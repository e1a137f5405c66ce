import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Kivora.DesignSystem
import Kivora.ParentVideoLibrary

// The sheet "视频缓存": the storage card, the cache's transfers with their actions and the
// stored copies with their selection and deletion, and the last failed action in red.
StorybookSheet {
    id: root
    objectName: "videoCacheSheet"

    readonly property var kivoraPalette: EnvironmentValues.kivoraPalette
    property VideoCacheManagement management: null

    function openFor(model) {
        management = model
        open()
    }

    width: 620
    height: Math.max(410, implicitHeight)
    padding: 20
    anchors.centerIn: parent
    onClosed: {
        if (management)
            management.destroy()
        management = null
    }

    background: Rectangle {
        radius: 18
        color: root.kivoraPalette.card
        border.color: root.kivoraPalette.cardBorder
    }

    contentItem: ColumnLayout {
        spacing: 14

        RowLayout {
            Layout.fillWidth: true
            StorybookText {
                text: "视频缓存"
                font.pixelSize: StorybookStyle.titleSize
                font.bold: true
                color: root.kivoraPalette.inkPrimary
                Accessible.role: Accessible.Heading
                Accessible.name: text
            }
            Item { Layout.fillWidth: true }
            StorybookSecondaryButton {
                text: "完成"
                onClicked: root.close()
            }
        }

        CacheSpaceCard {
            Layout.fillWidth: true
            summary: root.management ? root.management.summary : null
        }

        // The largest video file a download may take; a larger one is not cached.
        RowLayout {
            objectName: "sizeLimitRow"
            Layout.fillWidth: true
            spacing: 8

            StorybookText {
                text: "缓存大小上限"
                color: root.kivoraPalette.inkPrimary
            }
            StorybookTextField {
                id: limitField
                objectName: "sizeLimitField"
                Layout.preferredWidth: 130
                Accessible.name: "缓存大小上限（GB）"
                inputMethodHints: Qt.ImhFormattedNumbersOnly | Qt.ImhLatinOnly
                text: root.management ? root.management.sizeLimitGigabytes : ""
                onAccepted: root.management.applySizeLimit(text)
            }
            StorybookText {
                text: "GB"
                color: root.kivoraPalette.inkSecondary
            }
            StorybookSecondaryButton {
                text: "保存上限"
                enabled: limitField.text.trim() !== ""
                onClicked: root.management.applySizeLimit(limitField.text)
            }
            StorybookText {
                objectName: "sizeLimitNote"
                Layout.fillWidth: true
                wrapMode: Text.Wrap
                text: root.management ? "当前 " + root.management.sizeLimit + "，更大的视频文件不会缓存。" : ""
                font.pixelSize: StorybookStyle.subheadlineSize
                color: root.kivoraPalette.inkSecondary
                Accessible.name: text
            }
        }

        Rectangle {
            Layout.fillWidth: true
            Layout.preferredHeight: 1
            color: root.kivoraPalette.cardBorder
        }

        ColumnLayout {
            objectName: "noCache"
            visible: root.management !== null && root.management.transfers.length === 0
                     && root.management.entries.length === 0
            Layout.fillWidth: true
            Layout.fillHeight: true
            spacing: 8
            Item { Layout.fillHeight: true }
            SymbolIcon {
                Layout.alignment: Qt.AlignHCenter
                name: "internaldrive"
                size: 32
                color: root.kivoraPalette.inkSecondary
            }
            StorybookText {
                Layout.alignment: Qt.AlignHCenter
                text: "还没有视频缓存"
                font.pixelSize: StorybookStyle.title3Size
                font.bold: true
                color: root.kivoraPalette.inkPrimary
                Accessible.name: text
            }
            StorybookText {
                Layout.alignment: Qt.AlignHCenter
                Layout.maximumWidth: 420
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.Wrap
                text: "收到家庭分享的视频后，会在这里显示缓存进度和本地副本。"
                color: root.kivoraPalette.inkSecondary
            }
            Item { Layout.fillHeight: true }
        }

        ScrollView {
            // A focus scope, which would report the keyboard's focus as an unnamed panel beside
            // the control that has it.
            Accessible.ignored: true
            visible: !noCacheVisible()
            function noCacheVisible() {
                return root.management === null
                       || (root.management.transfers.length === 0 && root.management.entries.length === 0)
            }
            Layout.fillWidth: true
            Layout.fillHeight: true
            Layout.minimumHeight: 160
            contentWidth: availableWidth

            ColumnLayout {
                width: parent.width
                spacing: 8

                StorybookText {
                    visible: root.management !== null && root.management.transfers.length > 0
                    text: "缓存任务"
                    font.pixelSize: StorybookStyle.headlineSize
                    font.bold: true
                    color: root.kivoraPalette.inkSecondary
                }
                Repeater {
                    model: root.management ? root.management.transfers : []
                    delegate: RowLayout {
                        id: transferRow
                        required property var modelData
                        Layout.fillWidth: true
                        spacing: 8

                        ColumnLayout {
                            spacing: 4
                            Layout.fillWidth: true
                            StorybookText {
                                text: modelData.name
                                elide: Text.ElideRight
                                Layout.fillWidth: true
                                color: root.kivoraPalette.inkPrimary
                            }
                            RowLayout {
                                spacing: 4
                                Accessible.role: Accessible.StaticText
                                Accessible.name: modelData.status
                                SymbolIcon {
                                    name: modelData.symbol
                                    size: 12
                                    color: modelData.failed ? "orange" : root.kivoraPalette.inkSecondary
                                }
                                StorybookText {
                                    text: modelData.status
                                    font.pixelSize: StorybookStyle.subheadlineSize
                                    color: modelData.failed ? "orange" : root.kivoraPalette.inkSecondary
                                }
                            }
                            StorybookText {
                                visible: modelData.failed && modelData.message !== ""
                                text: modelData.message
                                maximumLineCount: 2
                                wrapMode: Text.Wrap
                                Layout.fillWidth: true
                                font.pixelSize: StorybookStyle.subheadlineSize
                                color: root.kivoraPalette.inkSecondary
                            }
                        }
                        Repeater {
                            model: modelData.actions
                            delegate: ToolButton {
                                required property var modelData
                                text: modelData.title
                                Accessible.name: text
                                onClicked: root.management.transferAction(transferRow.modelData.id, modelData.resume)
                            }
                        }
                    }
                }

                StorybookText {
                    visible: root.management !== null && root.management.entries.length > 0
                    text: root.management ? "本地副本 · " + root.management.entries.length + " 部" : ""
                    font.pixelSize: StorybookStyle.headlineSize
                    font.bold: true
                    color: root.kivoraPalette.inkSecondary
                }
                Repeater {
                    model: root.management ? root.management.entries : []
                    delegate: RowLayout {
                        required property var modelData
                        Layout.fillWidth: true
                        spacing: 10

                        CheckBox {
                            text: modelData.name
                            checked: modelData.selected
                            Accessible.name: modelData.name
                            onToggled: root.management.setSelected(modelData.id, checked)
                        }
                        Item { Layout.fillWidth: true }
                        StorybookText {
                            visible: modelData.damaged
                            text: "无法播放"
                            color: "orange"
                        }
                        StorybookText {
                            text: modelData.size
                            color: root.kivoraPalette.inkSecondary
                        }
                        ToolButton {
                            Accessible.name: "删除《" + modelData.name + "》的缓存"
                            contentItem: SymbolIcon { name: "trash"; size: 16; color: root.kivoraPalette.brandCoral }
                            onClicked: root.management.confirmOne(modelData.id)
                        }
                    }
                }
            }
        }

        RowLayout {
            visible: root.management !== null && root.management.entries.length > 0
            Layout.fillWidth: true
            StorybookSecondaryButton {
                text: root.management && root.management.allSelected ? "取消全选" : "全选"
                onClicked: root.management.toggleAll()
            }
            Item { Layout.fillWidth: true }
            StorybookPrimaryButton {
                text: "删除所选缓存（" + (root.management ? root.management.selectedCount : 0) + "）"
                color: root.kivoraPalette.brandCoral
                enabled: root.management !== null && root.management.selectedCount > 0
                onClicked: root.management.confirmSelected()
            }
        }

        StorybookText {
            objectName: "cacheProblem"
            visible: text !== ""
            Layout.fillWidth: true
            wrapMode: Text.Wrap
            text: root.management ? root.management.problem : ""
            color: "red"
            Accessible.name: text
        }
    }

    StorybookDialog {
        id: confirmation
        objectName: "cacheDeletionConfirmation"
        parent: Overlay.overlay
        anchors.centerIn: parent
        width: 440
        modal: true
        visible: root.management !== null && root.management.confirmingCount > 0
        title: "删除 " + (root.management ? root.management.confirmingCount : 0) + " 部视频的缓存？"
        message: "将释放本机空间。如果正在播放这个副本，会先保存进度。下次打开视频时会重新加载网页。"
        closePolicy: Popup.CloseOnEscape

        buttons: [
            StorybookSecondaryButton {
                text: "取消"
                onClicked: confirmation.reject()
            },
            StorybookPrimaryButton {
                text: "删除缓存"
                color: root.kivoraPalette.brandCoral
                onClicked: confirmation.accept()
            }
        ]
        onAccepted: root.management.closeConfirmation(true)
        onRejected: root.management.closeConfirmation(false)
    }
}
