import QtQuick
import Kivora.DesignSystem
import Kivora.App
import Kivora.Learning

// The root of the training window: the learning window of the child who learns now, and
// the profile chooser while nobody does.
Item {
    id: root

    readonly property string learnerID: ChildSessionModel.learnerID

    // A new learning window, with a new model, for every child who starts learning.
    function loadLearningView() {
        learning.sourceComponent = null
        if (learnerID !== "")
            learning.sourceComponent = learningView
    }

    onLearnerIDChanged: loadLearningView()
    Component.onCompleted: loadLearningView()

    Loader {
        id: learning
        objectName: "learningView"
        anchors.fill: parent
        visible: status === Loader.Ready
    }

    Component {
        id: learningView
        TrainingView {
            profileID: root.learnerID
            canSwitchChild: ChildSessionModel.profiles.count >= 2
            onSwitchChild: ChildSessionModel.signOut("切换孩子")
            onOpenParentCenter: KivoraMacApp.openSettings()
        }
    }

    ProfileChooser {
        objectName: "profileChooser"
        anchors.fill: parent
        visible: learning.status !== Loader.Ready && !startProblem.visible
    }

    // The parent entry is the learning window's: the settings window behind its PIN check.
    StartProblemPage {
        id: startProblem
        objectName: "startProblemPage"
        anchors.fill: parent
        visible: problem !== ChildSessionModel.NoProblem
        problem: ChildSessionModel.startProblem
        message: ChildSessionModel.error
        onRetryRequested: ChildSessionModel.retryStart()
        onParentCenterRequested: KivoraMacApp.openSettings()
    }
}
