import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Kivora.DesignSystem
import Kivora.Practice
import Kivora.Learning
import Kivora.Navigation

// The detail pane of the learning window: the view of the model's page in a scroll view
// that starts at its top on every page change, padded 12 on the today page and 20 on the
// others, at most 1000 wide and centred, with the model's overview error underneath.
// The ledger-recovery notice takes the place of the rewards and videos pages while it
// applies; a page this program has no view for shows its module's notice. When the page
// changes, or a step of it replaces the control that had the keyboard, the keyboard goes
// where the page's task goes on (`TaskFocusKeeper`), unless `keepsFocus` keeps it where it is.
ScrollView {
    id: root
    objectName: "learningPageSwitch"
    // A focus scope, which would report the keyboard's focus as an unnamed panel beside the
    // page's control that has it: a reader hears the control alone.
    Accessible.ignored: true

    required property TrainingViewState viewState
    // Whether the keyboard stays on `item` (outside the pane) when the page changes.
    property alias keepsFocus: taskFocus.keepsFocus
    readonly property QtObject model: viewState.model
    readonly property int page: model ? model.page : -1
    readonly property var kivoraPalette: EnvironmentValues.kivoraPalette
    readonly property real margin: page === LearningStates.Today ? 12 : 20
    readonly property real frameWidth: Math.min(availableWidth, 1000)
    // The views the pane can show.
    enum View {
        None,
        WalletRecoveryNotice,
        ModuleNotice,
        Today,
        Rewards,
        TypingCourse,
        Practice,
        Ready,
        Result,
        Map,
        Assistant,
        Videos,
        Games,
        Reading,
        Vocabulary,
        Dictionary,
        Family,
        Messages,
        Files
    }
    // Which view the pane shows; None for none.
    readonly property int shownView: {
        if (root.page === -1)
            return LearningPageSwitch.None
        if (recovery.noticeShown)
            return LearningPageSwitch.WalletRecoveryNotice
        if (!root.viewState.canShow(root.page))
            return LearningPageSwitch.ModuleNotice
        switch (root.page) {
        case LearningStates.Today:
            return LearningPageSwitch.Today
        case LearningStates.Rewards:
            // Without a training store there is no wallet to show.
            return root.model.hasStore ? LearningPageSwitch.Rewards : LearningPageSwitch.None
        case LearningStates.Typing:
            return LearningPageSwitch.TypingCourse
        case LearningStates.Tutorial:
        case LearningStates.Introduction:
        case LearningStates.Practice:
            return LearningPageSwitch.Practice
        case LearningStates.Ready:
            return LearningPageSwitch.Ready
        case LearningStates.Result:
            return root.model.roundState === LearningStates.Finished ? LearningPageSwitch.Result
                                                                     : LearningPageSwitch.None
        case LearningStates.Map:
            return LearningPageSwitch.Map
        case LearningStates.Assistant:
            return LearningPageSwitch.Assistant
        case LearningStates.Videos:
            // The child's library shows only while the child's training database is open.
            return root.model.hasStore ? LearningPageSwitch.Videos : LearningPageSwitch.None
        case LearningStates.Games:
            // The games work on the child's training database.
            return root.model.hasStore ? LearningPageSwitch.Games : LearningPageSwitch.None
        case LearningStates.Reading:
            return LearningPageSwitch.Reading
        case LearningStates.Vocabulary:
            return root.model.hasStore ? LearningPageSwitch.Vocabulary : LearningPageSwitch.None
        case LearningStates.Dictionary:
            return LearningPageSwitch.Dictionary
        case LearningStates.ConnectFamily:
            return LearningPageSwitch.Family
        case LearningStates.Messages:
            return LearningPageSwitch.Messages
        case LearningStates.Files:
            return LearningPageSwitch.Files
        }
        return LearningPageSwitch.ModuleNotice
    }

    // The component of a view made from this file, or null for a view loaded by address.
    function componentOf(view) {
        switch (view) {
        case LearningPageSwitch.Today:
            return todayPage
        case LearningPageSwitch.WalletRecoveryNotice:
            return walletRecoveryNotice
        case LearningPageSwitch.ModuleNotice:
            return moduleNotice
        case LearningPageSwitch.Ready:
            return readyPage
        case LearningPageSwitch.Result:
            return resultPage
        case LearningPageSwitch.Map:
            return mapPage
        case LearningPageSwitch.Assistant:
            return assistantPage
        case LearningPageSwitch.Games:
            return gamesPage
        case LearningPageSwitch.Reading:
            return readingPage
        case LearningPageSwitch.Videos:
            return videosPage
        case LearningPageSwitch.Vocabulary:
            return vocabularyPage
        case LearningPageSwitch.Dictionary:
            return dictionaryPage
        }
        return null
    }
    // The address of a page loaded when first shown, so its QML types load with it and not
    // with the window; "" for a view made from this file.
    function addressOf(view) {
        switch (view) {
        case LearningPageSwitch.TypingCourse:
            return "qrc:/qt/qml/Kivora/Learning/TypingCourseOverview.qml"
        case LearningPageSwitch.Rewards:
            return "qrc:/qt/qml/Kivora/Learning/RewardDashboardPage.qml"
        case LearningPageSwitch.Practice:
            return "qrc:/qt/qml/Kivora/Practice/PracticePage.qml"
        case LearningPageSwitch.Family:
            return "qrc:/qt/qml/Kivora/Learning/FamilyPanel.qml"
        case LearningPageSwitch.Messages:
            // The family messages page lives with the chat controller in the application's module.
            return "qrc:/qt/qml/Kivora/Chat/MacMessagesPage.qml"
        case LearningPageSwitch.Files:
            return "qrc:/qt/qml/Kivora/Files/ChildFilesPage.qml"
        }
        return ""
    }
    // Whether a page is still being made (or the page inside one of the loaders below).
    readonly property bool opening: pageFrame.waiting || pageView.status === Loader.Loading
                                    || (pageView.item !== null && pageView.item.pageStatus === Loader.Loading)

    // The module record shown by a page's notice: its module's, or the dictionary's own.
    function moduleOf(shownPage) {
        const wanted = shownPage === LearningStates.Messages ? LearningStates.ConnectFamily : shownPage
        for (const group of viewState.moduleGroups) {
            for (const module of group.modules) {
                if (module.id === wanted)
                    return module
            }
        }
        return { title: "字典", icon: "book.closed.fill", colorName: "brandGold", summary: "", status: "",
                 locked: !viewState.canShow(LearningStates.Dictionary) }
    }

    // The first properties of a page loaded by address.
    function initialProperties(view) {
        switch (view) {
        case LearningPageSwitch.TypingCourse:
        case LearningPageSwitch.Rewards:
            return { viewState: root.viewState }
        case LearningPageSwitch.Practice:
            return { objectName: "practicePage", trainer: root.model }
        case LearningPageSwitch.Family:
            return { panel: familyPanel }
        case LearningPageSwitch.Messages:
            return { objectName: "messagesPage", profile: root.viewState.profileID }
        case LearningPageSwitch.Files:
            return { objectName: "filesPage", profileId: root.viewState.profileID, managing: false }
        }
        return {}
    }

    // The bindings and signals of a page loaded by address, once it is made.
    function connectPage(view, page) {
        if (view === LearningPageSwitch.Practice)
            page.pendingLeave = Qt.binding(() => root.viewState.leaveGuard.pending)
        else if (view === LearningPageSwitch.Rewards)
            page.openLibrary.connect(() => root.viewState.openVideoLibrary())
    }

    // The view the loader was last given.
    property int loadedView: LearningPageSwitch.None
    // Whether the loader made a page yet.
    property bool madeFirstPage: false

    function showView() {
        if (root.loadedView === root.shownView)
            return
        const first = root.loadedView === LearningPageSwitch.None
        root.loadedView = root.shownView
        // Both emptied first: a loader given a component keeps its last address and would
        // take the same address again for no change.
        pageView.source = ""
        pageView.sourceComponent = null
        // A page change answers the click with the opening indicator on the next frame and
        // makes the page after it; the window's first page is made at once.
        if (first) {
            makeView()
        } else {
            pageFrame.waiting = true
            pageFrame.request()
        }
    }

    function makeView() {
        pageFrame.waiting = false
        const address = root.addressOf(root.loadedView)
        if (address)
            pageView.setSource(address, initialProperties(root.loadedView))
        else
            pageView.sourceComponent = root.componentOf(root.loadedView)
        memoryRelease.pageChanged()
    }

    contentWidth: availableWidth
    clip: true
    onPageChanged: {
        root.ScrollBar.vertical.position = 0
        taskFocus.pageChanged()
    }
    onShownViewChanged: showView()
    // Back from another screen of the window (the parent centre), the page takes the keyboard.
    onVisibleChanged: {
        if (root.visible && root.madeFirstPage)
            taskFocus.shown()
    }
    Component.onCompleted: showView()

    // What the page left behind goes back once the new one has been made.
    PageMemoryRelease {
        id: memoryRelease
    }

    WalletRecoveryState {
        id: recovery
        viewState: root.viewState
    }
    // Lives as long as the window: the chosen game and board size stay when the page is left.
    FamilyPanelState {
        id: familyPanel
        viewState: root.viewState
    }

    Item {
        width: root.availableWidth
        implicitHeight: pageContent.implicitHeight + 2 * root.margin

        // Inside the pane's one content item, which gives the scroll view its size: a second
        // item beside it would leave the pane with no content height, and nothing to scroll.
        TaskFocusKeeper {
            id: taskFocus
            area: pageView
            ready: !root.opening
        }

        NextFrame {
            id: pageFrame
            // A page change waits for its frame; later changes in the wait share it.
            property bool waiting: false
            onShown: {
                if (waiting)
                    root.makeView()
            }
        }

        ColumnLayout {
            id: pageContent
            x: (root.availableWidth - root.frameWidth) / 2 + root.margin
            y: root.margin
            width: root.frameWidth - 2 * root.margin
            spacing: 14

            Loader {
                id: pageView
                objectName: "pageView"
                Layout.fillWidth: true
                // A page is made a little at a time between frames: the click that asked for
                // it is answered on the next frame, and the pane shows that it is opening.
                // The window's first page is made at once, for the window's first picture.
                asynchronous: root.madeFirstPage
                onLoaded: {
                    root.madeFirstPage = true
                    root.connectPage(root.shownView, item)
                }
            }
            BusyIndicator {
                objectName: "pageOpening"
                Layout.alignment: Qt.AlignHCenter
                Layout.topMargin: 40
                visible: root.opening
                running: visible
                Accessible.name: "正在打开"
            }
            Text {
                objectName: "overviewError"
                // The games page shows it under its shelf.
                visible: text !== "" && root.page !== LearningStates.Games
                Layout.fillWidth: true
                text: root.model ? root.model.overviewError : ""
                textFormat: Text.PlainText
                color: root.kivoraPalette.inkSecondary
                font.pixelSize: StorybookStyle.calloutSize
                wrapMode: Text.Wrap
            }
        }
    }

    Component {
        id: todayPage
        TodayPage {
            viewState: root.viewState
            onOpenPage: page => root.viewState.openPage(page)
        }
    }
    Component {
        id: walletRecoveryNotice
        WalletRecoveryNotice {
            viewState: root.viewState
        }
    }
    Component {
        id: moduleNotice
        ModuleNotice {
            module: root.moduleOf(root.page)
        }
    }
    // Loaded by address, so the web engine behind it is loaded only when the map is shown.
    Component {
        id: mapPage
        Item {
            implicitHeight: Math.max(320, root.availableHeight - 2 * root.margin)
            readonly property int pageStatus: mapLoader.status
            Loader {
                id: mapLoader
                objectName: "mapPage"
                anchors.fill: parent
                asynchronous: true
                source: "qrc:/qt/qml/Kivora/Map/BaiduMapPage.qml"
            }
        }
    }
    // The AI chat fills the pane and scrolls its own transcript. Loaded by address: the
    // assistant's module sits beside this one. A new child gets a new page.
    Component {
        id: assistantPage
        Item {
            implicitHeight: Math.max(480, root.availableHeight - 2 * root.margin)
            Loader {
                objectName: "assistantPage"
                anchors.fill: parent
                readonly property string childID: root.viewState.profileID
                onChildIDChanged: {
                    source = ""
                    source = "qrc:/qt/qml/Kivora/Assistant/ChildAIChat.qml"
                }
                Component.onCompleted: source = "qrc:/qt/qml/Kivora/Assistant/ChildAIChat.qml"
                onLoaded: {
                    item.profileID = root.viewState.profileID
                    item.nickname = Qt.binding(() => root.viewState.childName)
                    item.grade = Qt.binding(() => root.viewState.assistantGrade)
                    item.trainer = Qt.binding(() => root.model)
                }
            }
        }
    }
    // The mini-game area fills the pane; its pages scroll on their own.
    Component {
        id: gamesPage
        Item {
            implicitHeight: Math.max(420, root.availableHeight - 2 * root.margin)
            readonly property int pageStatus: gamesLoader.status
            Loader {
                id: gamesLoader
                objectName: "gamesPage"
                anchors.fill: parent
                asynchronous: true
                source: "qrc:/qt/qml/Kivora/MiniGames/MiniGames.qml"
                onLoaded: {
                    item.tabs = root.viewState.gameTabs
                    item.trainer = Qt.binding(() => root.model)
                    item.profileID = Qt.binding(() => root.viewState.profileID)
                    item.overviewError = Qt.binding(() => root.model ? root.model.overviewError : "")
                    item.refreshWallet = function () {
                        if (root.model)
                            root.model.refreshRewards()
                    }
                }
            }
        }
    }
    // The videos page fills the pane; its catalogue scrolls on its own. Loaded by address: the
    // child's video views sit beside this module and load with the page.
    Component {
        id: videosPage
        Item {
            objectName: "videosPage"
            implicitHeight: Math.max(420, root.availableHeight - 2 * root.margin)
            readonly property int pageStatus: videosLoader.status
            Loader {
                id: videosLoader
                objectName: "videosLoader"
                anchors.fill: parent
                asynchronous: true
                Component.onCompleted: setSource("qrc:/qt/qml/Kivora/ChildVideoLibrary/VideosPage.qml",
                                                 { viewState: root.viewState })
            }
        }
    }
    // Loaded by address: the reading page's module sits beside this one.
    Component {
        id: readingPage
        Loader {
            readonly property int pageStatus: status
            objectName: "readingPage"
            asynchronous: true
            source: "qrc:/qt/qml/Kivora/Reading/ReadingPage.qml"
            onLoaded: item.viewState = root.viewState
        }
    }
    // The vocabulary page follows the window's history: its route is the navigator's
    // current vocabulary route, and its own moves are recorded there.
    Component {
        id: vocabularyPage
        Loader {
            readonly property int pageStatus: status
            objectName: "vocabularyPage"
            asynchronous: true
            readonly property var current: root.viewState.navigator.current
            source: "qrc:/qt/qml/Kivora/Vocabulary/VocabularyPage.qml"
            onLoaded: {
                item.trainer = Qt.binding(() => root.model)
                item.grade = Qt.binding(() => root.viewState.grade)
                item.routeCase = Qt.binding(() => Math.max(0, AppRoutes.vocabularyCase(current)))
                item.routeWord = Qt.binding(() => AppRoutes.vocabularyWordOf(current))
                item.navigate.connect((routeCase, word) => {
                    const routes = [AppRoutes.vocabularyHome(), AppRoutes.vocabularyShelf(),
                                    AppRoutes.vocabularyWord(word), AppRoutes.vocabularySession()]
                    root.viewState.navigator.request(routes[routeCase])
                })
                item.walletChanged.connect(() => {
                    if (root.model)
                        root.model.refreshRewards()
                })
            }
        }
    }
    Component {
        id: dictionaryPage
        Loader {
            readonly property int pageStatus: status
            objectName: "dictionaryPage"
            asynchronous: true
            source: "qrc:/qt/qml/Kivora/Vocabulary/DictionaryPage.qml"
        }
    }
    Component {
        id: readyPage
        StorybookCard {
            accent: root.kivoraPalette.inkSecondary
            padding: 20
            ReadyPage {
                objectName: "readyPage"
                width: parent.width
                trainer: root.model
            }
        }
    }
    Component {
        id: resultPage
        StorybookCard {
            accent: root.kivoraPalette.inkSecondary
            padding: 20
            RoundResultPage {
                objectName: "resultPage"
                width: parent.width
                trainer: root.model
                avatar: root.viewState.childAvatar
            }
        }
    }
}
