import QtQuick
import QtQuick.Layouts
import Kivora.DesignSystem
import Kivora.Reading

// The learning window's reading page: the header with the language choice, then the reading
// trainer of that language, or while the language is locked for the child what it offers,
// the way to unlock it and the kinds of texts behind the lock. The learning window loads it
// by address and hands it its view state.
ColumnLayout {
    id: root

    property QtObject viewState
    readonly property Trainer trainer: viewState ? viewState.model : null
    readonly property var kivoraPalette: EnvironmentValues.kivoraPalette
    readonly property bool chinese: frame.chinese
    readonly property color accent: chinese ? StorybookStyle.standardTeal(kivoraPalette)
                                            : StorybookStyle.standardBlue(kivoraPalette)
    readonly property bool locked: viewState ? viewState.readingLocked : true

    spacing: 16

    // The reading model as the frame needs it: the language and the locked preview.
    ReadingPageModel {
        id: frame
        trainer: root.trainer
    }

    RowLayout {
        Layout.fillWidth: true
        spacing: 10
        SymbolIcon {
            name: "character.textbox"
            size: StorybookStyle.largeTitleSize
            color: root.kivoraPalette.inkPrimary
        }
        ReadingText {
            text: "打字练习"
            font.pixelSize: StorybookStyle.largeTitleSize
            font.bold: true
            color: root.kivoraPalette.inkPrimary
            Accessible.role: Accessible.Heading
            Accessible.name: text
        }
        Item { Layout.fillWidth: true }
        StorybookSegmentedPicker {
            objectName: "practiceLanguage"
            Accessible.name: "练习语言"
            options: [false, true]
            title: option => option ? "打中文" : "打英文"
            selection: root.chinese
            accent: root.accent
            onActivated: option => {
                root.viewState.setPracticeLanguage(option)
                selection = Qt.binding(() => root.chinese)
            }
        }
    }

    // A failed step of the reading model (a session that could not be stored or closed).
    RowLayout {
        visible: frame.error !== ""
        Layout.fillWidth: true
        spacing: 10
        ReadingText {
            objectName: "readingError"
            Layout.fillWidth: true
            text: frame.error
            color: StorybookStyle.standardRed(root.kivoraPalette)
            wrapMode: Text.Wrap
        }
        StorybookCompactButton {
            text: "知道了"
            onClicked: frame.dismissError()
        }
    }

    Loader {
        Layout.fillWidth: true
        active: root.locked
        visible: active
        sourceComponent: ReadingLockedPanel {
            chinese: root.chinese
            accent: root.accent
            unlocked: root.trainer ? root.trainer.unlockedLevel : 1
            kinds: frame.previewKinds
            onOpenTyping: root.viewState.openTypingPage()
        }
    }

    // One trainer per language: a switch builds a fresh one with fresh view state.
    Loader {
        id: trainerView
        readonly property bool languageKey: root.chinese
        Layout.fillWidth: true
        active: !root.locked && root.trainer !== null
        visible: active
        onLanguageKeyChanged: {
            if (active) {
                active = false
                active = Qt.binding(() => !root.locked && root.trainer !== null)
            }
        }
        sourceComponent: ReadingView {
            trainer: root.trainer
            pinyinUnlocked: root.viewState.readingUnlocked
            routeKind: root.viewState.readingRouteKind
            routeWorkID: root.viewState.readingRouteWorkID
            onNavigate: (kind, workID) => root.viewState.navigateReading(kind, workID)
        }
    }
}
