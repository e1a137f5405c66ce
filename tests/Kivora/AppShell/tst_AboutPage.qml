import QtQuick
import QtQuick.Controls
import QtTest
import Kivora.DesignSystem
import Kivora.AppShell
import KivoraTest

Rectangle {
    id: root
    width: 900
    height: 900
    color: EnvironmentValues.kivoraPalette.canvas

    QtObject {
        id: fakeDiagnostics
        property bool isEnabled: true
        property var calls: []
        function setEnabled(on) {
            calls.push(on)
            isEnabled = on
        }
    }

    Component {
        id: aboutComponent
        MacAboutView { anchors.fill: parent; diagnostics: fakeDiagnostics }
    }

    Component {
        id: defaultAboutComponent
        MacAboutView { anchors.fill: parent }
    }

    TestCase {
        name: "AboutPage"
        when: windowShown

        function textsIn(item, found) {
            for (let i = 0; i < item.children.length; ++i) {
                const child = item.children[i]
                if (typeof child.text === "string" && child.visible)
                    found.push(child.text)
                textsIn(child, found)
            }
            return found
        }

        function test_versionLineAndLinks() {
            const page = createTemporaryObject(aboutComponent, root)
            const line = findChild(page, "versionLine").text
            verify(line.startsWith("独立版 · 版本 "), line)
            verify(line.indexOf(" · 构建号 ") > 0, line)
            compare(line, MacAboutInfo.versionLine)
            const texts = textsIn(page.contentItem, [])
            for (const expected of ["Kivora", "官方网站", "更新日志", "软件更新", "自动检查更新", "隐私说明",
                                    "同一局域网内，设备可以直接传送文件或迁移电脑数据。", "发送崩溃与异常报告"])
                verify(texts.indexOf(expected) >= 0, expected)
            // The dictionary page's data is credited under its licence.
            const credit = findChild(page, "dictionaryCredit").text
            verify(credit.indexOf("CC-CEDICT") >= 0 && credit.indexOf("CC BY-SA 4.0") >= 0, credit)
            compare(MacAboutInfo.homePageUrl, "https://kivora.veltrin.com/zh-cn/")
            compare(MacAboutInfo.changeLogUrl, "https://kivora.veltrin.com/zh-cn/changelog/")
        }

        function test_theReportSwitchCallsTheClientAndFollowsIt() {
            fakeDiagnostics.isEnabled = true
            fakeDiagnostics.calls = []
            const page = createTemporaryObject(aboutComponent, root)
            const toggle = findChild(page, "reportsSwitch")
            waitForRendering(page)
            verify(toggle.checked)
            mouseClick(toggle)
            compare(fakeDiagnostics.calls, [false])
            verify(!toggle.checked)
            fakeDiagnostics.isEnabled = true
            verify(toggle.checked)
        }

        function test_theSwitchShowsTheSharedDiagnosticsByDefault() {
            const page = createTemporaryObject(defaultAboutComponent, root)
            const toggle = findChild(page, "reportsSwitch")
            verify(MacAboutInfo.diagnostics !== null)
            compare(page.diagnostics, MacAboutInfo.diagnostics)
            verify(toggle.enabled)
            compare(toggle.checked, MacAboutInfo.diagnostics.isEnabled)
        }

        function test_theColumnIsAtMost580PointsAndCentred_data() {
            return [
                { tag: "wide", width: 900, column: 580 },
                { tag: "narrow", width: 500, column: -1 }
            ]
        }

        function test_theColumnIsAtMost580PointsAndCentred(data) {
            root.width = data.width
            const page = createTemporaryObject(aboutComponent, root)
            const column = findChild(page, "aboutColumn")
            const expected = data.column > 0 ? data.column : page.availableWidth - 48
            compare(column.width, expected)
            fuzzyCompare(column.x + column.width / 2, page.availableWidth / 2, 1)
            root.width = 900
        }

        function test_renderInEveryTheme_data() {
            return [ { tag: "warmLight" }, { tag: "cozyNight" } ]
        }

        function test_renderInEveryTheme(data) {
            const palette = EnvironmentValues.paletteFor(data.tag)
            const page = createTemporaryObject(aboutComponent, root, { kivoraPalette: palette })
            root.color = palette.canvas
            waitForRendering(page)
            const image = grabImage(root)
            image.save(TestSupport.outputPath("about-" + data.tag + ".png"))
            compare(image.pixel(5, 5), palette.canvas)
            root.color = EnvironmentValues.kivoraPalette.canvas
        }
    }
}
