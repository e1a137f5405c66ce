/*
 * Fills in a PINEditorForm, presses submit and checks its message, its fields and what reaches the
 * host's save. The form hands its save to a RecordingCommitter, whose commitPIN coroutine can
 * succeed, throw a sentence or wait at a gate. As a save may end after submit() has returned, the
 * tests spin the event loop with QTRY or qWait before judging the result. Methods ending in _data
 * supply the rows for the test of the same name.
 */
#include "Kivora/ParentAccess/PINEditorForm.h"
#include "KivoraCore/Foundation/KivoraError.h"
#include "tests/support/TestRegistry.h"

#include <QCoroFuture>
#include <QFuture>
#include <QPromise>
#include <QSignalSpy>
#include <QTest>

#include <memory>
#include <optional>

using namespace kivora;

namespace {

/// A host's save that records what it was given; it fails with `failure` when one is
/// set, and waits for `release()` while `holding`.
class RecordingCommitter : public PINCommitter {
public:
    // One save as the host received it. It holds a verifier, not the typed digits, so a test
    // checks the PIN through digestMatches().
    struct Call {
        QString current;
        PINVerifier verifier;
        bool reset;
    };

    // The arguments are taken by value so that the coroutine frame owns them while it is
    // suspended.
    QCoro::Task<> commitPIN(QString current, PINVerifier verifier, bool reset) override
    {
        // Recorded before any waiting or failing, so calls also counts saves that are still held
        // or that end in an error.
        calls.append({current, verifier, reset});
        if (holding) {
            // The gate has to exist before the coroutine suspends, because release() finishes
            // whatever m_gate holds at that moment.
            m_gate = std::make_shared<QPromise<void>>();
            m_gate->start();
            QFuture<void> gate = m_gate->future();
            co_await gate;
        }
        // Read after the gate, so a failure set while a save is held still applies to it.
        if (failure)
            throw PairingFailure(*failure);
    }

    // Lets the held save go on. The waiting coroutine resumes through the event loop, so callers
    // must spin it before checking the result.
    void release()
    {
        // Null until a save has been held, which makes an early release() do nothing.
        if (m_gate)
            m_gate->finish();
    }

    QList<Call> calls;
    std::optional<QString> failure;
    // Looked at once, when a save begins; clearing it later does not free a save that is already
    // waiting.
    bool holding = false;

private:
    // Replaced by each held save, so release() reaches only the latest one.
    std::shared_ptr<QPromise<void>> m_gate;
};

} // namespace

class PINEditorFormTest : public QObject {
    Q_OBJECT

private slots:
    void newPINIsCheckedBeforeItsRepetition_data()
    {
        QTest::addColumn<QString>("newPIN");
        QTest::addColumn<QString>("confirmation");
        QTest::addColumn<QString>("message");
        const QString digits = PINEditorForm::unacceptablePIN;
        QTest::newRow("three digits") << "123" << "123" << digits;
        QTest::newRow("seven digits") << "1234567" << "1234567" << digits;
        QTest::newRow("a letter") << "12a4" << "12a4" << digits;
        // These characters count as digits for QChar::isDigit(), so this row fails if the form
        // checks with that instead of 0 to 9.
        QTest::newRow("full-width digits") << QStringLiteral("１２３４") << QStringLiteral("１２３４") << digits;
        QTest::newRow("empty") << "" << "" << digits;
        // Breaks both rules at once; expecting the digits message shows that the PIN is judged
        // before its repetition.
        QTest::newRow("two digits, other repetition") << "12" << "34" << digits;
        QTest::newRow("last digit differs") << "1234" << "1235" << PINEditorForm::mismatch;
        QTest::newRow("repetition missing") << "000000" << "" << PINEditorForm::mismatch;
    }

    void newPINIsCheckedBeforeItsRepetition()
    {
        QFETCH(QString, newPIN);
        QFETCH(QString, confirmation);
        QFETCH(QString, message);
        RecordingCommitter committer;
        PINEditorForm form;
        form.setCommitter(&committer);
        form.setCurrent(QStringLiteral("2468"));
        form.setNewPIN(newPIN);
        form.setConfirmation(confirmation);
        form.submit();
        QCOMPARE(form.message(), message);
        QVERIFY(!form.busy());
        // Gives a save that was wrongly started time to arrive; without the wait, the empty list
        // would prove little.
        QTest::qWait(50);
        QVERIFY(committer.calls.isEmpty());
        QCOMPARE(form.current(), QStringLiteral("2468"));
        QCOMPARE(form.newPIN(), newPIN);
    }

