import QtQuick
import QtQuick.Controls
import QtTest
import Kivora.DesignSystem
import Kivora.AppShell

Item {
    id: root
    width: 560
    height: 300

    QtObject {
        id: fakeUpdates
        property bool canCheck: false
        property bool automaticallyChecks: false
        property string lastCheckText: "尚未检查更新"
        property int checks: 0
        function checkForUpdates() { ++checks }
    }

    Component {
        id: settingsComponent
        AppUpdateSettings { x: 20; y: 20; width: 500 }
    }

    TestCase {
        name: "AppUpdateSettings"
        when: windowShown

        function test_theCheckButtonFollowsWhetherACheckCanStart() {
            const card = createTemporaryObject(settingsComponent, root, { updates: fakeUpdates })
            const button = findChild(card, "checkForUpdatesButton")
            compare(button.text, "检查更新…")
            verify(!button.enabled)
            mouseClick(button)
            compare(fakeUpdates.checks, 0)
            fakeUpdates.canCheck = true
            verify(button.enabled)
            mouseClick(button)
            compare(fakeUpdates.checks, 1)
            fakeUpdates.canCheck = false
        }

        function test_lastCheckText() {
            const card = createTemporaryObject(settingsComponent, root, { updates: fakeUpdates })
            const text = findChild(card, "lastCheckText")
            compare(text.text, "尚未检查更新")
            fakeUpdates.lastCheckText = "上次检查：2025年3月1日 16:30"
            compare(text.text, "上次检查：2025年3月1日 16:30")
            fakeUpdates.lastCheckText = "尚未检查更新"
        }

        function test_theSwitchWritesAndFollowsTheSetting() {
            const card = createTemporaryObject(settingsComponent, root, { updates: fakeUpdates })
            const toggle = findChild(card, "automaticChecksSwitch")
            verify(!toggle.checked)
            mouseClick(toggle)
            verify(fakeUpdates.automaticallyChecks)
            fakeUpdates.automaticallyChecks = false
            verify(!toggle.checked)
            fakeUpdates.automaticallyChecks = true
            verify(toggle.checked)
            fakeUpdates.automaticallyChecks = false
        }

        function test_theRealModelBeforeTheUpdaterStarts() {
            const card = createTemporaryObject(settingsComponent, root)
            compare(findChild(card, "lastCheckText").text, "尚未检查更新")
            verify(!findChild(card, "checkForUpdatesButton").enabled)
            verify(!findChild(card, "automaticChecksSwitch").checked)
        }
    }
}
