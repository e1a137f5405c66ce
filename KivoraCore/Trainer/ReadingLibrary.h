#pragma once

#include "KivoraCore/Household/LearningSettings.h"
#include "KivoraCore/Training/TypingAward.h"

#include <QList>

#include <functional>
#include <memory>
#include <optional>

namespace kivora {

class TrainingStore;

/// The reading model of the passage-typing pages, as far as the learning-window model uses
/// it: the child's learning settings, the open training database and the typing awards.
/// The reading trainer derives from it and adds its catalogue and sessions in `reload`.
class ReadingLibrary {
public:
    /// Whether the window still belongs to the sign-in the model was made for.
    using Active = std::function<bool()>;

    /// Grade 1 settings and no database.
    explicit ReadingLibrary(Active active) : m_active(std::move(active)) {}
    virtual ~ReadingLibrary() = default;
    ReadingLibrary(const ReadingLibrary &) = delete;
    ReadingLibrary &operator=(const ReadingLibrary &) = delete;

    /// Written by the learning window on every change of the child's settings.
    const LearningSettings &settings() const { return m_settings; }
    void setSettings(const LearningSettings &settings) { m_settings = settings; }

    const std::shared_ptr<TrainingStore> &store() const { return m_store; }

    const QList<TypingAward> &awards() const { return m_awards; }
    void setAwards(const QList<TypingAward> &awards) { m_awards = awards; }

    /// Takes the opened database; the reading trainer also reloads what it shows from it.
    /// Throws the database's read errors.
    virtual void reload(const std::shared_ptr<TrainingStore> &store) { m_store = store; }

    /// Whether a reading session is open. The plain model never has one.
    virtual bool hasCurrentSession() const { return false; }
    /// Stores the open session's progress and, unless that failed, closes it.
    virtual void closeSession() {}
    /// The last failure of the reading pages, shown on the reading page.
    virtual std::optional<QString> error() const { return std::nullopt; }

protected:
    bool isActive() const { return !m_active || m_active(); }

private:
    Active m_active;
    LearningSettings m_settings;
    std::shared_ptr<TrainingStore> m_store;
    QList<TypingAward> m_awards;
};

} // namespace kivora
