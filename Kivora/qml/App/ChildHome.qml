import QtQuick
import Kivora.DesignSystem
import Kivora.App

// The root of the training window: the learning window of the child who learns now, and
// the profile chooser while nobody does (or while the learning window cannot be shown).
Item {
    id: root

    readonly property string learnerID: ChildSessionModel.learnerID
    readonly property url learningViewUrl: "qrc:/qt/qml/Kivora/Learning/TrainingView.qml"

    function loadLearningView() {
        if (learnerID === "")
            learning.source = ""
        else
            learning.setSource(learningViewUrl, { profileID: learnerID })
    }

    onLearnerIDChanged: loadLearningView()
    Component.onCompleted: loadLearningView()

    Loader {
        id: learning
        objectName: "learningView"
        anchors.fill: parent
        visible: status === Loader.Ready
    }

    ProfileChooser {
        objectName: "profileChooser"
        anchors.fill: parent
        visible: learning.status !== Loader.Ready
    }
}
