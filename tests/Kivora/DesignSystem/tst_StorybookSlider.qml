import QtQuick
import QtTest
import Kivora.DesignSystem

// A player's position slider by keyboard: steps a child can use, the keys a slider takes,
// and a value that goes on following the movie.
Item {
    id: root
    width: 400
    height: 100

    QtObject {
        id: movie
        property real position: 100
    }

    Component {
        id: sliderComponent
        StorybookSlider {
            property var seeks: []
            width: 300
            from: 0
            to: 600
            keyStep: 5
            pageStep: 30
            value: movie.position
            onMoved: seeks = seeks.concat([value])
        }
    }

    Component {
        id: volumeComponent
        StorybookSlider { from: 0; to: 100; value: 50 }
    }

    TestCase {
        name: "StorybookSlider"
        when: windowShown

        function test_eachKeyMovesBySteps_data() {
            return [
                { tag: "Right", key: Qt.Key_Right, seek: 105 },
                { tag: "Left", key: Qt.Key_Left, seek: 95 },
                { tag: "Page Up", key: Qt.Key_PageUp, seek: 130 },
                { tag: "Page Down", key: Qt.Key_PageDown, seek: 70 },
                { tag: "Home", key: Qt.Key_Home, seek: 0 },
                { tag: "End", key: Qt.Key_End, seek: 600 }
            ]
        }

        function test_eachKeyMovesBySteps(data) {
            movie.position = 100
            const slider = createTemporaryObject(sliderComponent, root)
            slider.forceActiveFocus(Qt.TabFocusReason)
            keyClick(data.key)
            compare(slider.seeks, [data.seek])
            compare(slider.value, data.seek)
            // The binding stays: the movie's next position shows.
            movie.position = 200
            compare(slider.value, 200)
        }

        // At an end a key that would go further tells no move.
        function test_noMovePastTheEnds() {
            movie.position = 600
            const slider = createTemporaryObject(sliderComponent, root)
            slider.forceActiveFocus(Qt.TabFocusReason)
            keyClick(Qt.Key_End)
            keyClick(Qt.Key_PageUp)
            keyClick(Qt.Key_Right)
            compare(slider.seeks, [])
            keyClick(Qt.Key_PageDown)
            compare(slider.seeks, [570])
        }

        // Without steps of its own a slider moves by a twentieth of its range a key.
        function test_defaultStepsFollowTheRange() {
            const volume = createTemporaryObject(volumeComponent, root)
            volume.forceActiveFocus(Qt.TabFocusReason)
            keyClick(Qt.Key_Right)
            compare(volume.value, 55)
            keyClick(Qt.Key_PageDown)
            compare(volume.value, 35)
        }
    }
}
