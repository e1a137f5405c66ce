import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Kivora.DesignSystem
import Kivora.Vocabulary

// The vocabulary page ("背单词"): the header with the grade badge, the content of the
// page's route (home, round, my words or a word page) and the error line with
// "重新载入". The learning window gives the trainer, the grade and the route, and takes
// the page's route requests and wallet changes.
ColumnLayout {
    id: root

    property Trainer trainer: null
    property int grade: 1
    property int routeCase: VocabularyPageModel.RouteHome
    property string routeWord: ""
    readonly property var kivoraPalette: EnvironmentValues.kivoraPalette
    readonly property alias model: pageModel
    // The keyboard goes on in the shown content (the round's step, say), not at the header.
    readonly property Item taskFocus: content

    // The page asks for another of its routes; the window records it in its history.
    signal navigate(int routeCase, string word)
    signal walletChanged()

    spacing: 18

    VocabularyPageModel {
        id: pageModel
        trainer: root.trainer
        grade: root.grade
        sceneActive: Qt.application.state === Qt.ApplicationActive
        onNavigateRequested: (route, word) => root.navigate(route, word)
        onWalletChanged: root.walletChanged()
    }
    onRouteCaseChanged: pageModel.setRoute(root.routeCase, root.routeWord)
    onRouteWordChanged: pageModel.setRoute(root.routeCase, root.routeWord)
    Component.onCompleted: {
        pageModel.setRoute(root.routeCase, root.routeWord)
        pageModel.shown = true
    }
    Component.onDestruction: pageModel.shown = false

    RowLayout {
        Layout.fillWidth: true
        spacing: 12

        StorybookIconMedallion {
            icon: "character.book.closed.fill"
            color: root.kivoraPalette.brandMint
            size: 38
        }
        StorybookText {
            objectName: "vocabularyTitle"
            text: "背单词"
            color: root.kivoraPalette.inkPrimary
            font.pixelSize: StorybookStyle.largeTitleSize
            font.weight: Font.Bold
            Accessible.role: Accessible.Heading
            Accessible.name: text
        }
        LearningBadge {
            objectName: "gradeBadge"
            color: root.kivoraPalette.brandMint
            text: pageModel.gradeTitle
        }
        Item { Layout.fillWidth: true }
    }

    Loader {
        id: content
        objectName: "vocabularyContent"
        Layout.fillWidth: true
        sourceComponent: {
            switch (pageModel.content) {
            case VocabularyPageModel.ShowsLoading:
                return loadingIndicator
            case VocabularyPageModel.ShowsHome:
                return homeView
            case VocabularyPageModel.ShowsRound:
                return roundView
            case VocabularyPageModel.ShowsShelf:
                return shelfView
            case VocabularyPageModel.ShowsWordPage:
                return wordPageView
            }
            return null
        }
    }

    ColumnLayout {
        objectName: "errorLine"
        visible: pageModel.error !== ""
        Layout.fillWidth: true
        spacing: 8

        StorybookText {
            objectName: "vocabularyError"
            Layout.fillWidth: true
            text: pageModel.error
            color: "#d0342c"
            wrapMode: Text.Wrap
            font.pixelSize: StorybookStyle.bodySize
        }
        StorybookSecondaryButton {
            objectName: "reloadButton"
            text: "重新载入"
            onClicked: pageModel.finishRound()
        }
    }

    Component {
        id: loadingIndicator
        BusyIndicator {
            objectName: "vocabularyLoading"
            running: true
            Accessible.name: "正在载入"
        }
    }
    Component {
        id: homeView
        VocabularyHome {
            model: pageModel
        }
    }
    Component {
        id: roundView
        VocabularyRoundView {
            model: pageModel
        }
    }
    Component {
        id: shelfView
        MyWordsShelf {
            model: pageModel
        }
    }
    Component {
        id: wordPageView
        VocabularyWordPage {
            model: pageModel
        }
    }
}
