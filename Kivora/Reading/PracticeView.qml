import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Kivora.DesignSystem
import Kivora.Reading

// The running practice of the open session: the work's title, the kind and section, and
// the panel of the session's phase (introduction, typing, quiz, result).
ColumnLayout {
    id: root

    required property ReadingPageModel page
    property color accent
    readonly property var kivoraPalette: EnvironmentValues.kivoraPalette
    readonly property var practice: page.practice

    spacing: 16

    ReadingText {
        Layout.fillWidth: true
        text: root.practice.title ?? ""
        font.pixelSize: StorybookStyle.largeTitleSize
        font.bold: true
        color: root.kivoraPalette.inkPrimary
        wrapMode: Text.Wrap
        Accessible.role: Accessible.Heading
        Accessible.name: text
    }
    ReadingText {
        Layout.fillWidth: true
        text: root.practice.subtitle ?? ""
        color: root.kivoraPalette.inkSecondary
        font.pixelSize: StorybookStyle.bodySize
    }
    Loader {
        Layout.fillWidth: true
        sourceComponent: [introduction, typing, quiz, result][root.page.phase] ?? null
    }

    Component {
        id: introduction
        IntroductionPanel {
            page: root.page
            accent: root.accent
        }
    }
    Component {
        id: typing
        TypingPanel {
            page: root.page
            accent: root.accent
        }
    }
    Component {
        id: quiz
        QuizPanel {
            page: root.page
        }
    }
    Component {
        id: result
        ResultPanel {
            page: root.page
        }
    }
}
