import QtQuick
import QtTest
import Kivora.ParentCenter
import Kivora.ParentAccess
import Kivora.Pairing

// The "孩子档案与学习" page over the program's child session: choosing a profile, its
// learning rows, creating a local profile and setting, changing and turning off its PIN
// through the form.
Item {
    id: scene
    width: 1100
    height: 900

    Component {
        id: centreComponent
        ParentCenter {
            anchors.fill: parent
        }
    }

    TestCase {
        name: "ChildProfilesPage"
        when: windowShown

        function openPage() {
            const centre = createTemporaryObject(centreComponent, scene)
            verify(centre)
            mouseClick(findChild(centre, "section_孩子档案与学习"))
            const loader = findChild(centre, "sectionPage")
            tryVerify(() => loader.item && loader.item.page !== undefined)
            return loader.item
        }

        // The text field inside a PIN entry is named by its title.
        function pinField(page, title) {
            return findChild(page, title)
        }

        // Clicks `item` once the layouts round it have placed it: a field or button the
        // form has just shown moves the controls under it at the layouts' next polish, and
        // a click before lands on whatever lies at the old place.
        function clickPlaced(item) {
            for (let ancestor = item.parent; ancestor; ancestor = ancestor.parent)
                verify(waitForItemPolished(ancestor))
            mouseClick(item)
        }

        function typeInto(field, text) {
            clickPlaced(field)
            field.selectAll()
            keyClick(Qt.Key_Delete)
            for (const character of text)
                keyClick(character)
        }

        function test_chosenProfileShowsItsSettingsAndPINState() {
            const page = openPage()
            const picker = findChild(page, "currentProfilePicker")
            verify(picker.model.indexOf("小明") >= 0)
            verify(picker.model.indexOf("小红") >= 0)
            picker.activated(picker.model.indexOf("小红"))
            compare(page.page.selection, page.page.profileIDs[picker.model.indexOf("小红")])
            tryCompare(findChild(page, "learningTitle"), "text", "本机档案与学习设置")
            compare(findChild(page, "nicknameField").text, "小红")
            verify(!findChild(page, "saveNameButton").enabled)
            compare(findChild(page, "gradePicker").currentText, "1 年级")
            compare(findChild(page, "inputMethodPicker").currentText, "随年级（三年级起开启）")
            verify(findChild(page, "readingSwitch").visible)
            verify(!findChild(page, "readingSwitch").checked)

            const grade = findChild(page, "gradePicker")
            grade.activated(2)
            tryCompare(grade, "currentText", "3 年级")
            const input = findChild(page, "inputMethodPicker")
            input.activated(2)
            tryCompare(input, "currentText", "关闭")
            mouseClick(findChild(page, "readingSwitch"))
            tryCompare(findChild(page, "readingSwitch"), "checked", true)
            compare(findChild(page, "learningError").visible, false)
        }

        function test_createdProfileGetsAPINThroughTheForm() {
            const page = openPage()
            const create = findChild(page, "createButton")
            verify(!create.enabled)
            typeInto(findChild(page, "newNameField"), "  ")
            verify(!create.enabled)
            typeInto(findChild(page, "newNameField"), " lily ")
            verify(create.enabled)
            mouseClick(create)

            const picker = findChild(page, "currentProfilePicker")
            tryCompare(picker, "currentText", "lily")
            compare(findChild(page, "newNameField").text, "")
            compare(findChild(page, "pinState").text, "未设置")
            const pinButton = findChild(page, "pinButton")
            compare(pinButton.text, "设置孩子 PIN")

            mouseClick(pinButton)
            tryVerify(() => findChild(page, "newPINField") !== null)
            compare(findChild(page, "pinHeading").text, "lily的登录 PIN")
            verify(!findChild(page, "currentPINField").visible)
            verify(findChild(page, "新 PIN（4–6 位数字）数字键盘").visible)
            verify(!findChild(page, "forgetPINButton").visible)
            verify(!findChild(page, "turnOffPINButton").visible)
            typeInto(pinField(page, "新 PIN（4–6 位数字）"), "1234")
            typeInto(pinField(page, "再次输入新 PIN"), "1243")
            clickPlaced(findChild(page, "savePINButton"))
            compare(findChild(page, "pinError").text, "两次输入的新 PIN 不一致。")
            typeInto(pinField(page, "再次输入新 PIN"), "1234")
            clickPlaced(findChild(page, "savePINButton"))
            tryCompare(findChild(page, "pinState"), "text", "已设置", 20000)
            verify(findChild(page, "newPINField") === null)
            compare(pinButton.text, "管理孩子 PIN")

            // Changing needs the current PIN; a wrong one keeps the form open.
            mouseClick(pinButton)
            tryVerify(() => findChild(page, "currentPINField") !== null)
            verify(findChild(page, "currentPINField").visible)
            verify(findChild(page, "forgetPINButton").visible)
            typeInto(pinField(page, "当前孩子 PIN"), "9999")
            clickPlaced(findChild(page, "turnOffPINButton"))
            tryCompare(findChild(page, "pinError"), "text", "孩子 PIN 不正确。", 20000)
            compare(findChild(page, "pinState").text, "已设置")

            typeInto(pinField(page, "当前孩子 PIN"), "1234")
            clickPlaced(findChild(page, "turnOffPINButton"))
            tryCompare(findChild(page, "pinState"), "text", "未设置", 20000)
            compare(pinButton.text, "设置孩子 PIN")
        }

        function test_cancelAndAnotherChoiceCloseTheForm() {
            const page = openPage()
            const pinButton = findChild(page, "pinButton")
            mouseClick(pinButton)
            tryVerify(() => findChild(page, "newPINField") !== null)
            clickPlaced(findChild(page, "cancelPINButton"))
            tryVerify(() => findChild(page, "newPINField") === null)

            mouseClick(pinButton)
            tryVerify(() => findChild(page, "newPINField") !== null)
            const picker = findChild(page, "currentProfilePicker")
            picker.activated((picker.currentIndex + 1) % picker.count)
            tryVerify(() => findChild(page, "newPINField") === null)
            verify(pinButton.visible)
        }

        // The page hands the program's own pairing to its model, and the form the program's
        // parent access to its editor.
        function test_pageAndFormAreHandedTheProgramsServices() {
            const page = openPage()
            compare(page.page.pairing, MacPairing)
            mouseClick(findChild(page, "pinButton"))
            tryVerify(() => findChild(page, "pinHeading") !== null)
            compare(findChild(page, "pinHeading").parent.editor.admin, MacAdmin)
        }
    }
}
