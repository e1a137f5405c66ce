/*
 * Drives the tag editor model against a real library and compares the tag list, the name field,
 * the renaming mode and the message after each action. A test seeds tags through the library or
 * the model, acts through the model and reads the result back from it. Tags are picked by their
 * current position, so the order of adding and moving decides which tag a call touches.
 */
#include "Kivora/ParentVideoLibrary/TagEditorModel.h"
#include "tests/Kivora/ParentVideoLibrary/ParentVideoLibraryBench.h"
#include "tests/support/TestRegistry.h"

#include <QTest>

using namespace kivora;
using namespace kivora::test;

namespace {

QStringList tagNames(const TagEditorModel &editor)
{
    QStringList names;
    for (const QVariant &tag : editor.tags())
        names << tag.toMap().value(QStringLiteral("name")).toString();
    return names;
}

// The id must be looked up again after a move or a deletion, since the same index may then be
// another tag. The index has to be inside the list.
QString tagID(const TagEditorModel &editor, int index)
{
    return editor.tags().at(index).toMap().value(QStringLiteral("id")).toString();
}

} // namespace

// The sheet "管理标签" over a real library: each action, its failures and its mode changes.
class TagEditorTest : public QObject {
    Q_OBJECT

    std::unique_ptr<TestLibraryOwner> m_owner;

private slots:
    void init() { m_owner = std::make_unique<TestLibraryOwner>(); }
    void cleanup() { m_owner.reset(); }

    void addingTrimsAndRefusesATakenName()
    {
        TagEditorModel editor(m_owner->opened);
        editor.setName(u"  动物 \n"_qs);
        editor.saveName();
        QCOMPARE(tagNames(editor), QStringList{u"动物"_qs});
        // Success empties the field, while the refusal below keeps the typed text so that it can
        // be corrected.
        QCOMPARE(editor.name(), QString());
        editor.setName(u"动物"_qs);
        editor.saveName();
        QCOMPARE(editor.message(), u"请填写不同的标签名称。"_qs);
        QCOMPARE(editor.name(), u"动物"_qs);
        // Names that differ only in case are different tags. The empty message afterwards also
        // shows that a success clears the earlier refusal.
        editor.setName(u"Songs"_qs);
        editor.saveName();
        editor.setName(u"songs"_qs);
        editor.saveName();
        QCOMPARE(editor.message(), QString());
        QCOMPARE(tagNames(editor), (QStringList{u"动物"_qs, u"Songs"_qs, u"songs"_qs}));
    }

    void renamingKeepsThePlaceAndItsMode()
    {
        m_owner->opened->addTag(u"A"_qs);
        m_owner->opened->addTag(u"B"_qs);
        TagEditorModel editor(m_owner->opened);
        editor.beginRename(tagID(editor, 0));
        QVERIFY(editor.renaming());
        QCOMPARE(editor.name(), u"A"_qs);
        // Saving the unchanged name has to succeed, so the check for taken names must leave out
        // the tag being renamed.
        editor.saveName();
        QCOMPARE(editor.message(), QString());
        QVERIFY(!editor.renaming());
        editor.beginRename(tagID(editor, 0));
        editor.setName(u"B"_qs);
        editor.saveName();
        QCOMPARE(editor.message(), u"请填写不同的标签名称。"_qs);
        QVERIFY(editor.renaming());
        editor.setName(u"C"_qs);
        editor.saveName();
        QCOMPARE(tagNames(editor), (QStringList{u"C"_qs, u"B"_qs}));
        editor.beginRename(tagID(editor, 1));
        editor.cancelRename();
        QVERIFY(!editor.renaming());
        QCOMPARE(editor.name(), QString());
    }

    void movingAndDeleting()
    {
        for (const QString &name : {u"A"_qs, u"B"_qs, u"C"_qs})
            m_owner->opened->addTag(name);
        const QUuid tagged = m_owner->opened->tags().at(1).id;
        m_owner->opened->updateVideo(LibraryVideo::make(QUuid::createUuid(), u"V"_qs, {tagged},
                                                        LibraryWebPage::make(QUrl(u"https://v.example/1"_qs)), 10, true),
                                     false);
        TagEditorModel editor(m_owner->opened);
        // The first tag cannot move up, so this call changes nothing; the next swaps A and B,
        // giving B, A, C.
        editor.moveTag(tagID(editor, 0), -1);
        editor.moveTag(tagID(editor, 0), 1);
        QCOMPARE(tagNames(editor), (QStringList{u"B"_qs, u"A"_qs, u"C"_qs}));
        // Index 0 is now B, the tag the video carries. Renaming it first gives the deletion a
        // rename to end.
        editor.beginRename(tagID(editor, 0));
        editor.deleteTag(tagID(editor, 0));
        QVERIFY(!editor.renaming());
        QCOMPARE(editor.name(), QString());
        QCOMPARE(tagNames(editor), (QStringList{u"A"_qs, u"C"_qs}));
        QVERIFY(m_owner->opened->videos().first().tagIDs.isEmpty());
    }
};

KIVORA_REGISTER_TEST(TagEditorTest)
#include "TagEditorTest.moc"
