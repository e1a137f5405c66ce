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
