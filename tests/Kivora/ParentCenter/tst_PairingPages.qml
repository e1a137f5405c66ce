import QtQuick
import QtQuick.Controls
import QtTest
import Kivora.DesignSystem
import Kivora.App
import Kivora.ParentCenter
import Kivora.Pairing
import KivoraParentCenterTest
import KivoraTest

// The family pairing sheet and the centre's "连接家人" section in a real window, driven by
// clicks and typed keys: the rows of a computer not checked yet, a pasted text that is no
// invitation link and its red line, "刷新" taking the line away, "完成", the panel's way to
// the sheet; both in every theme, saved as pairing-<page>-<theme>.png for a person to look at.
Item {
    id: scene
    width: 1100
    height: 760

    Component {
        id: sheetComponent
        PairingSheet {
            shown: true
        }
    }

    Component {
        id: centreComponent
        ParentCenter {
            anchors.fill: parent
            returnTitle: "返回学习"
        }
    }

    SignalSpy {
        id: spy
    }

    TestCase {
        name: "PairingPages"
        when: windowShown

        function cleanupTestCase() {
            EnvironmentValues.kivoraPalette = EnvironmentValues.paletteFor("warmLight")
        }

        function openSheet() {
            const sheet = createTemporaryObject(sheetComponent, scene)
            verify(sheet)
            tryVerify(() => sheet.opened && sheet.view !== null)
            verify(waitForRendering(sheet.contentItem))
            return sheet
        }

        function item(sheet, name) {
            const found = findChild(sheet.contentItem, name)
            verify(found, name)
            return found
        }

        function test_computerNotCheckedYetShowsItsInstallationAndTheLinkField() {
            const sheet = openSheet()
            compare(item(sheet, "pairingMessage").text, "正在检查 iCloud…")
            verify(!item(sheet, "copyDeviceCodeButton").visible)
            verify(!item(sheet, "accountCodeRow").visible)
            verify(!item(sheet, "copyAccountCodeButton").visible)
            for (const row of ["familyRow", "childRow", "macRow", "generationRow", "receiptRow", "lastSyncRow"])
                verify(!item(sheet, row).visible, row)
            const installation = item(sheet, "installationRow")
            verify(installation.visible)
            compare(installation.value.length, 8)
            compare(installation.Accessible.name, "安装标识：" + installation.value)
            verify(item(sheet, "invitationLinkField").visible)
            compare(item(sheet, "acceptInvitationButton").enabled, false)
            verify(!item(sheet, "pairingError").visible)
        }

        function test_textThatIsNoLinkShowsTheRedLineUntilRefresh() {
            const sheet = openSheet()
            const field = item(sheet, "invitationLinkField")
            mouseClick(field)
            keyClick(Qt.Key_Space)
            // Spaces alone are text: the model, not the page, refuses them.
            compare(item(sheet, "acceptInvitationButton").enabled, true)
            for (const letter of "http://www.icloud.com/share/0abc")
                keyClick(letter)
            mouseClick(item(sheet, "acceptInvitationButton"))
            const error = item(sheet, "pairingError")
            tryCompare(error, "visible", true)
            compare(error.text, "请输入完整的 iCloud 邀请链接。")
            compare(error.color, Qt.color("red"))
            // The typed text stays.
            compare(field.text, " http://www.icloud.com/share/0abc")

            mouseClick(item(sheet, "pairingRefreshButton"))
            compare(error.visible, false)
        }

        function test_doneAsksTheOwnerToClose() {
            const sheet = openSheet()
            spy.clear()
            spy.target = sheet
            spy.signalName = "closeRequested"
            mouseClick(item(sheet, "pairingDoneButton"))
            compare(spy.count, 1)
        }

        function test_panelOpensThePairingThroughItsHost() {
            const centre = createTemporaryObject(centreComponent, scene)
            mouseClick(findChild(centre, "section_连接家人"))
            compare(centre.centre.currentSection, ParentManagementSection.Pairing)
            const page = findChild(centre, "sectionPage")
            tryVerify(() => page.item && page.item.objectName === "parentPairingPanel")
            compare(findChild(page.item, "statusMessage").text, "正在检查 iCloud…")
            verify(!findChild(page.item, "assignmentMessage").visible)
            verify(!findChild(page.item, "lastSyncRow").visible)
            const warning = findChild(page.item, "administratorWarning")
            compare(warning.visible, page.item.panel.warnsAdministrator)
            spy.clear()
            spy.target = centre
            spy.signalName = "openPairingRequested"
            mouseClick(findChild(page.item, "openPairingButton"))
            compare(spy.count, 1)
        }

        function test_pagesInEveryTheme_data() {
            return [{ tag: "warmLight" }, { tag: "eyeCareGreen" }, { tag: "cozyNight" }]
        }
        function test_pagesInEveryTheme(data) {
            EnvironmentValues.kivoraPalette = EnvironmentValues.paletteFor(data.tag)
            const centre = createTemporaryObject(centreComponent, scene)
            mouseClick(findChild(centre, "section_连接家人"))
            const page = findChild(centre, "sectionPage")
            tryVerify(() => page.item && page.item.objectName === "parentPairingPanel")
            verify(waitForRendering(page.item))
            wait(100)
            grabImage(scene).save(TestSupport.outputPath("pairing-panel-" + data.tag + ".png"))
            const sheet = openSheet()
            wait(100)
            grabImage(scene).save(TestSupport.outputPath("pairing-sheet-" + data.tag + ".png"))
            sheet.shown = false
            centre.destroy()
            wait(0)
        }
    }
}
