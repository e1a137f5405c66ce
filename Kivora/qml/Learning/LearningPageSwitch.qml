import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Kivora.DesignSystem
import Kivora.Practice

// The page area of the learning window: the page the model shows, in a scroll view that
// starts at its top on every page change. The lesson pages come from the typing practice
// module; today and the typing course open on the course card.
ScrollView {
    id: root

    required property QtObject viewState
    property var kivoraPalette: EnvironmentValues.kivoraPalette
    readonly property QtObject model: viewState.model
    readonly property int page: model ? model.page : -1

    contentWidth: availableWidth
    clip: true

    Loader {
        id: pageLoader
        objectName: "pageLoader"
        width: root.availableWidth
        sourceComponent: {
            switch (root.page) {
            case LearningStates.Tutorial:
            case LearningStates.Introduction:
            case LearningStates.Practice:
                return practicePage
            case LearningStates.Ready:
                return readyPage
            case LearningStates.Result:
                return resultPage
            case -1:
                return null
            default:
                return courseCard
            }
        }
        // A new page starts at its top.
        onSourceComponentChanged: root.ScrollBar.vertical.position = 0
    }

    Component {
        id: practicePage
        Item {
            implicitHeight: practice.implicitHeight + 48
            PracticePage {
                id: practice
                objectName: "practicePage"
                x: 24; y: 24
                width: parent.width - 48
                trainer: root.model
                pendingLeave: root.viewState.leaveGuard.pending
                kivoraPalette: root.kivoraPalette
            }
        }
    }
    Component {
        id: readyPage
        Item {
            implicitHeight: ready.implicitHeight + 48
            ReadyPage {
                id: ready
                objectName: "readyPage"
                x: 24; y: 24
                width: parent.width - 48
                trainer: root.model
                kivoraPalette: root.kivoraPalette
            }
        }
    }
    Component {
        id: resultPage
        Item {
            implicitHeight: result.implicitHeight + 48
            RoundResultPage {
                id: result
                objectName: "resultPage"
                x: 24; y: 24
                width: parent.width - 48
                trainer: root.model
                avatar: root.viewState.childAvatar
                kivoraPalette: root.kivoraPalette
            }
        }
    }
    Component {
        id: courseCard
        Item {
            implicitHeight: card.implicitHeight + 48
            TypingCourseCard {
                id: card
                x: 24; y: 24
                width: parent.width - 48
                trainer: root.model
                kivoraPalette: root.kivoraPalette
            }
        }
    }
}
