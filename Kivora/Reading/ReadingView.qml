import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Kivora.DesignSystem
import Kivora.Reading

// The reading trainer of one language: the running practice of the open session, a work's
// page or the catalogue, whichever the page model chooses. Its view state lives in `page`
// and starts afresh with every instance (the frame makes a new one per language).
ColumnLayout {
    id: root

    required property Trainer trainer
    property bool pinyinUnlocked: false
    property int routeKind: ReadingPageModel.CatalogRoute
    property string routeWorkID: ""
    readonly property var kivoraPalette: EnvironmentValues.kivoraPalette
    readonly property alias page: model
    readonly property color accent: model.chinese ? StorybookStyle.standardTeal(kivoraPalette)
                                                   : StorybookStyle.standardBlue(kivoraPalette)

    signal navigate(int kind, string workID)

    spacing: 16

    ReadingPageModel {
        id: model
        trainer: root.trainer
        pinyinUnlocked: root.pinyinUnlocked
        routeKind: root.routeKind
        routeWorkID: root.routeWorkID
        onNavigateRequested: (kind, workID) => root.navigate(kind, workID)
    }

    // The clock of a session stops when the page goes or the window stops being active.
    Component.onDestruction: model.pageHidden()
    Connections {
        target: root.Window.window
        ignoreUnknownSignals: true
        function onActiveChanged() {
            if (root.Window.window && !root.Window.window.active)
                model.pageHidden()
        }
    }

    Loader {
        Layout.fillWidth: true
        sourceComponent: model.content === ReadingPageModel.Practice ? practiceView
                       : model.content === ReadingPageModel.WorkPage ? workPage : catalogPage
    }

    Component {
        id: practiceView
        PracticeView {
            page: model
            accent: root.accent
        }
    }
    Component {
        id: workPage
        WorkPage {
            page: model
            accent: root.accent
        }
    }
    Component {
        id: catalogPage
        CatalogPage {
            page: model
            accent: root.accent
        }
    }
}
