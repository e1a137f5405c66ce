import QtQuick
import QtTest
import Kivora.DesignSystem
import Kivora.Learning
import Kivora.Practice
import KivoraTest

// The ledger-recovery banner and notice of a child kept only on this computer: they come
// and go with the damaged mark, the notice only in place of the rewards and videos pages,
// and both lead to the parent centre.
Item {
    id: root
    width: 920
    height: 640

    Component {
        id: recoveryViews
        Column {
            required property var viewState
            readonly property Item banner: banner
            readonly property Item notice: notice
            width: root.width
            WalletRecoveryBanner {
                id: banner
                width: parent.width
                viewState: parent.viewState
            }
            WalletRecoveryNotice {
                id: notice
                width: parent.width
                visible: shown
                viewState: parent.viewState
            }
        }
    }
    SignalSpy {
        id: parentCentre
        signalName: "parentCenterRequested"
    }

    TestCase {
        name: "WalletRecovery"
        when: windowShown

        function findNamed(item, name) {
            if (item.objectName === name)
                return item
            for (let i = 0; i < item.children.length; ++i) {
                const found = findNamed(item.children[i], name)
                if (found)
                    return found
            }
            return null
        }

        function test_noticesFollowTheDamagedMark() {
            const window = LearningTest.newWindow("阳阳")
            const views = createTemporaryObject(recoveryViews, root, { viewState: window })
            parentCentre.target = window
            verify(!views.banner.visible)
            verify(!views.notice.shown)

            LearningTest.markWalletDamaged(window, true)
            verify(views.banner.visible)
            verify(!views.notice.shown)
            window.openPage(LearningStates.Rewards)
            verify(views.notice.shown)
            window.openPage(LearningStates.Typing)
            verify(!views.notice.shown)
            window.openPage(LearningStates.Videos)
            verify(views.notice.shown)
            verify(waitForRendering(views))

            mouseClick(findNamed(views.banner, "bannerParentCenterButton"))
            compare(parentCentre.count, 1)
            mouseClick(findNamed(views.notice, "noticeParentCenterButton"))
            compare(parentCentre.count, 2)

            LearningTest.markWalletDamaged(window, false)
            verify(!views.banner.visible)
            verify(!views.notice.shown)
        }
    }
}