    void acceptablePINsReachTheSaveOnce_data()
    {
        QTest::addColumn<QString>("pin");
        // With the three and seven digit rows above, these fix the accepted length at four to six;
        // "0000" also shows that one repeated digit is allowed.
        QTest::newRow("four") << "0000";
        QTest::newRow("five") << "13579";
        QTest::newRow("six") << "024680";
    }

    void acceptablePINsReachTheSaveOnce()
    {
        QFETCH(QString, pin);
        RecordingCommitter committer;
        PINEditorForm form;
        form.setConfigured(true);
        form.setCommitter(&committer);
        form.setNewPIN(pin);
        form.setConfirmation(pin);
        form.submit();
        // Busy must be set before submit() returns, since the second submit() below is turned away
        // by it.
        QVERIFY(form.busy());
        form.submit(); // ignored while the save runs
        QTRY_VERIFY(!form.busy());
        QCOMPARE(committer.calls.size(), 1);
        // Change mode with an empty current PIN still reaches the host.
        QCOMPARE(committer.calls[0].current, QString());
        QVERIFY(!committer.calls[0].reset);
        QVERIFY(committer.calls[0].verifier.digestMatches(pin));
        QCOMPARE(form.message(), PINEditorForm::saved);
        // Success empties both fields, whereas a failed save keeps them.
        QCOMPARE(form.newPIN(), QString());
        QCOMPARE(form.confirmation(), QString());
    }

    void aFailedSaveKeepsEverythingAndShowsTheHostsSentence()
    {
        RecordingCommitter committer;
        committer.failure = QStringLiteral("管理员 PIN 不正确。");
        PINEditorForm form;
        form.setConfigured(true);
        form.setRecovery(true);
        form.setCommitter(&committer);
        // Failing on the reset path lets the test also check that an error does not drop the form
        // back to change mode.
        form.toggleReset();
        form.setNewPIN(QStringLiteral("1357"));
        form.setConfirmation(QStringLiteral("1357"));
        form.submit();
        QTRY_VERIFY(!form.busy());
        QCOMPARE(form.message(), *committer.failure);
        QVERIFY(form.reset());
        QCOMPARE(form.newPIN(), QStringLiteral("1357"));
        QCOMPARE(form.confirmation(), QStringLiteral("1357"));
        QCOMPARE(committer.calls.size(), 1);
        QVERIFY(committer.calls[0].reset);

        // Corrected and pressed again: success ends the reset path.
        committer.failure.reset();
        // No field is filled in again, so this save works only from what the failed one left
        // behind.
        form.submit();
        QTRY_VERIFY(!form.busy());
        QCOMPARE(committer.calls.size(), 2);
        QCOMPARE(form.message(), PINEditorForm::saved);
        QVERIFY(!form.reset());
        QCOMPARE(form.primaryTitle(), QStringLiteral("修改 PIN"));
    }

    void theResetPathEmptiesTheCurrentPINAndKeepsTheNewOne()
    {
        RecordingCommitter committer;
        PINEditorForm form;
        form.setConfigured(true);
        form.setRecovery(true);
        form.setCommitter(&committer);
        form.setCurrent(QStringLiteral("2468"));
        form.setNewPIN(QStringLiteral("12"));
        form.setConfirmation(QStringLiteral("12"));
        // This refused PIN puts a message on the form, so that the clearing by toggleReset() can
        // be seen.
        form.submit();
        QCOMPARE(form.message(), PINEditorForm::unacceptablePIN);
        form.toggleReset();
        QVERIFY(form.reset());
        QCOMPARE(form.current(), QString());
        QCOMPARE(form.message(), QString());
        QCOMPARE(form.newPIN(), QStringLiteral("12"));
        QVERIFY(!form.showsCurrent());
        form.setNewPIN(QStringLiteral("8642"));
        form.setConfirmation(QStringLiteral("8642"));
        form.submit();
        QTRY_COMPARE(committer.calls.size(), 1);
        // The 2468 typed before the switch must not reach the host with a reset.
        QCOMPARE(committer.calls[0].current, QString());
        QVERIFY(committer.calls[0].reset);
    }

