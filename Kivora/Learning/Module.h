#pragma once

#include "KivoraCore/Trainer/Trainer.h"

#include <QList>
#include <QString>

#include <functional>

namespace kivora {

/// The three groups the learning window sorts its modules into, in display order.
enum class ModuleGroup { study, play, family };

/// What the module list reads of the learning window when it is built.
struct ModuleInputs {
    /// The highest typing lesson the child may open (the progress's `unlocked`).
    int unlocked = 1;
    /// Reading of both languages is open.
    bool readingUnlock = false;
    /// Chinese follow-typing is open.
    bool inputMethodUnlock = false;
    /// The child's school grade (1 without learning settings).
    qint64 grade = 1;
    /// Wish tickets in the wallet.
    qint64 balance = 0;
    /// Library videos the child may play.
    int playableVideos = 0;
    /// Web sites the family allows for videos.
    int allowedSites = 0;
    /// Unread family messages (0 for a child without a family).
    int unreadMessages = 0;
    /// The profile is linked to a household family.
    bool hasFamily = false;
    /// Whether this program has a view for a page; a module without one is shown locked.
    std::function<bool(Trainer::Page)> canShow = [](Trainer::Page) { return true; };
};

/// One module of the learning window: a page the side column and the module hall offer,
/// with its fixed title, symbol, palette colour and summary and its live status, badge and
/// lock. A plain value, rebuilt from the window's state whenever it is shown.
struct Module {
    Q_GADGET
    Q_PROPERTY(kivora::Trainer::Page id MEMBER id CONSTANT)
    Q_PROPERTY(QString pageName READ pageName CONSTANT)
    Q_PROPERTY(QString title MEMBER title CONSTANT)
    Q_PROPERTY(QString icon MEMBER icon CONSTANT)
    Q_PROPERTY(QString colorName MEMBER colorName CONSTANT)
    Q_PROPERTY(QString summary MEMBER summary CONSTANT)
    Q_PROPERTY(QString status MEMBER status CONSTANT)
    Q_PROPERTY(QString badge MEMBER badge CONSTANT)
    Q_PROPERTY(bool locked MEMBER locked CONSTANT)

public:
    /// The page the module opens.
    Trainer::Page id = Trainer::Page::today;
    QString title;
    /// A system symbol name.
    QString icon;
    /// The name of a `KivoraPalette` colour ("brandPrimary"...).
    QString colorName;
    QString summary;
    QString status;
    /// Empty when the module has no badge.
    QString badge;
    /// The module's content is not open to the child (yet), or this program has no page
    /// for it. A locked module still opens its page, which says why it is closed.
    bool locked = false;

    /// The name of the module's page in `Trainer::Page` ("typing"...).
    QString pageName() const;
    /// The modules of `group`, in display order.
    static QList<Module> modules(ModuleGroup group, const ModuleInputs &inputs);
    /// The side column's header of `group` ("天天学习"...).
    static QString groupTitle(ModuleGroup group);
    static QList<ModuleGroup> allGroups() { return {ModuleGroup::study, ModuleGroup::play, ModuleGroup::family}; }

    bool operator==(const Module &) const = default;
};

} // namespace kivora
