#pragma once

#include "KivoraCore/Household/LearningSettings.h"
#include "KivoraCore/Trainer/Trainer.h"
#include "KivoraCore/Training/ProgressSnapshot.h"

#include <QString>

#include <optional>

namespace kivora {

/// One module of the learning window: a page offered as a card of the module hall and an
/// entry of the side column, with its live status line, badge and lock.
struct LearningModule {
    /// The page the module opens.
    Trainer::Page id = Trainer::Page::today;
    QString title;
    /// A symbol name of the design system's table.
    QString icon;
    /// The name of a palette colour ("brandPrimary"...).
    QString color;
    QString summary;
    QString status;
    std::optional<QString> badge;
    bool locked = false;

    /// What the module list reads of the window when it is built.
    struct Inputs {
        ProgressSnapshot progress;
        /// The child's learning settings; absent for a profile without them.
        std::optional<LearningSettings> learning;
        bool linkedToFamily = false;
        qint64 balance = 0;
        qint64 allowedSites = 0;
        /// Playable videos of the library (0 without a library).
        qint64 libraryVideos = 0;
        /// Unread family messages (0 without a family chat).
        qint64 unreadMessages = 0;
    };

    bool operator==(const LearningModule &) const = default;
};

} // namespace kivora
