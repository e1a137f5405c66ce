import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Kivora.DesignSystem
import Kivora.ParentCenter

// The "学习简报" page of the chosen child: the week's learning figures, the works read to
// the end, and the typing trend of the week or of the last 30 practice days.
ScrollView {
    id: root
    // A focus scope, which would report the keyboard's focus as an unnamed panel beside
    // the control that has it.
    Accessible.ignored: true

    required property ParentManagementCenter centre
    readonly property var kivoraPalette: EnvironmentValues.kivoraPalette
    readonly property ParentStudyBrief brief: briefModel

    contentWidth: availableWidth
    ScrollBar.vertical.policy: ScrollBar.AlwaysOn

    ParentStudyBrief {
        id: briefModel
        profileID: root.centre.selectedChild
    }

    ColumnLayout {
        width: root.availableWidth
        spacing: 16

        Item { Layout.preferredHeight: 8 }

        RowLayout {
            Layout.fillWidth: true
            Layout.leftMargin: 24
            Layout.rightMargin: 24
            ColumnLayout {
                spacing: 4
                StorybookText {
                    objectName: "briefTitle"
                    text: briefModel.title
                    font.pixelSize: 22
                    font.bold: true
                    color: root.kivoraPalette.inkPrimary
                }
                StorybookText {
                    objectName: "briefPeriod"
                    visible: briefModel.period !== ""
                    text: briefModel.period
                    font.pixelSize: 15
                    color: root.kivoraPalette.inkSecondary
                }
            }
            Item { Layout.fillWidth: true }
            StorybookSecondaryButton {
                objectName: "briefRefresh"
                text: "刷新"
                onClicked: briefModel.refresh()
            }
        }

        StorybookText {
            objectName: "briefError"
            visible: briefModel.error !== ""
            Layout.leftMargin: 24
            text: briefModel.error
            color: "red"
        }

        RowLayout {
            visible: briefModel.error === "" && !briefModel.loaded
            Layout.leftMargin: 24
            BusyIndicator { running: parent.visible }
            StorybookText {
                text: "正在读取学习记录…"
                color: root.kivoraPalette.inkSecondary
            }
        }

        StorybookCard {
            objectName: "briefSummary"
            visible: briefModel.error === "" && briefModel.loaded
            Layout.leftMargin: 24
            Layout.rightMargin: 24
            accent: root.kivoraPalette.brandGold

            ColumnLayout {
                width: parent.width
                spacing: 12

                GridLayout {
                    Layout.fillWidth: true
                    columns: Math.max(1, Math.floor(width / 145))
                    rowSpacing: 10
                    Repeater {
                        model: briefModel.tiles
                        ColumnLayout {
                            required property var modelData
                            spacing: 4
                            Layout.fillWidth: true
                            Accessible.role: Accessible.StaticText
                            Accessible.name: modelData.title + " " + modelData.value
                            StorybookText {
                                text: modelData.title
                                font.pixelSize: 12
                                color: root.kivoraPalette.inkSecondary
                            }
                            StorybookText {
                                text: modelData.value
                                font.pixelSize: 20
                                font.weight: Font.DemiBold
                                color: root.kivoraPalette.inkPrimary
                            }
                        }
                    }
                }

                Rectangle { Layout.fillWidth: true; height: 1; color: root.kivoraPalette.cardBorder }

                RowLayout {
                    Layout.fillWidth: true
                    StorybookText { text: "背单词"; color: root.kivoraPalette.inkPrimary }
                    Item { Layout.fillWidth: true }
                    StorybookText {
                        objectName: "briefVocabulary"
                        text: briefModel.vocabularyLine
                        color: root.kivoraPalette.inkSecondary
                    }
                }

                StorybookText {
                    text: "本周读完的作品"
                    font.pixelSize: 17
                    font.bold: true
                    color: root.kivoraPalette.inkPrimary
                }
                Repeater {
                    model: briefModel.works
                    RowLayout {
                        required property string modelData
                        SymbolIcon { name: "book"; color: root.kivoraPalette.inkSecondary }
                        StorybookText { objectName: "briefWork"; text: modelData; color: root.kivoraPalette.inkPrimary }
                    }
                }
                StorybookText {
                    visible: briefModel.works.length === 0
                    text: "这七天还没有读完的作品。"
                    color: root.kivoraPalette.inkSecondary
                }
            }
        }

        StorybookCard {
            objectName: "briefTrend"
            visible: briefModel.error === "" && briefModel.loaded
            Layout.leftMargin: 24
            Layout.rightMargin: 24
            accent: root.kivoraPalette.brandMint

            ColumnLayout {
                width: parent.width
                spacing: 12

                RowLayout {
                    Layout.fillWidth: true
                    StorybookText {
                        text: "打字趋势"
                        font.pixelSize: 17
                        font.bold: true
                        color: root.kivoraPalette.inkPrimary
                    }
                    Item { Layout.fillWidth: true }
                    StorybookSegmentedPicker {
                        objectName: "trendRange"
                        Accessible.name: "趋势范围"
                        options: [false, true]
                        title: option => option ? "最近 30 个练习日" : "近七天"
                        selection: briefModel.extendedTrend
                        onActivated: option => briefModel.extendedTrend = option
                    }
                }

                RowLayout {
                    visible: briefModel.trendDays.length > 0
                    Layout.fillWidth: true
                    spacing: 20
                    StudyTrendChart {
                        title: "速度（字符/分钟）"
                        metric: "speed"
                        days: briefModel.trendDays
                        scaleMax: briefModel.speedScaleMax
                        axisIndexes: briefModel.axisIndexes
                        lineColor: root.kivoraPalette.brandPrimary
                    }
                    StudyTrendChart {
                        title: "准确率（%）"
                        metric: "accuracy"
                        days: briefModel.trendDays
                        scaleMax: 100
                        axisIndexes: briefModel.axisIndexes
                        lineColor: root.kivoraPalette.brandMint
                    }
                }

                ColumnLayout {
                    id: dayList
                    visible: briefModel.trendDays.length > 0
                    Layout.fillWidth: true
                    property bool open: false
                    RowLayout {
                        SymbolIcon {
                            name: dayList.open ? "chevron.down" : "chevron.right"
                            color: root.kivoraPalette.inkSecondary
                        }
                        StorybookCompactButton {
                            objectName: "dayByDay"
                            text: "按日明细"
                            onClicked: dayList.open = !dayList.open
                        }
                    }
                    Repeater {
                        model: dayList.open ? briefModel.dayRows : []
                        RowLayout {
                            required property var modelData
                            Layout.fillWidth: true
                            StorybookText { text: modelData.label; color: root.kivoraPalette.inkPrimary }
                            Item { Layout.fillWidth: true }
                            StorybookText {
                                objectName: "dayRowValue"
                                text: modelData.value
                                color: root.kivoraPalette.inkSecondary
                            }
                        }
                    }
                }

                StorybookText {
                    visible: briefModel.trendDays.length === 0
                    text: "这段时间还没有指法或阅读打字记录。"
                    color: root.kivoraPalette.inkSecondary
                }
            }
        }

        Item { Layout.preferredHeight: 8 }
    }
}
