import QtQuick
import QtQuick.Layouts
import Kivora.DesignSystem
import Kivora.Navigation
import Kivora.App
import Kivora.Learning
import Kivora.Pairing
import Kivora.ParentAccess

// The root of the training window. It shows one of four screens, as `state` chooses: the
// parent centre while it is open, the learning window of the signed-in child, the profile
// chooser, or the first-run warm-up with its history buttons. A start that opened no
// profile store shows its problem page over all of them.
Item {
    id: root

    readonly property ChildHomeState home: homeState
    // The state of the learning window while it shows; null otherwise.
    readonly property TrainingViewState shownLearning: learning.visible && learning.item ? learning.item.viewState : null
    // Whether the parent centre is open in this window.
    readonly property bool parentCenterOpen: homeState.parentCenterOpen
    // The start's problem page covers the screens: they take no keys meanwhile, and
    // screen readers see only the problem, not the buttons under it.
    readonly property bool screensCovered: startProblem.visible
    // How the host enters the parent centre (ParentCenterEntry).
    readonly property int parentCenterAccess: homeState.parentCenterAccess === ChildHomeState.Authorized
                                              ? ParentCenterEntry.Authorized : ParentCenterEntry.Setup

    ChildHomeState {
        id: homeState
        admin: MacAdmin
        challengeHost: PINChallengeHost
        pairing: MacPairing
    }

    // An open parent centre closes after two idle minutes or when the program is left.
    ParentAutoLock {
        window: root.Window.window
        enabled: homeState.parentReady && (homeState.parentCenterOpen || homeState.showPairing)
        onLock: homeState.leaveParentCenter()
    }

    // A new learning window, with a new model, for every sign-in.
    function loadLearningView() {
        learning.sourceComponent = null
        if (homeState.learningKey !== "")
            learning.sourceComponent = learningView
    }

    Connections {
        target: homeState
        function onLearningKeyChanged() { root.loadLearningView() }
    }
    Component.onCompleted: loadLearningView()

    Loader {
        id: learning
        objectName: "learningView"
        anchors.fill: parent
        visible: status === Loader.Ready && homeState.screen === ChildHomeState.Learning && !root.screensCovered
        enabled: !root.screensCovered
    }

    Component {
        id: learningView
        TrainingView {
            profileID: homeState.learnerID
            canSwitchChild: homeState.canSwitchChild
            onSwitchChild: homeState.switchChild()
            onOpenParentCenter: homeState.openParentCenter()
        }
    }

    Loader {
        anchors.fill: parent
        active: homeState.screen === ChildHomeState.Chooser
        visible: !root.screensCovered
        enabled: !root.screensCovered
        sourceComponent: ProfileChooser {
            home: homeState
        }
    }

    ColumnLayout {
        anchors.fill: parent
        visible: homeState.screen === ChildHomeState.Warmup && !root.screensCovered
        enabled: !root.screensCovered
        spacing: 0

        TitleBarHistoryNavigation {
            Layout.fillWidth: true
            hidden: !parent.visible
            navigator: homeState.welcome
        }
        // Loaded by address when it shows, like the parent centre below.
        Loader {
            readonly property bool shown: homeState.screen === ChildHomeState.Warmup

            Layout.fillWidth: true
            Layout.fillHeight: true
            onShownChanged: follow()
            Component.onCompleted: follow()
            onLoaded: {
                item.practicing = Qt.binding(() => homeState.practicing)
                item.pinConfigured = Qt.binding(() => homeState.parentReady)
                item.readyToLearn = Qt.binding(() => homeState.readyToLearn)
                item.practicingRequested.connect(practicing => { homeState.practicing = practicing })
                item.openSetup.connect(homeState.openParentCenter)
            }

            function follow() {
                if (!shown) {
                    // An empty address given before the loader is complete (the screen
                    // changes while the window is made) would be loaded as a page.
                    if (status !== Loader.Null)
                        source = ""
                    return
                }
                setSource("qrc:/qt/qml/Kivora/App/PracticeWelcome.qml",
                          { practicing: homeState.practicing, pinConfigured: homeState.parentReady,
                            readyToLearn: homeState.readyToLearn })
            }
        }
    }

    // The parent centre is loaded by address when it shows: its QML types load with it, not
    // with every start of the window. Its first properties are set as it is made, so it
    // never starts with another access than the host's.
    Loader {
        readonly property bool shown: homeState.screen === ChildHomeState.ParentCenter

        anchors.fill: parent
        visible: !root.screensCovered
        enabled: !root.screensCovered
        onShownChanged: follow()
        Component.onCompleted: follow()
        onLoaded: {
            item.returnTitle = Qt.binding(() => homeState.returnTitle)
            item.access = Qt.binding(() => root.parentCenterAccess)
            item.leaveRequested.connect(homeState.leaveParentCenter)
            item.openPairingRequested.connect(() => { homeState.showPairing = true })
            item.quitRequested.connect(() => KivoraMacApp.quit())
        }

        function follow() {
            if (!shown) {
                // As the practice welcome's: nothing to empty before a page was loaded.
                if (status !== Loader.Null)
                    source = ""
                return
            }
            setSource("qrc:/qt/qml/Kivora/ParentCenter/ParentCenter.qml",
                      { returnTitle: homeState.returnTitle, access: root.parentCenterAccess })
        }
    }

    // The family pairing, over whichever screen shows.
    PairingSheet {
        shown: homeState.showPairing
        onCloseRequested: homeState.showPairing = false
    }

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
