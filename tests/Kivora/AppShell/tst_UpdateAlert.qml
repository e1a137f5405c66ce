import QtQuick
import QtTest
import Kivora.DesignSystem
import Kivora.AppShell
import KivoraTest

// What an update feed says reaches the alert as plain text: its markup stays literal and
// makes no request to the address it names.
Item {
    id: root
    width: 100
    height: 100

    function markup(path) {
        return "<b>新</b><img src=\"" + FeedServer.url(path) + "\">"
    }

    Component {
        id: alertComponent
        UpdateAlertWindow {
            visible: true
            outcome: "updateAvailable"
            currentVersion: "1.0"
        }
    }

    Component {
        id: richComponent
        Text { textFormat: Text.RichText }
    }

    TestCase {
        name: "UpdateAlert"
        when: windowShown

        // The check below would see a request: rich text does fetch the picture.
        function test_richTextWouldFetchThePicture() {
            const before = FeedServer.requests()
            createTemporaryObject(richComponent, root, { text: root.markup("/rich.png") })
            tryVerify(() => FeedServer.requests() > before, 5000)
        }

        // Each outcome shows its own window: heading, line, mark and colour, the release
        // notes and the download button only for a newer release. A name the window does
        // not know is shown as a failed check.
        function test_eachOutcomeShowsItsOwnWindow_data() {
            const palette = EnvironmentValues.kivoraPalette
            const failed = { heading: "无法检查更新", line: "无法连接更新服务器。", icon: "exclamationmark.triangle.fill",
                             color: palette.brandCoral, close: "好", newer: false }
            return [
                { tag: "updateAvailable", outcome: "updateAvailable", value: UpdateOutcome.UpdateAvailable,
                  heading: "有新版本可用", line: "Kivora 2.0 已经发布，你正在使用 1.0。", icon: "arrow.down.circle.fill",
                  color: palette.brandPrimary, close: "稍后", newer: true },
                { tag: "upToDate", outcome: "upToDate", value: UpdateOutcome.UpToDate,
                  heading: "已是最新版本", line: "Kivora 1.0 是目前的最新版本。", icon: "checkmark.circle.fill",
                  color: palette.brandMint, close: "好", newer: false },
                Object.assign({ tag: "failed", outcome: "failed", value: UpdateOutcome.Failed }, failed),
                Object.assign({ tag: "unknown name", outcome: "later", value: UpdateOutcome.Failed }, failed),
                Object.assign({ tag: "the key itself", outcome: "UpToDate", value: UpdateOutcome.Failed }, failed),
            ]
        }
        function test_eachOutcomeShowsItsOwnWindow(data) {
            const alert = createTemporaryObject(alertComponent, root, {
                outcome: data.outcome, newVersion: "2.0", releaseNotes: "修复了问题。", failure: "无法连接更新服务器。" })
            waitForRendering(alert.contentItem)
            compare(alert.shownOutcome, data.value)
            const header = findChild(alert.contentItem, "outcomeHeader")
            compare(header.title, data.heading)
            compare(findChild(alert.contentItem, "sectionSubtitle").text, data.line)
            compare(header.icon, data.icon)
            compare(header.color, data.color)
            compare(findChild(alert.contentItem, "releaseNotes").visible, data.newer)
            compare(findChild(alert.contentItem, "closeButton").text, data.close)
            compare(findChild(alert.contentItem, "downloadButton").visible, data.newer)
        }

        // The window draws the program's focus frame (tst_KeyboardFocus follows the frame
        // itself): a button reached by the keyboard is framed, as in the other windows.
        function test_theWindowDrawsTheFocusFrame() {
            const alert = createTemporaryObject(alertComponent, root, { outcome: "upToDate" })
            waitForRendering(alert.contentItem)
            const frame = findChild(alert.contentItem, "keyboardFocusFrame")
            verify(frame)
            compare(frame.Window.window, alert)
        }

        function test_feedMarkupStaysLiteral() {
            const notes = "修复了问题。" + root.markup("/notes.png")
            const version = "2.0" + root.markup("/version.png")
            const before = FeedServer.requests()
            const alert = createTemporaryObject(alertComponent, root, { newVersion: version, releaseNotes: notes })
            waitForRendering(alert.contentItem)

            const shownNotes = findChild(alert.contentItem, "releaseNotes")
            compare(shownNotes.text, notes)
            compare(shownNotes.textFormat, Text.PlainText)
            const subtitle = findChild(alert.contentItem, "sectionSubtitle")
            compare(subtitle.text, "Kivora " + version + " 已经发布，你正在使用 1.0。")
            compare(subtitle.textFormat, Text.PlainText)

            // Long enough for a fetch to arrive (the rich text above needs far less).
            wait(1000)
            compare(FeedServer.requests(), before)
        }
    }
}
