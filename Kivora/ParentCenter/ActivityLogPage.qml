import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Kivora.DesignSystem
import Kivora.ParentCenter

// The "操作日志" section: this computer's journal newest first, a page at a time, narrowed
// by kind, child and day, with the log service's problem lines above the list.
Item {
    id: root

    readonly property var kivoraPalette: EnvironmentValues.kivoraPalette
    readonly property MacActivityHistory history: historyModel

    MacActivityHistory {
        id: historyModel
    }

    Component.onCompleted: historyModel.reload()
    Component.onDestruction: historyModel.cancel()

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: 8
        spacing: 8

        ActivityFilterPickersRow {
            pickers: historyModel.filterPickers
        }

        RowLayout {
            spacing: 10

            StorybookText {
                text: "孩子"
                color: root.kivoraPalette.inkPrimary
            }
            MenuPicker {
                objectName: "subjectPicker"
                Accessible.name: "孩子"
                Layout.maximumWidth: 260
                Layout.preferredWidth: 220
                model: historyModel.subjectLabels
                currentIndex: historyModel.subjectIndex
                onActivated: index => historyModel.subjectIndex = index
            }
            StorybookSwitch {
                objectName: "allDatesSwitch"
                text: "所有日期"
                checked: historyModel.allDates
                onToggled: historyModel.allDates = checked
            }
            DayPicker {
                objectName: "dayPicker"
                visible: !historyModel.allDates
                label: "日期"
                date: historyModel.date
                onPicked: day => historyModel.date = day
            }
        }

        StorybookText {
            objectName: "syncProblem"
            Layout.fillWidth: true
            visible: text !== ""
            text: historyModel.syncProblem
            color: root.kivoraPalette.inkSecondary
            wrapMode: Text.Wrap
        }
        StorybookText {
            objectName: "writeProblem"
            Layout.fillWidth: true
            visible: text !== ""
            text: historyModel.problem
            color: "red"
            wrapMode: Text.Wrap
        }
        StorybookText {
            objectName: "loadError"
            Layout.fillWidth: true
            visible: text !== ""
            text: historyModel.error
            color: "red"
            wrapMode: Text.Wrap
        }

        ListView {
            id: list
            objectName: "activityList"
            Layout.fillWidth: true
            Layout.fillHeight: true
            clip: true
            spacing: 0
            model: historyModel
            ScrollBar.vertical: ScrollBar {}

            delegate: ColumnLayout {
                required property string title
                required property string time
                required property string kindLine
                required property string actorLine

                width: ListView.view.width
                spacing: 4

                Item { Layout.preferredHeight: 3 }
                RowLayout {
                    Layout.fillWidth: true
                    StorybookText {
                        objectName: "rowTitle"
                        Layout.fillWidth: true
                        text: title
                        font.bold: true
                        color: root.kivoraPalette.inkPrimary
                        elide: Text.ElideRight
                    }
                    StorybookText {
                        text: time
                        font.pixelSize: 12
                        color: root.kivoraPalette.inkSecondary
                    }
                }
                StorybookText {
                    Layout.fillWidth: true
                    text: kindLine
                    font.pixelSize: 12
                    color: root.kivoraPalette.inkSecondary
                }
                StorybookText {
                    objectName: "rowActorLine"
                    Layout.fillWidth: true
                    text: actorLine
                    color: root.kivoraPalette.inkPrimary
                    wrapMode: Text.Wrap
                }
                Item { Layout.preferredHeight: 3 }
            }

            footer: StorybookSecondaryButton {
                objectName: "olderButton"
                visible: historyModel.more
                height: visible ? implicitHeight : 0
                text: "查看更早记录"
                enabled: !historyModel.loading
                onClicked: historyModel.loadMore()
            }

            BusyIndicator {
                objectName: "progress"
                anchors.centerIn: parent
                running: historyModel.count === 0 && historyModel.loading
                visible: running
            }
            StorybookText {
                objectName: "emptyNote"
                anchors.centerIn: parent
                visible: historyModel.count === 0 && !historyModel.loading && historyModel.error === ""
                text: "当前筛选下没有记录"
                color: root.kivoraPalette.inkSecondary
            }
        }

        StorybookSecondaryButton {
            objectName: "refreshButton"
            text: "刷新日志"
            onClicked: historyModel.reload()
        }
    }
}
