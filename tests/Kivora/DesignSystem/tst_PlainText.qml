import QtQuick
import QtTest
import Kivora.DesignSystem

// Text from outside the program reaches the design system's components as it is: markup
// in it is shown literally, never interpreted.
Item {
    id: root
    width: 900
    height: 400

    readonly property string markup: "<b>粗体</b> &amp; <img src=\"http://127.0.0.1:9/t.png\"><i>斜体</i>"

    TextMetrics { id: metrics }

    Component { id: header; StorybookSectionHeader { width: 880; title: root.markup; subtitle: root.markup; icon: "globe" } }
    Component { id: badge; LearningBadge { text: root.markup } }
    Component { id: primary; StorybookPrimaryButton { text: root.markup } }
    Component { id: secondary; StorybookSecondaryButton { text: root.markup } }
    Component { id: compact; StorybookCompactButton { text: root.markup } }
    Component { id: picker; StorybookSegmentedPicker { options: [root.markup, "二"]; selection: "二" } }

    TestCase {
        name: "PlainText"
        when: windowShown

        function textsShowing(item, text) {
            let found = []
            if (item.textFormat !== undefined && item.text === text)
                found.push(item)
            for (let i = 0; i < item.children.length; ++i)
                found = found.concat(textsShowing(item.children[i], text))
            return found
        }

        function test_markupStaysLiteral_data() {
            return [
                { tag: "section header", component: header, count: 2 },
                { tag: "badge", component: badge, count: 1 },
                { tag: "primary button", component: primary, count: 1 },
                { tag: "secondary button", component: secondary, count: 1 },
                { tag: "compact button", component: compact, count: 1 },
                { tag: "segmented picker", component: picker, count: 1 }
            ]
        }

        function test_markupStaysLiteral(data) {
            const item = createTemporaryObject(data.component, root)
            waitForRendering(item)
            const texts = textsShowing(item, root.markup)
            compare(texts.length, data.count)
            for (const text of texts) {
                compare(text.textFormat, Text.PlainText)
                // Drawn letter for letter: as wide as the markup measured as plain text.
                metrics.font = text.font
                metrics.text = root.markup
                fuzzyCompare(text.contentWidth, metrics.advanceWidth, 2)
            }
        }
    }
}
