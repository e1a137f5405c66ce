/*
 * Edits a working copy of one child's reward catalogue and hands the result over through a
 * callback. Catalogue setters run through changeDraft, which compares the draft before and after
 * and signals only a real difference. The new-site form stays apart from the draft until addSite
 * turns it into an entry, and picture problems are kept apart too, by gift id. submit takes in a
 * pending site, raises the saving flag and leads to store, which validates the draft and passes
 * baseline and draft to the callback. Success ends with the saved signal, a thrown exception with
 * the problem text.
 */
#include "Kivora/ParentCenter/RewardCatalogEditor.h"

#include "Kivora/DesignSystem/AfterNextFrame.h"
#include "Kivora/Learning/RewardDashboardRows.h"
#include "KivoraCore/Foundation/DurationText.h"
#include "KivoraCore/Foundation/KivoraError.h"
#include "KivoraCore/Foundation/UuidText.h"
#include "KivoraCore/Media/JPEGThumbnail.h"
#include "KivoraCore/Puzzles/MiniGameKind.h"

#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QRegularExpression>
#include <QStandardPaths>

#include <algorithm>
#include <chrono>

namespace kivora {

namespace {

QString formProblem()
{
    return QStringLiteral("请填写网站名称和完整的 HTTPS 网址。");
}

QString siteProblem()
{
    return QStringLiteral("请核对 HTTPS 地址、域名和允许的路径。");
}

/// The word the prize labels use for what pays: a won board game, a letter-rain round that
/// reaches its target, a solved Sudoku or code, the first clearing of a puzzle level.
QString outcomeWord(const MiniGameKind &kind)
{
    if (kind.boardKind())
        return QStringLiteral("胜局");
    if (kind.value() == MiniGameKind::Case::letterRain)
        return QStringLiteral("达标");
    if (kind.value() == MiniGameKind::Case::sudoku || kind.id() == u"codeBreaker")
        return QStringLiteral("解出");
    return QStringLiteral("首次通关");
}

/// The extra host names typed, split at "," and "，", trimmed of spaces, lower case.
QStringList typedHosts(const QString &text)
{
    // Accepts the ASCII comma and the full-width one that Chinese input produces; the empty piece
    // left by a doubled or trailing comma is skipped.
    static const QRegularExpression separators(QStringLiteral("[,，]"));
    QStringList hosts;
    for (const QString &piece : text.split(separators, Qt::SkipEmptyParts)) {
        QString host = piece;
        // Spaces and tabs go; a line break stays and fails the host check.
        while (!host.isEmpty() && host.front().isSpace() && host.front() != u'\n' && host.front() != u'\r')
            host.remove(0, 1);
        while (!host.isEmpty() && host.back().isSpace() && host.back() != u'\n' && host.back() != u'\r')
            host.chop(1);
        hosts.append(host.toLower());
    }
    return hosts;
}

/// The picture of `fileURL` as a gift thumbnail. Throws PairingFailure with the sentence
/// the gift form shows.
QByteArray giftThumbnail(const QUrl &fileURL)
{
    const QString unreadable = QStringLiteral("无法读取图片。");
    if (!fileURL.isLocalFile())
        throw PairingFailure(unreadable);
    QFile file(fileURL.toLocalFile());
    if (!QFileInfo(file).isFile() || !file.open(QIODevice::ReadOnly))
        throw PairingFailure(unreadable);
    // Checked before the picture is decoded, so an oversized file costs no decoding. The limit is
    // inclusive: 20 × 1024 × 1024 = 20,971,520 bytes still pass, one more is refused.
    if (file.size() > RewardCatalogEditor::maximumPictureFileBytes)
        throw PairingFailure(QStringLiteral("图片文件太大，请选择 20 MB 以内的图片。"));
    // The format is recognised from the file's content, so an image suffix on some other file does
    // not get it through.
    if (QImageReader::imageFormat(&file).isEmpty())
        throw PairingFailure(unreadable);
    return makeJPEGThumbnail(file, false, RewardCatalogEditor::picturePixelSize,
                             RewardCatalogEditor::maximumPictureBytes);
}

} // namespace

RewardCatalogEditor::RewardCatalogEditor(const RewardCatalog &catalog, Page page, std::optional<FreeVideoUsage> usage,
                                         Save save, QObject *parent)
    : QObject(parent)
    , m_page(page)
    , m_baseline(catalog)
    , m_draft(catalog)
    , m_usage(std::move(usage))
    , m_save(std::move(save))
{
    m_minuteTick.setInterval(std::chrono::minutes(1));
    // usageRows depends on the clock as well as on data: once the family day ends the figures must
    // disappear, though no setter has run.
    connect(&m_minuteTick, &QTimer::timeout, this, &RewardCatalogEditor::usageChanged);
    m_minuteTick.start();
    // canSave is derived from the draft, the site form and the saving flag, so the signals of all
    // three are forwarded to it. A new input to canSave needs its own connection here.
    connect(this, &RewardCatalogEditor::draftChanged, this, &RewardCatalogEditor::canSaveChanged);
    // The "afterSave" figure is computed from the draft's free-video limit, so the usage rows must
    // follow draft edits too.
    connect(this, &RewardCatalogEditor::draftChanged, this, &RewardCatalogEditor::usageChanged);
    connect(this, &RewardCatalogEditor::giftsChanged, this, &RewardCatalogEditor::canSaveChanged);
    connect(this, &RewardCatalogEditor::siteFormChanged, this, &RewardCatalogEditor::canSaveChanged);
    connect(this, &RewardCatalogEditor::savingChanged, this, &RewardCatalogEditor::canSaveChanged);
}

QString RewardCatalogEditor::title() const
{
    return m_page == Page::Gifts ? QStringLiteral("礼品与观看设置") : QStringLiteral("小游戏奖励");
}

bool RewardCatalogEditor::canSave() const
{
    // Blocks a second save while one is waiting for its frame or running.
    if (m_saving)
        return false;
    // A half-filled new-site form alone is a change worth saving.
    return m_draft != m_baseline || !m_siteName.isEmpty() || !m_address.isEmpty();
}

void RewardCatalogEditor::changeDraft(const std::function<void(RewardCatalog &)> &change)
{
    // The full copy is what lets the code below detect a change. A setter that clamps back to the
    // present value, or names an unknown id, therefore sends no signal.
    const RewardCatalog before = m_draft;
    change(m_draft);
    if (m_draft == before)
        return;
    if (m_draft.gifts != before.gifts)
        emit giftsChanged();
    // Only a different number of gifts counts as a list change. Editing a name or price sends
    // giftsChanged alone, so the forms built from giftIDs are not rebuilt under the parent's
    // cursor.
    if (m_draft.gifts.size() != before.gifts.size())
        emit giftListChanged();
    emit draftChanged();
}

void RewardCatalogEditor::setFreeVideoMinutes(int minutes)
{
    // Out-of-range input is pulled to the nearest limit instead of being refused: -5 becomes 0 and
    // 2000 becomes 1440. The other number setters work the same way with their own limits.
    changeDraft([&](RewardCatalog &draft) { draft.setFreeVideoLimit(std::clamp(minutes, 0, maximumDayMinutes)); });
}

void RewardCatalogEditor::setStarPrice(int tickets)
{
    changeDraft([&](RewardCatalog &draft) { draft.starPrice = std::clamp(tickets, 1, maximumStarPrice); });
}

void RewardCatalogEditor::setWeekdayMinutes(int minutes)
{
    changeDraft([&](RewardCatalog &draft) { draft.weekdayMinutes = std::clamp(minutes, 0, maximumDayMinutes); });
}

void RewardCatalogEditor::setWeekendMinutes(int minutes)
{
    changeDraft([&](RewardCatalog &draft) { draft.weekendMinutes = std::clamp(minutes, 0, maximumDayMinutes); });
}

void RewardCatalogEditor::setBankMinutes(int minutes)
{
    changeDraft([&](RewardCatalog &draft) { draft.bankMinutes = std::clamp(minutes, 1, maximumBankMinutes); });
}

void RewardCatalogEditor::setOpens(int minuteOfDay)
{
    // The last minute of the day is 1440 - 1 = 1439, that is 23:59; 1440 itself would already be
    // the next day's midnight.
    changeDraft([&](RewardCatalog &draft) { draft.opens = std::clamp(minuteOfDay, 0, maximumDayMinutes - 1); });
}

void RewardCatalogEditor::setCloses(int minuteOfDay)
{
    changeDraft([&](RewardCatalog &draft) { draft.closes = std::clamp(minuteOfDay, 0, maximumDayMinutes - 1); });
}

QVariantMap RewardCatalogEditor::usageRows(Date now) const
{
    // The day is half-open: its first instant counts as today and its end does not. Usage read
    // yesterday is thus hidden after the day changes, until the host supplies a new reading.
    const bool today = m_usage && m_usage->familyDay.start <= now && now < m_usage->familyDay.end();
    if (!today)
        return {{QStringLiteral("shown"), false}};
    const qint64 watched = m_usage->watchedMilliseconds;
    // Whole seconds left, rounded up, and nothing below a millisecond.
    const auto left = [watched](qint64 limitMinutes) {
        // With a limit of 30 minutes and 61,500 ms watched, 1,738,500 ms are left, which rounds up
        // to 1739 seconds. Watched time is rounded down to 61 seconds, so the two figures add up
        // to exactly 1800. Watching beyond the limit gives a negative number, shown as 0.
        const qint64 milliseconds = limitMinutes * 60000 - watched;
        return durationText(milliseconds < 1 ? 0 : (milliseconds + 999) / 1000);
    };
    // The preview compares the draft with the baseline, not with the usage's own limit, so it goes
    // blank again when the parent puts the old value back.
    const bool changed = m_draft.freeVideoLimit() != m_baseline.freeVideoLimit();
    return {{QStringLiteral("shown"), true},
            {QStringLiteral("watched"), durationText(watched / 1000)},
            {QStringLiteral("remaining"), left(m_usage->limitMinutes)},
            {QStringLiteral("afterSave"), changed ? left(m_draft.freeVideoLimit()) : QString()}};
}

void RewardCatalogEditor::setUsage(const std::optional<FreeVideoUsage> &usage)
{
    if (usage == m_usage)
        return;
    m_usage = usage;
    emit usageChanged();
}

QVariantList RewardCatalogEditor::sites() const
{
    QVariantList rows;
    for (const VideoEntry &site : m_draft.entries) {
        rows.append(QVariantMap{
            {QStringLiteral("id"), uuidText(site.id)}, {QStringLiteral("name"), site.name}, {QStringLiteral("url"), site.url}});
    }
    return rows;
}

void RewardCatalogEditor::setSiteName(const QString &text)
{
    setFormText(m_siteName, text);
}

void RewardCatalogEditor::setAddress(const QString &text)
{
    setFormText(m_address, text);
}

void RewardCatalogEditor::setPathPrefix(const QString &text)
{
    setFormText(m_pathPrefix, text);
}

void RewardCatalogEditor::setExtraHosts(const QString &text)
{
    setFormText(m_extraHosts, text);
}

void RewardCatalogEditor::setFormText(QString &field, const QString &text)
{
    // Returning early on equal text avoids a needless siteFormChanged, which would also trigger
    // canSaveChanged.
    if (text == field)
        return;
    field = text;
    emit siteFormChanged();
}

bool RewardCatalogEditor::canAddSite() const
{
    return !m_siteName.trimmed().isEmpty() && !m_address.isEmpty();
}

bool RewardCatalogEditor::addSite()
{
    const QString name = m_siteName.trimmed();
    // The trimmed text is both parsed here and stored below, so blanks pasted around an address
    // neither fail strict parsing nor reach the catalogue.
    const QString addressText = m_address.trimmed();
    const QUrl address(addressText, QUrl::StrictMode);
    if (name.isEmpty() || !address.isValid() || address.host().isEmpty()) {
        setProblem(formProblem());
        return false;
    }
    QStringList hosts = typedHosts(m_extraHosts);
    // The address's own host is added whether or not extra hosts were typed. EncodeUnicode gives
    // an international name in its ASCII form.
    hosts.append(address.host(QUrl::EncodeUnicode).toLower());
    // Sorting and removing duplicates makes the list independent of typing order: extra hosts "b,
    // a" with address host "a" give b, a, a and end as a, b.
    hosts.sort();
    hosts.removeDuplicates();
    const VideoEntry site = VideoEntry::create(name, addressText, hosts, m_pathPrefix.trimmed());
    if (!site.isValid()) {
        setProblem(siteProblem());
        return false;
    }
    changeDraft([&](RewardCatalog &draft) { draft.entries.append(site); });
    // The form is emptied only once the site is in the draft. If the later store fails, a repeated
    // submit finds an empty form and does not append the same site twice.
    m_siteName.clear();
    m_address.clear();
    m_pathPrefix.clear();
    m_extraHosts.clear();
    emit siteFormChanged();
    setProblem(QString());
    return true;
}

void RewardCatalogEditor::removeSite(const QString &siteID)
{
    const QUuid id(siteID);
    changeDraft([&](RewardCatalog &draft) {
        draft.entries.removeIf([&](const VideoEntry &site) { return site.id == id; });
    });
}

QStringList RewardCatalogEditor::giftIDs() const
{
    QStringList ids;
    for (const GiftItem &gift : m_draft.gifts)
        ids.append(uuidText(gift.id));
    return ids;
}

QUrl RewardCatalogEditor::pictureFolder()
{
    return QUrl::fromLocalFile(QStandardPaths::writableLocation(QStandardPaths::PicturesLocation));
}

QVariantList RewardCatalogEditor::gifts() const
{
    QVariantList rows;
    for (const GiftItem &gift : m_draft.gifts)
        rows.append(giftRow(uuidText(gift.id)));
    return rows;
}

QVariantMap RewardCatalogEditor::giftRow(const QString &giftID) const
{
    // Text that is no UUID becomes the null id, which normally matches no gift and yields the
    // empty row.
    const QUuid id(giftID);
    const auto found = std::find_if(m_draft.gifts.cbegin(), m_draft.gifts.cend(),
                                    [&](const GiftItem &gift) { return gift.id == id; });
    if (found == m_draft.gifts.cend())
        return {};
    const GiftItem &gift = *found;
    return {
        {QStringLiteral("id"), uuidText(gift.id)},
        {QStringLiteral("name"), gift.name},
        {QStringLiteral("title"), gift.name.isEmpty() ? QStringLiteral("新礼品") : gift.name},
        {QStringLiteral("details"), gift.details.value_or(QString())},
        {QStringLiteral("price"), int(gift.price)},
        {QStringLiteral("stock"), int(gift.stock)},
        {QStringLiteral("priceText"), QStringLiteral("价格 %1 张心愿券").arg(gift.price)},
        {QStringLiteral("stockText"), QStringLiteral("总配额 %1 件").arg(gift.stock)},
        {QStringLiteral("picture"), RewardDashboardRows::pictureSource(gift.thumbnail)},
        {QStringLiteral("problem"), m_giftProblems.value(gift.id)},
    };
}

void RewardCatalogEditor::changeGift(const QString &giftID, const std::function<void(GiftItem &)> &change)
{
    const QUuid id(giftID);
    // Runs inside changeDraft, so the edit is compared and signalled like other draft edits; an id
    // without a gift changes nothing and stays silent.
    changeDraft([&](RewardCatalog &draft) {
        for (GiftItem &gift : draft.gifts) {
            if (gift.id == id)
                change(gift);
        }
    });
}

void RewardCatalogEditor::addGift()
{
    // The new gift changes the list's length, so giftListChanged is sent and the page gets a form
    // for it.
    changeDraft([](RewardCatalog &draft) { draft.gifts.append(GiftItem::make(QString(), 10, 1)); });
}

void RewardCatalogEditor::removeGift(const QString &giftID)
{
    const QUuid id(giftID);
    changeDraft([&](RewardCatalog &draft) {
        draft.gifts.removeIf([&](const GiftItem &gift) { return gift.id == id; });
    });
}

void RewardCatalogEditor::setGiftName(const QString &giftID, const QString &name)
{
    changeGift(giftID, [&](GiftItem &gift) { gift.name = name; });
}

void RewardCatalogEditor::setGiftDetails(const QString &giftID, const QString &details)
{
    changeGift(giftID, [&](GiftItem &gift) { gift.details = details; });
}

void RewardCatalogEditor::setGiftPrice(const QString &giftID, int price)
{
    changeGift(giftID, [&](GiftItem &gift) { gift.price = std::clamp(price, 1, maximumGiftPrice); });
}

void RewardCatalogEditor::setGiftStock(const QString &giftID, int stock)
{
    changeGift(giftID, [&](GiftItem &gift) { gift.stock = std::clamp(stock, 0, maximumGiftStock); });
}

void RewardCatalogEditor::importGiftPicture(const QString &giftID, const QUrl &fileURL)
{
    const QUuid id(giftID);
    // Without this check, a picture chosen for a gift that has since been removed would leave a
    // problem text under an id no row shows.
    const bool known = std::any_of(m_draft.gifts.cbegin(), m_draft.gifts.cend(),
                                   [&](const GiftItem &gift) { return gift.id == id; });
    if (!known)
        return;
    try {
        // Made before anything is changed, so an exception here leaves the old picture and the
        // draft as they were.
        const QByteArray thumbnail = giftThumbnail(fileURL);
        // An earlier refusal is cleared even when the new thumbnail equals the old one, a case in
        // which changeDraft sends no signal.
        setGiftProblem(id, QString());
        changeGift(giftID, [&](GiftItem &gift) { gift.thumbnail = thumbnail; });
    } catch (const std::exception &failure) {
        setGiftProblem(id, QString::fromUtf8(failure.what()));
    }
}

void RewardCatalogEditor::removeGiftPicture(const QString &giftID)
{
    changeGift(giftID, [](GiftItem &gift) { gift.thumbnail.reset(); });
}

void RewardCatalogEditor::setGiftProblem(const QUuid &gift, const QString &problem)
{
    // A gift without an entry reads as empty text, so clearing a problem that was never set adds
    // nothing and sends no signal.
    if (m_giftProblems.value(gift) == problem)
        return;
    m_giftProblems.insert(gift, problem);
    // The problem text is not part of the draft, so changeDraft cannot announce it, yet it appears
    // in the gift rows.
    emit giftsChanged();
}

void RewardCatalogEditor::setDailyLimit(int tickets)
{
    changeDraft([&](RewardCatalog &draft) {
        // The rewards are read, changed in one field and written back whole, which keeps the
        // prizes of the games as they are.
        GameRewards rewards = draft.effectiveGameRewards();
        rewards.dailyLimit = std::clamp(tickets, 0, maximumDailyGameLimit);
        draft.setEffectiveGameRewards(rewards);
    });
}

std::optional<MiniGameKind> RewardCatalogEditor::gameOf(const QString &gameKey)
{
    for (const MiniGameKind &kind : MiniGameKind::allCases()) {
        if (kind.id() == gameKey)
            return kind;
    }
    return std::nullopt;
}

QVariantList RewardCatalogEditor::games() const
{
    const GameRewards rewards = m_draft.effectiveGameRewards();
    QVariantList rows;
    for (const MiniGameKind &kind : MiniGameKind::allCases()) {
        // Walks the list of known games rather than stored entries, so a game without an entry of
        // its own still gets a row.
        const GamePrize prize = rewards.prize(kind);
        const QString outcome = outcomeWord(kind);
        rows.append(QVariantMap{
            {QStringLiteral("key"), kind.id()},
            {QStringLiteral("title"), kind.title()},
            {QStringLiteral("enabled"), prize.enabled},
            {QStringLiteral("medium"), int(prize.medium)},
            {QStringLiteral("high"), int(prize.high)},
            {QStringLiteral("mediumText"), QStringLiteral("中难度%1 %2 张").arg(outcome).arg(prize.medium)},
            {QStringLiteral("highText"), QStringLiteral("高难度%1 %2 张").arg(outcome).arg(prize.high)},
        });
    }
    return rows;
}

void RewardCatalogEditor::setGamePrize(const QString &gameKey, bool enabled, int medium, int high)
{
    const std::optional<MiniGameKind> kind = gameOf(gameKey);
    // An unknown key is ignored, and the draft and its signals stay untouched.
    if (!kind)
        return;
    changeDraft([&](RewardCatalog &draft) {
        GameRewards rewards = draft.effectiveGameRewards();
        rewards.setPrize(*kind, {enabled, std::clamp(medium, 0, maximumPrize), std::clamp(high, 0, maximumPrize)});
        draft.setEffectiveGameRewards(rewards);
    });
}

void RewardCatalogEditor::submit(QQuickWindow *shownIn)
{
    if (m_saving)
        return;
    // A half-filled form stops the save with addSite's problem text on show. Path prefix or extra
    // hosts alone do not count as a started site and are left out of the save.
    if ((!m_address.isEmpty() || !m_siteName.isEmpty()) && !addSite())
        return;
    // Raised before the store is scheduled, so a second click during the wait for the frame
    // returns at the top.
    m_saving = true;
    emit savingChanged();
    if (shownIn)
        AfterNextFrame::run(*shownIn, *this, [this] { store(); });
    else
        store();
}

void RewardCatalogEditor::store()
{
    bool stored = false;
    try {
        // Validation comes first, so the host is not handed a draft that breaks the rules; a
        // refusal from either step lands in the same handler.
        m_draft.validate();
        m_save(RewardCatalogEdit::between(m_baseline, m_draft));
        stored = true;
    } catch (const std::exception &failure) {
        setProblem(QString::fromUtf8(failure.what()));
    }
    // Lowered after success and failure alike, since a flag left standing would block further
    // saves. `saved` follows last, when the saving state has already ended.
    m_saving = false;
    emit savingChanged();
    if (stored)
        emit saved();
}

QString RewardCatalogEditor::durationText(qint64 seconds)
{
    // A blank between each number and its unit, as the page's other figures ("60 分钟") have.
    static const QRegularExpression unitEdge(QStringLiteral("(?<=\\d)(?=\\D)|(?<=\\D)(?=\\d)"));
    // The pattern matches positions, not characters, so the replacement only inserts blanks.
    // "1分钟30秒" has three edges between digit and non-digit and becomes "1 分钟 30 秒".
    return DurationText::wide(seconds).replace(unitEdge, QStringLiteral(" "));
}

void RewardCatalogEditor::setProblem(const QString &problem)
{
    if (problem == m_problem)
        return;
    m_problem = problem;
    emit problemChanged();
}

} // namespace kivora
