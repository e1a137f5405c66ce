import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Kivora.DesignSystem
import Kivora.Migration

// The head of the migration window on both computers: the diagram, the status line, the
// bytes received of the total, the percentage, the live rate with the time still needed,
// the file being received and the file counts.
Item {
    id: root

    // Bytes received; negative: none to show.
    property real received: -1
    property real total: 0
    property bool finished: false
    property string status: ""
    // Whether a transfer is measured: the rate lines show (the controller refreshes them).
    property bool measuring: false
    // The file being received; empty path: none. Offset negative: unknown.
    property string filePath: ""
    property real fileOffset: -1
    property real fileSize: 0
    // Negative: absent.
    property int completedFiles: -1
    property int totalFiles: -1

    readonly property var fraction: finished ? 1
        : (received < 0 || total < 1) ? undefined
        : Math.min(1, Math.max(0, received / total))

    objectName: "migrationProgressBanner"
    implicitHeight: content.implicitHeight + 40
    Layout.fillWidth: true

    MigrationBackdrop {
        anchors.fill: parent
    }

    ColumnLayout {
        id: content
        x: 20
        y: 20
        width: root.width - 40
        spacing: 18

        MigrationDiagram {
            Layout.alignment: Qt.AlignHCenter
            fraction: root.fraction
            finished: root.finished
        }

        Rectangle {
            Layout.fillWidth: true
            height: 1
            color: Qt.rgba(1, 1, 1, 0.18)
        }

        RowLayout {
            Layout.fillWidth: true
            spacing: 14

            ColumnLayout {
                spacing: 4
                Layout.fillWidth: true
                StorybookText {
                    objectName: "migrationStatus"
                    Layout.fillWidth: true
                    text: root.status
                    color: "white"
                    font.pixelSize: StorybookStyle.headlineSize
                    font.bold: true
                    maximumLineCount: 2
                    wrapMode: Text.Wrap
                    elide: Text.ElideMiddle
                    StorybookToolTip {
                        visible: statusHover.hovered
                        text: root.status
                    }
                    HoverHandler { id: statusHover }
                }
                StorybookText {
                    visible: root.received >= 0
                    text: MacMigration.byteCountText(root.received) + " / " + MacMigration.byteCountText(root.total)
                    color: Qt.rgba(1, 1, 1, 0.78)
                    font.pixelSize: StorybookStyle.calloutSize
                }
            }

            ColumnLayout {
                id: rates
                objectName: "migrationRates"
                visible: root.measuring
                spacing: 4
                StorybookText {
                    Layout.alignment: Qt.AlignRight
                    text: "实时速度  " + MacMigration.estimateRate
                    color: Qt.rgba(1, 1, 1, 0.9)
                    font.pixelSize: StorybookStyle.calloutSize
                }
                StorybookText {
                    Layout.alignment: Qt.AlignRight
                    text: "预计剩余  " + MacMigration.estimateRemaining
                    color: Qt.rgba(1, 1, 1, 0.9)
                    font.pixelSize: StorybookStyle.calloutSize
                }
            }

            StorybookText {
                objectName: "migrationPercent"
                visible: root.fraction !== undefined
                text: Math.floor(100 * (root.fraction === undefined ? 0 : root.fraction)) + "%"
                color: "white"
                font.pixelSize: 28
                font.bold: true
                Accessible.name: "数据传输进度"
                Accessible.description: Math.round(100 * (root.fraction === undefined ? 0 : root.fraction)) + "%"
            }
        }

        GridLayout {
            visible: root.totalFiles >= 0
            Layout.fillWidth: true
            columns: root.filePath !== "" && root.width >= 640 ? 2 : 1
            columnSpacing: 12
            rowSpacing: 8

            ColumnLayout {
                visible: root.filePath !== ""
                spacing: 4
                StorybookText {
                    readonly property string name: root.filePath.split("/").pop()
                    text: name
                    textFormat: Text.PlainText
                    color: Qt.rgba(1, 1, 1, 0.9)
                    font.pixelSize: StorybookStyle.calloutSize
                    Accessible.name: "当前文件，" + name
                }
                StorybookText {
                    text: root.filePath
                    textFormat: Text.PlainText
                    color: Qt.rgba(1, 1, 1, 0.78)
                    font.pixelSize: StorybookStyle.subheadlineSize
                    Accessible.name: "相对路径，" + root.filePath
                }
            }

            RowLayout {
                Layout.fillWidth: true
                spacing: 12

                RowLayout {
                    readonly property bool shown: root.filePath !== "" && root.fileOffset >= 0 && root.fileSize > 0
                    readonly property string percentText: Math.floor(root.fileOffset / root.fileSize * 100) + "%"
                    readonly property string bytesText: MacMigration.byteCountText(root.fileOffset) + " / "
                        + MacMigration.byteCountText(root.fileSize)
                    visible: shown
                    spacing: 5
                    Accessible.role: Accessible.ProgressBar
                    Accessible.name: "当前文件进度"
                    Accessible.description: percentText + "，" + bytesText
                    StorybookProgressBar {
                        Layout.preferredWidth: 54
                        value: root.fileSize > 0 ? Math.max(0, root.fileOffset) : 0
                        total: Math.max(1, root.fileSize)
                        tint: Qt.rgba(0.57, 0.9, 0.81, 1)
                        Accessible.ignored: true
                    }
                    StorybookText {
                        text: parent.percentText
                        color: Qt.rgba(1, 1, 1, 0.9)
                        font.pixelSize: StorybookStyle.subheadlineSize
                        Accessible.ignored: true
                    }
                    StorybookText {
                        text: parent.bytesText
                        color: Qt.rgba(1, 1, 1, 0.9)
                        font.pixelSize: StorybookStyle.subheadlineSize
                        Accessible.ignored: true
                    }
                }
                Item { Layout.fillWidth: true }
                StorybookText {
                    objectName: "migrationFileCount"
                    text: root.completedFiles >= 0
                        ? "已完成 " + root.completedFiles + " / " + root.totalFiles + " 个文件"
                        : "共 " + root.totalFiles + " 个文件"
                    color: Qt.rgba(1, 1, 1, 0.9)
                    font.pixelSize: StorybookStyle.calloutSize
                }
            }
        }
    }
}
