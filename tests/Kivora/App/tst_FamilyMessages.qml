import QtQuick
import QtTest
import Kivora.App
import Kivora.Chat

// The family messages page and the conversation screen load and show their empty states:
// a profile this computer does not know gets the card asking for a parent's phone, and a
// conversation without a session shows "还没有消息" without the hint or the composer.
Item {
    id: root
    width: 900
    height: 600

    Component {
        id: pageComponent
        MacMessagesPage {
            anchors.fill: parent
            profile: "7C9E6679-7425-40DE-944B-E07FC1F90AE7"
        }
    }
    Component {
        id: conversationComponent
        ChatConversationView {
            anchors.fill: parent
            session: null
            contact: "7C9E6679-7425-40DE-944B-E07FC1F90AE7"
            title: "妈妈"
        }
    }

    function findText(item, text) {
        if (item.text !== undefined && item.text === text && item.visible)
            return item
        for (let index = 0; index < item.children.length; ++index) {
            const found = findText(item.children[index], text)
            if (found)
                return found
        }
        return null
    }

    TestCase {
        name: "FamilyMessages"
        when: windowShown

        function test_aProfileWithoutFamilyAsksForThePhone() {
            const page = createTemporaryObject(pageComponent, root)
            verify(page)
            tryVerify(() => root.findText(page, "先连接家长手机") !== null)
        }

        function test_aConversationWithoutSessionShowsItsEmptyState() {
            const screen = createTemporaryObject(conversationComponent, root)
            verify(screen)
            verify(root.findText(screen, "还没有消息") !== null)
            verify(root.findText(screen, "妈妈") !== null)
            compare(screen.conversation.contactActive, false)
            const composer = findChild(screen, "composer")
            verify(composer)
            verify(!composer.visible)
            verify(!findChild(screen, "emptyHint").visible)
        }
    }
}
