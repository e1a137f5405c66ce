import QtQuick
import QtQuick.Controls
import QtTest
import Kivora.DesignSystem
import "ColorCheck.js" as Check

// The design system's field, number field, labelled switch and menu picker: what a parent
// does with them and what a screen reader hears of them.
Item {
    id: root
    width: 480
    height: 320

    Component {
        id: switchComponent
        StorybookSwitch { x: 10; y: 10; text: "所有日期" }
    }
    Component {
        id: numberComponent
        StorybookSpinBox { x: 10; y: 60; from: -100; to: 100 }
    }
    Component {
        id: fieldComponent
        StorybookTextField { x: 10; y: 110; width: 200; placeholderText: "奖惩原因" }
    }
    Component {
        id: pickerComponent
        MenuPicker {
            x: 10
            y: 160
            implicitContentWidthPolicy: ComboBox.WidestText
            model: ["第 1 关", "第 12 关：很长的一关的名字"]
        }
    }

    SignalSpy {
        id: modified
        signalName: "valueModified"
    }

    TestCase {
        name: "Fields"
        when: windowShown

        function test_switchTogglesFromItsTextAndIsReadByIt() {
            const toggle = createTemporaryObject(switchComponent, root)
            compare(toggle.Accessible.name, "所有日期")
            verify(toggle.width > 40 + 30, "the text stands beside the track")
            mouseClick(toggle, toggle.width - 10, toggle.height / 2)
            verify(toggle.checked)
        }

        // Typed or stepped, the number stays in its range and the owner hears of each change.
        function test_numberStaysInItsRange_data() {
            return [
                { tag: "typed", start: 0, keys: ["4", "2", Qt.Key_Return], value: 42 },
                { tag: "typed past the end", start: 0, keys: ["1", "5", "0", Qt.Key_Return], value: 100 },
                { tag: "stepped at the top", start: 100, keys: [Qt.Key_Up], value: 100 },
                { tag: "stepped down", start: -99, keys: [Qt.Key_Down, Qt.Key_Down], value: -100 }
            ]
        }

        function test_numberStaysInItsRange(data) {
            const number = createTemporaryObject(numberComponent, root, { value: data.start })
            modified.target = number
            modified.clear()
            number.forceActiveFocus()
            if (typeof data.keys[0] === "string")
                number.contentItem.selectAll()
            for (const key of data.keys)
                keyClick(key)
            compare(number.value, data.value)
            compare(modified.count > 0, data.value !== data.start)
        }

        function test_fieldShowsItsPlaceholderUntilTyped() {
            const field = createTemporaryObject(fieldComponent, root)
            let placeholder = null
            for (let i = 0; i < field.children.length; ++i) {
                if (field.children[i].text === "奖惩原因")
                    placeholder = field.children[i]
            }
            verify(placeholder.visible)
            field.forceActiveFocus()
            keyClick("a")
            compare(field.text, "a")
            verify(!placeholder.visible)
            verify(Check.near(field.background.border.color, field.kivoraPalette.brandPrimary, 0))
        }

        function test_pickerIsWideEnoughForItsLongestEntry() {
            const picker = createTemporaryObject(pickerComponent, root)
            const metrics = Qt.createQmlObject('import QtQuick; TextMetrics {}', picker)
            metrics.font = picker.font
            metrics.text = "第 12 关：很长的一关的名字"
            verify(picker.implicitContentWidth >= metrics.advanceWidth - 1,
                   picker.implicitContentWidth + " for " + metrics.advanceWidth)
            verify(picker.width >= picker.implicitContentWidth + picker.leftPadding + picker.rightPadding)
            compare(picker.Accessible.description, "第 1 关")
        }
    }
}
