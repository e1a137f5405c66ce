#pragma once

#include "KivoraCore/Wallet/FreeVideoUsage.h"
#include "KivoraCore/Wallet/RewardCatalog.h"
#include "KivoraCore/Wallet/RewardCatalogEdit.h"

#include <QHash>
#include <QObject>
#include <QQuickWindow>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QUrl>
#include <QVariantList>
#include <QVariantMap>
#include <QtQmlIntegration/qqmlintegration.h>

#include <functional>
#include <optional>

namespace kivora {

class MiniGameKind;

/// The sheet in which a parent edits what one child's wish tickets buy and how the child
/// may watch: gifts with pictures, prices and stock, the minute price, the daily viewing
/// limits, the viewing period, the free-video time, the allowed sites ("礼品与观看设置"), and
/// the tickets mini-game wins pay ("小游戏奖励"). It works on a copy of the catalogue and
/// writes nothing itself: the save hands the host the change as the catalogue before and
/// after. Every number is kept inside the range the wallet's rule check allows. GUI thread.
class RewardCatalogEditor : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The local family panel opens the catalogue editor.")
    Q_PROPERTY(Page page READ page CONSTANT)
    Q_PROPERTY(QString title READ title CONSTANT)
    Q_PROPERTY(bool saving READ saving NOTIFY savingChanged)
    Q_PROPERTY(bool canSave READ canSave NOTIFY canSaveChanged)
    Q_PROPERTY(QString problem READ problem NOTIFY problemChanged)
    // Viewing.
    Q_PROPERTY(int freeVideoMinutes READ freeVideoMinutes WRITE setFreeVideoMinutes NOTIFY draftChanged)
    Q_PROPERTY(int starPrice READ starPrice WRITE setStarPrice NOTIFY draftChanged)
    Q_PROPERTY(int weekdayMinutes READ weekdayMinutes WRITE setWeekdayMinutes NOTIFY draftChanged)
    Q_PROPERTY(int weekendMinutes READ weekendMinutes WRITE setWeekendMinutes NOTIFY draftChanged)
    Q_PROPERTY(int bankMinutes READ bankMinutes WRITE setBankMinutes NOTIFY draftChanged)
    /// Minutes of the day, 0 to 1439.
    Q_PROPERTY(int opens READ opens WRITE setOpens NOTIFY draftChanged)
    Q_PROPERTY(int closes READ closes WRITE setCloses NOTIFY draftChanged)
    /// {shown, watched, remaining, afterSave} of today's free video; afterSave empty when hidden.
    Q_PROPERTY(QVariantMap usageRows READ usageRows NOTIFY usageChanged)
    // Allowed sites and the new-site form.
    /// {id, name, url} per allowed site, in list order.
    Q_PROPERTY(QVariantList sites READ sites NOTIFY draftChanged)
    Q_PROPERTY(QString siteName READ siteName WRITE setSiteName NOTIFY siteFormChanged)
    Q_PROPERTY(QString address READ address WRITE setAddress NOTIFY siteFormChanged)
    Q_PROPERTY(QString pathPrefix READ pathPrefix WRITE setPathPrefix NOTIFY siteFormChanged)
    Q_PROPERTY(QString extraHosts READ extraHosts WRITE setExtraHosts NOTIFY siteFormChanged)
    Q_PROPERTY(bool canAddSite READ canAddSite NOTIFY siteFormChanged)
    // Gifts.
    /// The gifts' ids in list order; changes only when a gift is added or removed, so that
    /// each gift's form keeps its state while the gift is edited.
    Q_PROPERTY(QStringList giftIDs READ giftIDs NOTIFY giftListChanged)
    /// {id, name, title, details, price, stock, priceText, stockText, picture, problem} per gift.
    Q_PROPERTY(QVariantList gifts READ gifts NOTIFY giftsChanged)
    /// Where the file dialog for a gift picture starts: the user's pictures folder.
    Q_PROPERTY(QUrl pictureFolder READ pictureFolder CONSTANT)
    // Game rewards.
    Q_PROPERTY(int dailyLimit READ dailyLimit WRITE setDailyLimit NOTIFY draftChanged)
    /// {key, title, enabled, medium, high, mediumText, highText} per game, in shelf order.
    Q_PROPERTY(QVariantList games READ games NOTIFY draftChanged)

public:
    enum class Page { Gifts, Games };
    Q_ENUM(Page)

    /// Hands the host the change; throws with the sentence to show when it is refused.
    using Save = std::function<void(const RewardCatalogEdit &)>;

    // The ranges of the controls: the limits of the wallet's rule check.
    static constexpr int maximumDayMinutes = 1440;
    static constexpr int maximumStarPrice = 1000;
    static constexpr int maximumBankMinutes = 120;
    static constexpr int maximumDailyGameLimit = 1000;
    static constexpr int maximumPrize = 100;
    static constexpr int maximumGiftPrice = 100000;
    static constexpr int maximumGiftStock = 10000;
    // What a gift picture may be: the file read, and the thumbnail stored.
    static constexpr qint64 maximumPictureFileBytes = 20 * 1024 * 1024;
    static constexpr int picturePixelSize = 224;
    static constexpr qint64 maximumPictureBytes = 32768;

    RewardCatalogEditor(const RewardCatalog &catalog, Page page, std::optional<FreeVideoUsage> usage, Save save,
                        QObject *parent = nullptr);

    Page page() const { return m_page; }
    QString title() const;
    bool saving() const { return m_saving; }
    bool canSave() const;
    QString problem() const { return m_problem; }
    const RewardCatalog &draft() const { return m_draft; }
    const RewardCatalog &baseline() const { return m_baseline; }

