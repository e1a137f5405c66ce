/*
 * Keeps a draft beside the untouched baseline, clamps the numbers written to it and signals
 * draftChanged on a real change; save() hands both to the callback, whose exception becomes the
 * shown error.
 */
#include "Kivora/ParentCenter/LearningRewardEditor.h"

#include "Kivora/ParentCenter/FamilyTimeZoneChoices.h"

#include <algorithm>

namespace kivora {

LearningRewardEditor::LearningRewardEditor(const QString &childName, const LearningRewardSettings &settings,
                                           Save save, QObject *parent)
    : QObject(parent)
    , m_childName(childName)
    , m_baseline(settings)
    , m_draft(settings)
    , m_save(std::move(save))
    , m_zoneChoices(FamilyTimeZoneChoices::rows(settings.zone))
{
}

void LearningRewardEditor::setZone(const QString &zone)
{
    if (zone == m_draft.zone)
        return;
    m_draft.zone = zone;
    emit draftChanged();
}

void LearningRewardEditor::setVocabularyBatch(int tickets)
{
    const qint64 value = std::clamp(tickets, 0, maximumValue);
    // Compares the stored value, not the shown one: while the rules carry none, writing the 1
    // already on show still stores it.
    if (m_draft.awards.vocabularyBatch == value)
        return;
    m_draft.awards.setEffectiveVocabularyBatch(value);
    emit draftChanged();
}

void LearningRewardEditor::setNumber(qint64 &field, int tickets, int maximum)
{
    // Clamped before the comparison, so 1200 written to a cap already at 1000 changes and signals
    // nothing.
    const qint64 value = std::clamp(tickets, 0, maximum);
    if (value == field)
        return;
    field = value;
    emit draftChanged();
}

void LearningRewardEditor::save()
{
    try {
        m_save(m_draft, m_baseline);
    } catch (const std::exception &failure) {
        const QString text = QString::fromUtf8(failure.what());
        if (text != m_error) {
            m_error = text;
            emit errorChanged();
        }
        return;
    }
    emit saved();
}

} // namespace kivora
