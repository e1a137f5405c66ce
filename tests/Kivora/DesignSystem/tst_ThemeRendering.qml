import QtQuick
import QtQuick.Layouts
import QtTest
import Kivora.DesignSystem
import KivoraTest
import "ColorCheck.js" as Check

// Renders every component in every theme on the real window (Xvfb) and checks the
// colours the design fixes; the renders are saved as gallery-<theme>.png.
Rectangle {
    id: gallery
    width: 760
    height: 540

    property var kivoraPalette: EnvironmentValues.paletteFor("warmLight")
    color: kivoraPalette.canvas

    ColumnLayout {
        x: 24
        y: 24
        width: gallery.width - 48
        spacing: 20

        RowLayout {
            spacing: 20
            Layout.fillWidth: true

            StorybookCard {
                id: card
                Layout.preferredWidth: 360
                kivoraPalette: gallery.kivoraPalette

                ColumnLayout {
                    width: parent.width
                    spacing: 12

                    StorybookSectionHeader {
                        id: header
                        Layout.fillWidth: true
                        kivoraPalette: gallery.kivoraPalette
                        title: "今日阅读"
                        subtitle: "读完一本绘本就能得到小星星"
                        icon: "sun.max.fill"
                        color: gallery.kivoraPalette.brandWarm
                    }
                    LearningBadge {
                        id: badge
                        kivoraPalette: gallery.kivoraPalette
                        color: gallery.kivoraPalette.brandMint
                        icon: "leaf.fill"
                        text: "已学 12 个字"
                    }
                    StorybookProgressBar {
                        id: progress
                        Layout.fillWidth: true
                        height: 10
                        kivoraPalette: gallery.kivoraPalette
                        value: 3
                        total: 5
                    }
                }
            }

            InteractiveCard {
                id: hoverCard
                Layout.fillWidth: true
                Layout.fillHeight: true
                kivoraPalette: gallery.kivoraPalette
                accent: gallery.kivoraPalette.brandCoral
                cornerRadius: 16

                ColumnLayout {
                    anchors.fill: parent
                    anchors.margins: 16
                    Text {
                        text: "拼图游戏"
                        color: gallery.kivoraPalette.inkPrimary
                        font.pixelSize: StorybookStyle.title3Size
                        font.weight: Font.Bold
                    }
                    Text {
                        Layout.fillWidth: true
                        text: "把碎片拼回原来的图画。"
                        color: gallery.kivoraPalette.inkSecondary
                        font.pixelSize: StorybookStyle.subheadlineSize
                        wrapMode: Text.Wrap
                    }
                    Item { Layout.fillHeight: true }
                }
            }
        }

        RowLayout {
            spacing: 12
            StorybookPrimaryButton { id: primary; kivoraPalette: gallery.kivoraPalette; text: "开始练习" }
            StorybookSecondaryButton { id: secondary; kivoraPalette: gallery.kivoraPalette; text: "稍后再说" }
            StorybookCompactButton { id: compactAccent; kivoraPalette: gallery.kivoraPalette; accent: gallery.kivoraPalette.brandCoral; text: "换一个" }
            StorybookCompactButton { kivoraPalette: gallery.kivoraPalette; text: "提示" }
            StorybookPrimaryButton { kivoraPalette: gallery.kivoraPalette; text: "已完成"; enabled: false }
            SpeechButton { id: speech; kivoraPalette: gallery.kivoraPalette; text: "春眠不觉晓"; title: "朗读" }
        }

        RowLayout {
            spacing: 16
            StorybookSegmentedPicker {
                id: picker
                kivoraPalette: gallery.kivoraPalette
                options: ["拼音", "汉字", "词语"]
                selection: "汉字"
                icon: function (option) { return option === "拼音" ? "speaker.wave.2.fill" : "" }
            }
            ThemePickerBar { id: themePicker }
        }

        RowLayout {
            spacing: 18
            Repeater {
                id: mascots
                model: [[0, CompanionPose.standing], [1, CompanionPose.hiking], [2, CompanionPose.cheering], [3, CompanionPose.cheering],
                        [0, CompanionPose.hiking], [3, CompanionPose.standing]]
                ChildCompanionMascot {
                    required property var modelData
                    kivoraPalette: gallery.kivoraPalette
                    avatar: TestSupport.presetAvatar(modelData[0])
                    pose: modelData[1]
                    size: 96
                }
            }
        }
    }

    TestCase {
        name: "ThemeRendering"
        when: windowShown

        function pointIn(item, x, y) {
            return item.mapToItem(gallery, x, y)
        }

        function expectPixel(image, item, x, y, expected, tolerance, what) {
            const point = pointIn(item, x, y)
            const actual = image.pixel(Math.round(point.x), Math.round(point.y))
            verify(Check.near(actual, expected, tolerance),
                   what + ": " + Check.describe(actual) + " instead of " + Check.describe(expected))
        }

        function selectedSegment(bar, selected) {
            const visit = item => {
                for (let i = 0; i < item.children.length; ++i) {
                    const child = item.children[i]
                    if (child.selected !== undefined && child.fillColor !== undefined) {
                        if (child.selected === selected)
                            return child
                    } else {
                        const found = visit(child)
                        if (found)
                            return found
                    }
                }
                return null
            }
            return visit(bar)
        }

        function test_componentsInEveryTheme_data() {
            return [ { tag: "warmLight" }, { tag: "eyeCareGreen" }, { tag: "cozyNight" } ]
        }

        function test_componentsInEveryTheme(data) {
            const p = EnvironmentValues.paletteFor(data.tag)
            gallery.kivoraPalette = p
            KivoraThemeStore.kind = data.tag
            for (let i = 0; i < mascots.count; ++i)
                tryCompare(findChild(mascots.itemAt(i), "mascotSheet"), "status", Image.Ready)
            waitForRendering(gallery)
            const image = grabImage(gallery)
            image.save(TestSupport.outputPath("gallery-" + data.tag + ".png"))
            const cozy = data.tag === "cozyNight"

            expectPixel(image, gallery, 4, 4, p.canvas, 1, "canvas")
            expectPixel(image, card, card.width - 8, card.height / 2, p.card, 1, "card")
            expectPixel(image, card, card.width / 2, 0, p.cardBorder, 24, "card outline")
            expectPixel(image, hoverCard, hoverCard.width - 8, hoverCard.height - 8, p.card, 1, "hover card")
            expectPixel(image, findChild(header, "medallionBackground"), 22, 4,
                        Check.over(Check.withOpacity(p.brandWarm, cozy ? 0.22 : 0.12), p.card), 2, "medallion")
            expectPixel(image, badge, 7, badge.height / 2,
                        Check.over(Check.withOpacity(p.brandMint, cozy ? 0.24 : 0.13), p.card), 2, "badge")
            expectPixel(image, progress, 6, progress.height / 2, p.brandPrimary, 2, "progress fill")
            expectPixel(image, progress, progress.width - 7, progress.height / 2, p.cardSubtle, 2, "progress track")
            expectPixel(image, primary, 5, primary.height / 2, p.brandPrimary, 1, "primary button")
            expectPixel(image, secondary, 5, secondary.height / 2, p.cardSubtle, 1, "secondary button")
            expectPixel(image, compactAccent, 5, compactAccent.height / 2,
                        Check.over(Check.withOpacity(p.brandCoral, cozy ? 0.20 : 0.12), p.canvas), 2, "compact button")
            expectPixel(image, speech, 7, speech.height / 2, p.cardSubtle, 2, "read-aloud button")
            const chosen = selectedSegment(picker, true)
            expectPixel(image, chosen, 6, chosen.height / 2, p.brandPrimary, 2, "selected segment")
            const other = selectedSegment(picker, false)
            expectPixel(image, other, 4, other.height / 2, p.cardSubtle, 2, "picker background")
            const theme = selectedSegment(themePicker, true)
            expectPixel(image, theme, 6, theme.height / 2, p.card, 2, "chosen theme")
            KivoraThemeStore.kind = "warmLight"
        }
    }
}
