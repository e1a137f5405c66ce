import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Kivora.DesignSystem
import Kivora.ParentCenter

// The "心愿券流水" page of the chosen child: the signed ledger of one booking day or of all
// days, newest first, and the restore of a local ledger that failed its check. The day
// and the all-days switch live in the centre.
Item {
    id: root

    required property ParentManagementCenter centre
    readonly property var kivoraPalette: EnvironmentValues.kivoraPalette
    readonly property ParentWalletHistory history: historyModel

    ParentWalletHistory {
        id: historyModel
        allDates: root.centre.allLedgerDates
        date: root.centre.ledgerDate
        profileID: root.centre.selectedChild
        // A restore turns all days on; the centre keeps the switch.
        onAllDatesChanged: root.centre.allLedgerDates = allDates
    }

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: 18
        spacing: 12

        StorybookText {
            objectName: "ledgerTitle"
            text: historyModel.title
            font.pixelSize: 22
            font.bold: true
            color: root.kivoraPalette.inkPrimary
        }

        RowLayout {
            Layout.fillWidth: true
            StorybookSwitch {
                objectName: "allLedgerDatesSwitch"
                text: "所有日期"
                checked: root.centre.allLedgerDates
                onToggled: root.centre.allLedgerDates = checked
            }
            DayPicker {
                objectName: "ledgerDayPicker"
                visible: !root.centre.allLedgerDates
                label: "记账日期"
                date: root.centre.ledgerDate
                zoneOffset: historyModel.zoneOffset
                onPicked: day => root.centre.ledgerDate = day
            }
            Item { Layout.fillWidth: true }
            StorybookSecondaryButton {
                objectName: "ledgerRefresh"
                text: "刷新"
                onClicked: historyModel.refresh()
            }
        }

        StorybookText {
            objectName: "restoreNote"
            visible: historyModel.offersRestore
            text: "这份本机账本未通过校验，需要家长恢复。"
            color: root.kivoraPalette.inkPrimary
        }
        StorybookSecondaryButton {
            objectName: "restoreButton"
            visible: historyModel.offersRestore
            text: "恢复本机账本…"
            onClicked: confirmation.open()
        }

        StorybookText {
            objectName: "ledgerProblem"
            Layout.fillWidth: true
            visible: text !== ""
            text: historyModel.problem
            color: "red"
            wrapMode: Text.Wrap
        }

        // All days come a page at a time: the view asks the model for older rows (fetchMore)
        // as it is scrolled, or walked by the keyboard, to its end.
        ListView {
            id: list
            objectName: "ledgerList"
            Layout.fillWidth: true
            Layout.fillHeight: true
            visible: historyModel.count > 0
            clip: true
            model: historyModel
            ScrollBar.vertical: ScrollBar {}
            // One stop of the Tab order: the arrows, Page Up/Down, Home and End move among the
            // rows, and the view scrolls to the row.
            activeFocusOnTab: count > 0
            keyNavigationEnabled: false
            highlightMoveDuration: 0
            onCurrentIndexChanged: positionViewAtIndex(currentIndex, ListView.Contain)
            // After a reload the list has no current row: the keyboard starts at the newest.
            onActiveFocusChanged: if (activeFocus && currentIndex < 0 && count > 0) currentIndex = 0
            highlight: Rectangle {
                visible: list.activeFocus
                color: "transparent"
                radius: 6
                border.width: 2
                border.color: root.kivoraPalette.brandPrimary
            }

            function rowMove(key) {
                const page = Math.max(1, Math.floor(height / (currentItem ? currentItem.height : 50)))
                switch (key) {
                case Qt.Key_Up: return currentIndex - 1
                case Qt.Key_Down: return currentIndex + 1
                case Qt.Key_PageUp: return currentIndex - page
                case Qt.Key_PageDown: return currentIndex + page
                case Qt.Key_Home: return 0
                case Qt.Key_End: return count - 1
                }
                return -1
            }
            Keys.onPressed: event => {
                const target = list.rowMove(event.key)
                if (target < 0 || event.modifiers & (Qt.ControlModifier | Qt.AltModifier))
                    return
                list.currentIndex = Math.max(0, Math.min(count - 1, target))
                event.accepted = true
            }

            delegate: RowLayout {
                required property string note
                required property string time
                required property string stars
                required property string seconds

                width: ListView.view.width
                height: implicitHeight + 6
                // The list gives the keyboard to its current row: a reader hears the entry.
                Accessible.role: Accessible.ListItem
                Accessible.name: note + "，" + stars + (seconds !== "" ? "，" + seconds : "") + "，" + time

                ColumnLayout {
                    Layout.fillWidth: true
                    spacing: 4
                    StorybookText {
                        objectName: "entryNote"
                        Layout.fillWidth: true
                        text: note
                        color: root.kivoraPalette.inkPrimary
                        wrapMode: Text.Wrap
                    }
                    StorybookText {
                        text: time
                        font.pixelSize: 12
                        color: root.kivoraPalette.inkSecondary
                    }
                }
                ColumnLayout {
                    spacing: 2
                    StorybookText {
                        objectName: "entryStars"
                        Layout.alignment: Qt.AlignRight
                        text: stars
                        color: root.kivoraPalette.inkPrimary
                    }
                    StorybookText {
                        Layout.alignment: Qt.AlignRight
                        visible: seconds !== ""
                        text: seconds
                        font.pixelSize: 12
                        color: root.kivoraPalette.inkSecondary
                    }
                }
            }
        }

        ColumnLayout {
            objectName: "emptyLedger"
            Layout.alignment: Qt.AlignHCenter
            visible: historyModel.loaded && historyModel.count === 0
            SymbolIcon {
                Layout.alignment: Qt.AlignHCenter
                name: "ticket"
                size: 36
                color: root.kivoraPalette.inkSecondary
            }
            StorybookText {
                text: "当前日期没有心愿券流水"
                color: root.kivoraPalette.inkSecondary
            }
        }

        BusyIndicator {
            Layout.alignment: Qt.AlignHCenter
            visible: !historyModel.loaded && historyModel.problem === "" && !historyModel.offersRestore
            running: visible
            Accessible.name: "正在读取账本…"
        }

        Item {
            Layout.fillHeight: true
            visible: historyModel.count === 0
        }
    }

    StorybookDialog {
        id: confirmation
        objectName: "restoreConfirmation"
        // The dialog's own width follows the window: the page, laid out after it, has none
        // at first, and a dialog of no width loops over its height.
        anchors.centerIn: parent
        modal: true
        title: historyModel.confirmationTitle
        message: "从通过签名校验的本机记录恢复。无法核实的流水会保留原件并按零计入，余额和观看时长可能变化。"

        buttons: [
            StorybookSecondaryButton {
                text: "取消"
                onClicked: confirmation.reject()
            },
            StorybookPrimaryButton {
                objectName: "confirmRestore"
                text: "恢复账本"
                onClicked: confirmation.accept()
            }
        ]
        onAccepted: historyModel.restoreLedger()
    }
}
