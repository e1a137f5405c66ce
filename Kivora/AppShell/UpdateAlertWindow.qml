import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import QtQuick.Window
import Kivora.DesignSystem
import Kivora.AppShell

// The updater's own window: what an update check found. A newer release offers its page
// in the web browser; nothing is downloaded by the program itself. The version and the
// release notes come from the feed and are shown as plain text, so markup in them stays
// literal and loads nothing.
Window {
    id: root

    // The check's outcome by its name, "updateAvailable", "upToDate" or "failed"; the window
    // compares `shownOutcome`, what the name names (`UpdateOutcome.Failed` for a name of none).
    property string outcome: "upToDate"
    readonly property int shownOutcome: UpdateOutcome.of(outcome)
    property string currentVersion
    property string newVersion
    property string releaseNotes
    property url releasePage
    property string failure

    readonly property string heading: shownOutcome === UpdateOutcome.UpdateAvailable ? "有新版本可用"
                                    : shownOutcome === UpdateOutcome.UpToDate ? "已是最新版本" : "无法检查更新"
    readonly property string message: shownOutcome === UpdateOutcome.UpdateAvailable
                                      ? "Kivora " + newVersion + " 已经发布，你正在使用 " + currentVersion + "。"
                                      : shownOutcome === UpdateOutcome.UpToDate
                                      ? "Kivora " + currentVersion + " 是目前的最新版本。"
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
            objectName: "outcomeHeader"
            Layout.fillWidth: true
            title: root.heading
            subtitle: root.message
            icon: root.shownOutcome === UpdateOutcome.UpdateAvailable ? "arrow.down.circle.fill"
                 : root.shownOutcome === UpdateOutcome.UpToDate ? "checkmark.circle.fill" : "exclamationmark.triangle.fill"
            color: root.shownOutcome === UpdateOutcome.Failed ? EnvironmentValues.kivoraPalette.brandCoral
                 : root.shownOutcome === UpdateOutcome.UpToDate ? EnvironmentValues.kivoraPalette.brandMint : EnvironmentValues.kivoraPalette.brandPrimary
        }

        ScrollView {
            // A focus scope, which would report the keyboard's focus as an unnamed panel beside
            // the control that has it.
            Accessible.ignored: true
            Layout.fillWidth: true
            Layout.fillHeight: true
            Layout.preferredHeight: Math.min(notes.implicitHeight, 220)
            visible: root.shownOutcome === UpdateOutcome.UpdateAvailable && root.releaseNotes !== ""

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
                objectName: "closeButton"
                text: root.shownOutcome === UpdateOutcome.UpdateAvailable ? "稍后" : "好"
                onClicked: root.close()
            }
            StorybookPrimaryButton {
                objectName: "downloadButton"
                visible: root.shownOutcome === UpdateOutcome.UpdateAvailable
                text: "前往下载"
                onClicked: {
                    Qt.openUrlExternally(root.releasePage)
                    root.close()
                }
            }
        }
    }

    // The focus frame of the window's buttons, as in the program's other windows.
    KeyboardFocusFrame {}
}