    int freeVideoMinutes() const { return int(m_draft.freeVideoLimit()); }
    void setFreeVideoMinutes(int minutes);
    int starPrice() const { return int(m_draft.starPrice); }
    void setStarPrice(int tickets);
    int weekdayMinutes() const { return int(m_draft.weekdayMinutes); }
    void setWeekdayMinutes(int minutes);
    int weekendMinutes() const { return int(m_draft.weekendMinutes); }
    void setWeekendMinutes(int minutes);
    int bankMinutes() const { return int(m_draft.bankMinutes); }
    void setBankMinutes(int minutes);
    int opens() const { return int(m_draft.opens); }
    void setOpens(int minuteOfDay);
    int closes() const { return int(m_draft.closes); }
    void setCloses(int minuteOfDay);

    /// The free-video figures shown at `now`.
    QVariantMap usageRows(Date now) const;
    QVariantMap usageRows() const { return usageRows(Date::now()); }
    /// The usage the host read last; none hides the figures.
    void setUsage(const std::optional<FreeVideoUsage> &usage);

    QVariantList sites() const;
    QString siteName() const { return m_siteName; }
    void setSiteName(const QString &text);
    QString address() const { return m_address; }
    void setAddress(const QString &text);
    QString pathPrefix() const { return m_pathPrefix; }
    void setPathPrefix(const QString &text);
    QString extraHosts() const { return m_extraHosts; }
    void setExtraHosts(const QString &text);
    bool canAddSite() const;

    QStringList giftIDs() const;
    static QUrl pictureFolder();
    QVariantList gifts() const;
    /// One gift's row of `gifts`; empty for an id no gift has.
    Q_INVOKABLE QVariantMap giftRow(const QString &giftID) const;

    int dailyLimit() const { return int(m_draft.effectiveGameRewards().dailyLimit); }
    void setDailyLimit(int tickets);
    QVariantList games() const;

    /// "加入网站": appends the site of the new-site form; false (with `problem` set and the
    /// form kept) when the form is incomplete or the site fails the site check.
    Q_INVOKABLE bool addSite();
    /// "移除": every site with this id leaves the working copy.
    Q_INVOKABLE void removeSite(const QString &siteID);

    /// "添加礼品": a new gift at the end, with no name, price 10 and stock 1.
    Q_INVOKABLE void addGift();
    /// "下架礼品": every gift with this id leaves the working copy.
    Q_INVOKABLE void removeGift(const QString &giftID);
    Q_INVOKABLE void setGiftName(const QString &giftID, const QString &name);
    /// Whatever is typed is kept, an emptied description as empty text.
    Q_INVOKABLE void setGiftDetails(const QString &giftID, const QString &details);
    Q_INVOKABLE void setGiftPrice(const QString &giftID, int price);
    Q_INVOKABLE void setGiftStock(const QString &giftID, int stock);
    /// The picture file chosen in the file dialog becomes the gift's thumbnail; a file that
    /// is not a readable image or is too large leaves the old picture and sets the gift's
    /// problem text.
    Q_INVOKABLE void importGiftPicture(const QString &giftID, const QUrl &fileURL);
    /// "移除图片".
    Q_INVOKABLE void removeGiftPicture(const QString &giftID);

    /// Writes one game's prize; a prize equal to the game's default removes its entry.
    Q_INVOKABLE void setGamePrize(const QString &gameKey, bool enabled, int medium, int high);

    /// "保存": adds a half-typed site first, checks the catalogue with the wallet's rule
    /// check and hands the host the change. Emits `saved` when the host stored it; on any
    /// refusal `problem` holds the sentence and the working copy stays. Given the sheet's
    /// window, the check and the host's store wait until that window has shown the saving
    /// state, so the click is answered on the screen before the store blocks.
    Q_INVOKABLE void submit(QQuickWindow *shownIn = nullptr);

    /// A whole number of seconds spelt out in Chinese hours, minutes and seconds, a blank
    /// either side of each unit: "1 分钟 30 秒", "0 秒".
    static QString durationText(qint64 seconds);

signals:
    void savingChanged();
    void canSaveChanged();
    void problemChanged();
    void draftChanged();
    void giftsChanged();
    void giftListChanged();
    void usageChanged();
    void siteFormChanged();
    /// The host stored the change: the sheet closes.
    void saved();

private:
    /// Applies `change` to the working copy and tells the views.
    void changeDraft(const std::function<void(RewardCatalog &)> &change);
    /// Applies `change` to every gift of the working copy with this id.
    void changeGift(const QString &giftID, const std::function<void(GiftItem &)> &change);
    void setProblem(const QString &problem);
    /// The check and the host's store of a save under way; ends the saving state.
    void store();
    /// Writes one field of the new-site form.
    void setFormText(QString &field, const QString &text);
    void setGiftProblem(const QUuid &gift, const QString &problem);
    static std::optional<MiniGameKind> gameOf(const QString &gameKey);

    const Page m_page;
    const RewardCatalog m_baseline;
    RewardCatalog m_draft;
    std::optional<FreeVideoUsage> m_usage;
    const Save m_save;
    QString m_siteName;
    QString m_address;
    QString m_pathPrefix;
    QString m_extraHosts;
    QString m_problem;
    /// The last picture problem of each gift's form.
    QHash<QUuid, QString> m_giftProblems;
    bool m_saving = false;
    /// Rebuilds the free-video figures at each minute.
    QTimer m_minuteTick;
};

} // namespace kivora
