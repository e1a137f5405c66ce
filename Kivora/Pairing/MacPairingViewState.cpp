/*
 * Turns the pairing model's present values into the texts and flags of the pairing page and passes
 * the page's buttons on to the model. The getters ask the model on each call and store nothing.
 * Six of the model's signals are joined into changed(), which makes QML read the properties again.
 * The pairing has to outlive this object.
 */
#include "Kivora/Pairing/MacPairingViewState.h"

#include "Kivora/Pairing/MacPairing.h"
#include "KivoraCore/Foundation/ChineseDateFormat.h"

#include <QClipboard>
#include <QCoroTask>
#include <QGuiApplication>

namespace kivora {

namespace {

void replaceClipboardText(const QString &text)
{
    QClipboard *clipboard = QGuiApplication::clipboard();
    clipboard->clear();
    clipboard->setText(text);
}

// Takes pointer and text by value, because nobody awaits this coroutine: its frame must own both
// after acceptInvitation has returned and its reference to the text has ended.
QCoro::Task<> acceptPastedInvitation(QPointer<MacPairing> pairing, QString input)
{
    if (pairing)
        co_await pairing->acceptInvitation(input);
}

} // namespace

QString pairingTimeText(const std::optional<Date> &date)
{
    if (!date)
        return {};
    return chineseFormatted(*date, DateStyle::Abbreviated, TimeStyle::Shortened, QTimeZone::systemTimeZone());
}

MacPairingViewState::MacPairingViewState(QObject *parent)
    : MacPairingViewState(MacPairing::shared(), parent)
{
}

MacPairingViewState::MacPairingViewState(MacPairing &pairing, QObject *parent)
    : QObject(parent)
    , m_pairing(&pairing)
{
    for (const auto signal : {&MacPairing::assignmentMessageChanged, &MacPairing::stateChanged,
                              &MacPairing::deviceCodeChanged, &MacPairing::lastSyncChanged, &MacPairing::acceptingChanged,
                              &MacPairing::errorChanged})
        connect(&pairing, signal, this, &MacPairingViewState::changed);
}

QString MacPairingViewState::messageLine() const
{
    // An assignment message that is present but empty still takes precedence over the status
    // message.
    return m_pairing->assignmentMessage().value_or(m_pairing->state().message);
}

bool MacPairingViewState::showsDeviceCode() const
{
    return !m_pairing->deviceCode().isEmpty();
}

QString MacPairingViewState::accountCode() const
{
    return m_pairing->state().accountCode;
}

bool MacPairingViewState::hasFamily() const
{
    return m_pairing->state().hasFamily;
}

QString MacPairingViewState::familyName() const
{
    return m_pairing->state().family;
}

QString MacPairingViewState::childName() const
{
    return m_pairing->state().child;
}

QString MacPairingViewState::macName() const
{
    return m_pairing->state().mac;
}

QString MacPairingViewState::generationText() const
{
    const qint64 generation = m_pairing->state().generation;
    // Generation 7 gives "7"; 0 and negative numbers give an empty text.
    return generation >= 1 ? QString::number(generation) : QString();
}

QString MacPairingViewState::receiptText() const
{
    return pairingTimeText(m_pairing->state().receipt);
}

QString MacPairingViewState::installationText() const
{
    // Counted in UCS-4 code points, so the cut never splits a surrogate pair. An identifier of 36
    // characters gives its first 8, one of 5 gives all 5.
    const QList<uint> characters = m_pairing->installation().toUcs4();
    return QString::fromUcs4(reinterpret_cast<const char32_t *>(characters.constData()),
                             std::min<qsizetype>(characters.size(), 8));
}

QString MacPairingViewState::lastSyncText() const
{
    return pairingTimeText(m_pairing->lastSync());
}

bool MacPairingViewState::showsLinkField() const
{
    return !m_pairing->state().sameAccount;
}

bool MacPairingViewState::accepting() const
{
    return m_pairing->accepting();
}

QString MacPairingViewState::error() const
{
    return m_pairing->error().value_or(QString());
}

void MacPairingViewState::copyDeviceCode() const
{
    replaceClipboardText(m_pairing->deviceCode());
}

void MacPairingViewState::copyAccountCode() const
{
    replaceClipboardText(m_pairing->state().accountCode);
}

void MacPairingViewState::acceptInvitation(const QString &input)
{
    // Not kept: closing the page does not stop the acceptance.
    acceptPastedInvitation(m_pairing, input);
}

void MacPairingViewState::refresh()
{
    // Cleared before the pass starts, so that an error set by the new pass is not wiped.
    m_pairing->setError(std::nullopt);
    m_pairing->refreshNow();
}

} // namespace kivora
