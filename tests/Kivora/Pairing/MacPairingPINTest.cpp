// The reconciliation of this computer's parent PIN with the family's admin PIN record, over
// the real keychain record and a family record store that answers what each case needs.
#include "tests/Kivora/Pairing/PairingHome.h"

#include "KivoraCore/FamilyCloud/FamilyPINStore.h"
#include "KivoraCore/ParentAccess/LocalPIN.h"
#include "tests/support/TestRegistry.h"

#include <QTest>

using namespace kivora;
using namespace kivora::test;

namespace {

/// The family's admin PIN record as the case sets it; remembers an upload.
class CasePINStore final : public FamilyPINStore {
public:
    // Empty means that the family has no PIN record, and the answer then carries no tag either.
    std::optional<PINVerifier> family;
    // Stays empty until `updateFamilyPIN` is called, so `has_value()` tells whether an upload took
    // place.
    std::optional<PINVerifier> uploaded;
    /// Runs while the record is being read (a re-binding meanwhile).
    std::function<void()> duringRead;

    QCoro::Task<FamilyPIN> familyPIN(PINBinding binding) override
    {
        // Runs before the answer is returned, so the caller has already started its pass when the
        // binding changes under it.
        if (duringRead)
            duringRead();
        co_return FamilyPIN{family, family ? std::optional<QString>(QStringLiteral("tag-1")) : std::nullopt, binding};
    }
    QCoro::Task<> updateFamilyPIN(PINVerifier verifier, FamilyPIN) override
    {
        // The record passed along is ignored; the cases only check which verifier was sent.
        uploaded = verifier;
        co_return;
    }
};

const PINVerifier &localPIN()
{
    // Built once and shared, so the comparisons do not depend on whether two `make` calls for the
    // same digits give equal verifiers.
    static const PINVerifier verifier = PINVerifier::make(QStringLiteral("2468"));
    return verifier;
}

const PINVerifier &familyPIN()
{
    static const PINVerifier verifier = PINVerifier::make(QStringLiteral("8080"));
    return verifier;
}

} // namespace

class MacPairingPINTest : public QObject {
    Q_OBJECT

private slots:
    // "local" and "family" name one of the two fixed verifiers, in `family` as in `localAfter`. An
    // empty `family` means no record, and an empty `scope` means that the stored PIN has none.
    void familyPINWinsElseTheLocalOneIsUploaded_data()
    {
        QTest::addColumn<QString>("family");
        QTest::addColumn<QString>("scope");
        QTest::addColumn<bool>("stale");
        QTest::addColumn<QString>("localAfter");
        QTest::addColumn<QString>("scopeAfter");
        QTest::addColumn<bool>("uploaded");
        const QString ours = QStringLiteral("pin-family-scope");
        QTest::newRow("same PIN, same scope") << "local" << ours << false << "local" << ours << false;
        QTest::newRow("family PIN changed") << "family" << ours << false << "family" << ours << false;
        // The one row with an upload: the family has no PIN and the stored scope equals the
        // binding's. In the next row the scope differs, so nothing is sent and the stored scope
        // stays.
        QTest::newRow("no family PIN, same scope") << "" << ours << false << "local" << ours << true;
        QTest::newRow("no family PIN, other scope") << "" << "admin-other" << false << "local" << "admin-other" << false;
        QTest::newRow("record without scope adopts it") << "family" << "" << false << "family" << ours << false;
        // The binding changes during the read, so the family's PIN is not taken over, yet the
        // missing scope is still filled in.
        QTest::newRow("stale pass still adopts the scope") << "family" << "" << true << "local" << ours << false;
    }

    void familyPINWinsElseTheLocalOneIsUploaded()
    {
        QFETCH(QString, family);
        QFETCH(QString, scope);
        QFETCH(bool, stale);
        QFETCH(QString, localAfter);
        QFETCH(QString, scopeAfter);
        QFETCH(bool, uploaded);
        PairingHome home;
        LocalPIN stored;
        stored.verifier = localPIN();
        if (!scope.isEmpty())
            stored.familyScope = scope;
        stored.save();
        CasePINStore store;
        if (family == QLatin1String("local"))
            store.family = localPIN();
        else if (family == QLatin1String("family"))
            store.family = familyPIN();
        if (stale)
            store.duringRead = [&home] { home.pairing.rebindProfiles(); };
        // Set after `stored` is saved and before the pass, which then finds both sides as the row
        // describes them.
        home.pairing.setFamilyPINs(&store);

        PINBinding binding;
        binding.scope = QStringLiteral("pin-family-scope");
        // The version is read before the call starts, so `rebindProfiles` inside the read makes it
        // outdated.
        awaitCloud(home.pairing.applyPINBinding(binding, home.pairing.version()));

        // Loaded afresh, so the checks see what was really saved and not the `stored` object
        // above.
        const LocalPIN after = LocalPIN::load();
        QCOMPARE(after.verifier, localAfter == QLatin1String("local") ? localPIN() : familyPIN());
        QCOMPARE(after.familyScope.value_or(QString()), scopeAfter);
        QCOMPARE(store.uploaded.has_value(), uploaded);
        // An upload must carry the computer's own PIN.
        if (uploaded)
            QCOMPARE(*store.uploaded, localPIN());
    }
};

KIVORA_REGISTER_TEST(MacPairingPINTest)
#include "MacPairingPINTest.moc"