    void theFormIsBusyUntilTheSaveEnds()
    {
        RecordingCommitter committer;
        committer.holding = true;
        PINEditorForm form;
        form.setCommitter(&committer);
        QSignalSpy busy(&form, &PINEditorForm::busyChanged);
        form.setNewPIN(QStringLiteral("4321"));
        form.setConfirmation(QStringLiteral("4321"));
        form.submit();
        QTRY_COMPARE(committer.calls.size(), 1);
        QVERIFY(form.busy());
        QCOMPARE(form.message(), QString());
        committer.release();
        QTRY_VERIFY(!form.busy());
        // One change to busy at submit() and one back when the save ends; a third would mean the
        // state flickered.
        QCOMPARE(busy.count(), 2);
        QCOMPARE(form.message(), PINEditorForm::saved);
    }

    void aFormTakenAwayDuringTheSaveIsLeftAlone()
    {
        // The held coroutine reads the committer's members after it resumes, so the committer has
        // to outlive the release below.
        RecordingCommitter committer;
        committer.holding = true;
        auto form = std::make_unique<PINEditorForm>();
        form->setCommitter(&committer);
        form->setNewPIN(QStringLiteral("4321"));
        form->setConfirmation(QStringLiteral("4321"));
        form->submit();
        QTRY_COMPARE(committer.calls.size(), 1);
        // This is the unique_ptr's reset(), which destroys the form; it is not the form's own
        // reset state.
        form.reset();
        committer.release();
        // Lets the save finish with its form gone. Nothing is compared: the test fails by crashing
        // if the continuation touches the destroyed form.
        QTest::qWait(50);
    }

    void modesNameTheirRowsAndButtons_data()
    {
        QTest::addColumn<bool>("configured");
        QTest::addColumn<bool>("recovery");
        QTest::addColumn<bool>("reset");
        QTest::addColumn<bool>("showsCurrent");
        QTest::addColumn<QString>("primary");
        QTest::addColumn<bool>("showsSecondary");
        QTest::addColumn<QString>("secondary");
        // Recovery is on, yet no second button is expected: without a PIN there is nothing to have
        // forgotten.
        QTest::newRow("set") << false << true << false << false << "设置 PIN" << false << "";
        QTest::newRow("change") << true << true << false << true << "修改 PIN" << true << "忘记 PIN";
        QTest::newRow("change without recovery") << true << false << false << true << "修改 PIN" << false << "";
        QTest::newRow("reset") << true << true << true << false << "验证身份并重置 PIN" << true << "使用当前 PIN 修改";
    }

    void modesNameTheirRowsAndButtons()
    {
        QFETCH(bool, configured);
        QFETCH(bool, recovery);
        QFETCH(bool, reset);
        QFETCH(bool, showsCurrent);
        QFETCH(QString, primary);
        QFETCH(bool, showsSecondary);
        QFETCH(QString, secondary);
        PINEditorForm form;
        form.setConfigured(configured);
        form.setRecovery(recovery);
        if (reset)
            form.toggleReset();
        QCOMPARE(form.showsCurrent(), showsCurrent);
        QCOMPARE(form.primaryTitle(), primary);
        QCOMPARE(form.showsSecondary(), showsSecondary);
        // Rows without the button leave its title empty, and that empty title is not compared.
        if (showsSecondary)
            QCOMPARE(form.secondaryTitle(), secondary);
    }

    void theResetLabelHoldsWhenTheHostStopsReportingAPIN()
    {
        PINEditorForm form;
        form.setConfigured(true);
        form.setRecovery(true);
        form.toggleReset();
        // On its own this would lead to the "设置 PIN" label of the "set" row; a reset already under
        // way has to win.
        form.setConfigured(false);
        QCOMPARE(form.primaryTitle(), QStringLiteral("验证身份并重置 PIN"));
        QVERIFY(!form.showsCurrent());
    }
};

KIVORA_REGISTER_TEST(PINEditorFormTest)
#include "PINEditorFormTest.moc"
