import QtQuick
import Kivora.DesignSystem
import Kivora.Learning
import Kivora.Practice

// The learning window's home page: the greeting with the ticket figures, today's learning
// route, the parent's latest reward or deduction, and the module hall. It changes nothing
// but the child's two stored choices; every way out is a page request to the host.
Column {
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
        width: root.width
        viewState: root.viewState
        overview: overview
        onOpenRewards: root.openPage(LearningStates.Rewards)
    }
    TodayRouteCard {
        width: root.width
        visible: !overview.routeGuideHidden
        overview: overview
        onOpenPage: page => root.openPage(page)
    }
    ParentRewardNotice {
        width: root.width
        visible: overview.hasPraise
        overview: overview
    }
    Repeater {
        model: [LearningModuleList.Study, LearningModuleList.Play, LearningModuleList.Family]
        delegate: ModuleHallSection {
            required property int modelData
            width: root.width
            viewState: root.viewState
            group: modelData
            onOpenPage: page => root.openPage(page)
        }
    }
}
