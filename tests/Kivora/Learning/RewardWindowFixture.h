#pragma once

#include "Kivora/Learning/TrainingViewState.h"
#include "KivoraCore/Foundation/Date.h"
#include "KivoraCore/Profiles/ChildProfiles.h"
#include "KivoraCore/Session/ChildSession.h"
#include "KivoraCore/Training/TrainingStore.h"
#include "KivoraCore/Wallet/RewardCatalogEdit.h"

#include <QBuffer>
#include <QDir>
#include <QImage>
#include <QUuid>

#include <memory>

namespace kivora::test {

/// A small picture of one colour, encoded in `format` ("PNG", "JPEG").
inline QByteArray encodedPicture(const char *format)
{
    QImage image(64, 64, QImage::Format_RGB32);
    image.fill(QColor(230, 120, 90));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

/// The learning window of the test child of a session in test mode, over the child's real
/// training database, with helpers that change the wallet the way a parent would: a
/// reward or deduction, and catalogue edits (gifts, price, and viewing hours all day long
/// so the tests do not depend on the hour they run at).
class RewardWindowFixture {
public:
    /// Over `session` (a session of its own when none is given); the window is shown,
    /// which opens the child's database.
    explicit RewardWindowFixture(ChildSession *session = nullptr)
        : m_ownSession(session ? nullptr : std::make_unique<ChildSession>(true))
        , m_session(session ? *session : *m_ownSession)
        , state(m_session, nullptr)
    {
        state.setProfileID(m_session.selected()->toString());
        state.shown();
        RewardCatalog catalog = store().appliedRules().catalog();
        // Equal ends: viewing hours all day long.
        catalog.opens = 0;
        catalog.closes = 0;
        editCatalog(catalog);
    }

    ~RewardWindowFixture()
    {
        if (m_ownSession)
            QDir(m_ownSession->catalog()->folder()).removeRecursively();
    }

    ChildSession &session() { return m_session; }
    Trainer &model() { return *state.model(); }
    TrainingStore &store() { return *model().store(); }
    QUuid child() const { return *m_session.selected(); }

    /// A parent's reward (positive) or deduction with its reason, then the window reloads.
    void adjust(qint64 amount, const QString &reason)
    {
        store().localAdjustment(amount, reason, QUuid::createUuid(), Date::now());
        model().refreshRewards();
    }

    /// The catalogue in force changed by a parent on this computer, then the window reloads.
    void editCatalog(const RewardCatalog &catalog)
    {
        store().saveCatalogEdit(RewardCatalogEdit::between(store().appliedRules().catalog(), catalog));
        model().refreshRewards();
    }

    /// Adds a gift to the catalogue; returns it as the catalogue keeps it.
    GiftItem addGift(const QString &name, qint64 price, qint64 stock)
    {
        RewardCatalog catalog = store().appliedRules().catalog();
        const GiftItem gift = GiftItem::make(name, price, stock);
        catalog.gifts.append(gift);
        editCatalog(catalog);
        return gift;
    }

    void setStarPrice(qint64 price)
    {
        RewardCatalog catalog = store().appliedRules().catalog();
        catalog.starPrice = price;
        editCatalog(catalog);
    }

private:
    std::unique_ptr<ChildSession> m_ownSession;
    ChildSession &m_session;

public:
    TrainingViewState state;
};

} // namespace kivora::test
