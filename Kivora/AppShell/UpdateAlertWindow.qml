import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import QtQuick.Window
import Kivora.DesignSystem

// The updater's own window: what an update check found. A newer release offers its page
// in the web browser; nothing is downloaded by the program itself. The version and the
// release notes come from the feed and are shown as plain text, so markup in them stays
// literal and loads nothing.
Window {
    id: root

    // "updateAvailable", "upToDate" or "failed".
    property string outcome: "upToDate"
    property string currentVersion
    property string newVersion
    property string releaseNotes
    property url releasePage
    property string failure

    readonly property string heading: outcome === "updateAvailable" ? "有新版本可用"
                                    : outcome === "upToDate" ? "已是最新版本" : "无法检查更新"
    readonly property string message: outcome === "updateAvailable"
                                      ? "Kivora " + newVersion + " 已经发布，你正在使用 " + currentVersion + "。"
                                      : outcome === "upToDate" ? "Kivora " + currentVersion + " 是目前的最新版本。"
                                                               : failure

    title: "软件更新"
    flags: Qt.Dialog
    width: 440
    height: Math.max(180, content.implicitHeight + 48)
    minimumWidth: 360
    color: EnvironmentValues.kivoraPalette.canvas

    ColumnLayout {
        id: content
        anchors.fill: parent
        anchors.margins: 24
        spacing: 14

        StorybookSectionHeader {
            Layout.fillWidth: true
            title: root.heading
            subtitle: root.message
            icon: root.outcome === "updateAvailable" ? "arrow.down.circle.fill"
                 : root.outcome === "upToDate" ? "checkmark.circle.fill" : "exclamationmark.triangle.fill"
            color: root.outcome === "failed" ? EnvironmentValues.kivoraPalette.brandCoral
                 : root.outcome === "upToDate" ? EnvironmentValues.kivoraPalette.brandMint : EnvironmentValues.kivoraPalette.brandPrimary
        }

        ScrollView {
            Layout.fillWidth: true
            Layout.fillHeight: true
            Layout.preferredHeight: Math.min(notes.implicitHeight, 220)
            visible: root.outcome === "updateAvailable" && root.releaseNotes !== ""

            StorybookText {
                id: notes
                objectName: "releaseNotes"
                width: root.width - 48
                text: root.releaseNotes
                wrapMode: Text.Wrap
                color: EnvironmentValues.kivoraPalette.inkSecondary
                font.pixelSize: StorybookStyle.bodySize
            }
        }

        RowLayout {
            Layout.alignment: Qt.AlignRight
            spacing: 10

            StorybookSecondaryButton {
                text: root.outcome === "updateAvailable" ? "稍后" : "好"
                onClicked: root.close()
            }
            StorybookPrimaryButton {
                visible: root.outcome === "updateAvailable"
                text: "前往下载"
                onClicked: {
                    Qt.openUrlExternally(root.releasePage)
                    root.close()
                }
            }
        }
    }
}
