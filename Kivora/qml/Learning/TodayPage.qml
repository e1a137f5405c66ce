import QtQuick
import QtQuick.Layouts
import Kivora.DesignSystem
import Kivora.Learning
import Kivora.Practice

// The learning window's home page: the greeting with the ticket figures, today's learning
// route, the parent's latest reward or deduction, and the module hall. It changes nothing
// but the child's two stored choices; every way out is a page request to the host.
ColumnLayout {
    id: root

    required property TrainingViewState viewState

    // The child asked for a page (a LearningStates.Page).
    signal openPage(int page)

    objectName: "todayPage"
    spacing: 16

    TodayOverview {
        id: overview
        viewState: root.viewState
    }

    TodayHeroHeader {
        Layout.fillWidth: true
        viewState: root.viewState
        overview: overview
        onOpenRewards: root.openPage(LearningStates.Rewards)
    }
    TodayRouteCard {
        Layout.fillWidth: true
        visible: !overview.routeGuideHidden
        overview: overview
        onOpenPage: page => root.openPage(page)
    }
    ParentRewardNotice {
        Layout.fillWidth: true
        visible: overview.hasPraise
        overview: overview
    }
    Repeater {
        model: [LearningModuleList.Study, LearningModuleList.Play, LearningModuleList.Family]
        delegate: ModuleHallSection {
            required property int modelData
            Layout.fillWidth: true
            Layout.topMargin: 4
            viewState: root.viewState
            group: modelData
            onOpenPage: page => root.openPage(page)
        }
    }
}
