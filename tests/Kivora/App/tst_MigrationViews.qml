import QtQuick
import QtTest
import Kivora.App
import Kivora.Migration

// The migration views: the landing's cards, the banner's percentage and file counts, and
// the window's locked face.
Item {
    id: root
    width: 900
    height: 700

    Component {
        id: landingComponent
        MigrationLanding {
            width: 700
        }
    }

    Component {
        id: bannerComponent
        MigrationProgressBanner {
            width: 700
        }
    }

    Component {
        id: windowComponent
        MacMigrationWindow {
            width: 900
            height: 700
        }
    }

    TestCase {
        name: "MigrationViews"
        when: windowShown

        function findNamed(item, name) {
            if (!item)
                return null
            if (item.objectName === name)
                return item
            for (let i = 0; i < item.children.length; ++i) {
                const found = findNamed(item.children[i], name)
                if (found)
                    return found
            }
            return null
        }

        function test_landingOffersTheDirections() {
            const landing = createTemporaryObject(landingComponent, root)
            verify(findNamed(landing, "migrateToNew").visible)
            verify(findNamed(landing, "migrateFromOld").visible)
            landing.setup = true
            verify(!findNamed(landing, "migrateToNew").visible)
            verify(findNamed(landing, "migrateFromOld").visible)
            const chosen = signalSpy.createObject(root, { target: landing, signalName: "begin" })
            mouseClick(findNamed(landing, "migrateFromOld"))
            compare(chosen.count, 1)
            compare(chosen.signalArguments[0][0], false)
            landing.problem = "请先设置家长 PIN。"
            compare(findNamed(landing, "migrationLandingProblem").text, "请先设置家长 PIN。")
        }

        function test_bannerShowsTheShare() {
            const banner = createTemporaryObject(bannerComponent, root, { received: 500, total: 1000, status: "新电脑接收进度", totalFiles: 10 })
            compare(findNamed(banner, "migrationPercent").text, "50%")
            compare(findNamed(banner, "migrationFileCount").text, "共 10 个文件")
            banner.completedFiles = 3
            compare(findNamed(banner, "migrationFileCount").text, "已完成 3 / 10 个文件")
            banner.received = 2000
            compare(findNamed(banner, "migrationPercent").text, "100%")
            banner.received = -1
            verify(!findNamed(banner, "migrationPercent").visible)
            banner.finished = true
            compare(findNamed(banner, "migrationPercent").text, "100%")
            verify(!findNamed(banner, "migrationRates").visible)
        }

        function test_lockedWindowShowsTheNeutralHeadline() {
            const window = createTemporaryObject(windowComponent, root)
            compare(findNamed(window, "migrationStatus").text, "解锁后可查看本次迁移")
            compare(findNamed(window, "migrationTitle").text, "从旧电脑迁入")
            verify(findNamed(window, "migrationPIN").visible)
        }
    }

    Component {
        id: signalSpy
        SignalSpy {}
    }
}
