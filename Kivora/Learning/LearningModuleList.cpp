#include "Kivora/Learning/LearningModuleList.h"

#include "Kivora/Learning/LearningUnlocks.h"
#include "Kivora/Learning/TrainingViewState.h"
#include "KivoraCore/Puzzles/MiniGameKind.h"
#include "KivoraCore/Session/ChildSession.h"
#include "KivoraCore/Typing/Lesson.h"

#include <algorithm>

namespace kivora {

namespace {

using ModulePage = Trainer::Page;

QString typingStatus(int unlocked)
{
    const QList<Lesson> &lessons = Lesson::all();
    const int position = std::clamp(unlocked - 1, 0, int(lessons.size()) - 1);
    return QStringLiteral("L%1 · %2").arg(unlocked).arg(lessons.at(position).name);
}

LearningModule typingModule(const LearningModule::Inputs &inputs)
{
    const int unlocked = inputs.progress.unlocked;
    return {ModulePage::typing, "键盘指法", "keyboard", "brandPrimary", "让十根手指找到自己的位置，一起闯过五级指法课。",
            typingStatus(unlocked), QStringLiteral("L%1").arg(unlocked), false};
}

LearningModule readingModule(const LearningModule::Inputs &inputs)
{
    const bool reading = LearningUnlocks::reading(inputs.learning, inputs.progress);
    const bool inputMethod = LearningUnlocks::inputMethod(inputs.learning);
    const QString status = reading ? QStringLiteral("中英文跟打")
                           : inputMethod ? QStringLiteral("中文跟打")
                                         : QStringLiteral("通关 L4 解锁");
    return {ModulePage::reading, "打字练习", "character.textbox", "brandWarm", "跟打短文和诗词，在字里行间读懂故事。",
            status, std::nullopt, !reading && !inputMethod};
}

LearningModule vocabularyModule(const LearningModule::Inputs &inputs)
{
    const qint64 grade = inputs.learning ? inputs.learning->grade : 1;
    const QString status = QStringLiteral("%1 年级").arg(grade);
    return {ModulePage::vocabulary, "背单词", "character.book.closed.fill", "brandMint",
            "看图识词、听读发音，再来复习学过的词。", status, status, false};
}

QList<LearningModule> studyModules(const LearningModule::Inputs &inputs)
{
    return {typingModule(inputs), readingModule(inputs), vocabularyModule(inputs),
            {ModulePage::assistant, "AI 对话", "sparkles", "brandPrimary", "把好奇的问题说出来，和 AI 一起探索。", "问答伙伴",
             std::nullopt, false}};
}

QList<LearningModule> playModules(const LearningModule::Inputs &inputs)
{
    const QString videos = QStringLiteral("%1 部视频 · %2 个网站").arg(inputs.libraryVideos).arg(inputs.allowedSites);
    const QString games = QStringLiteral("%1 款益智游戏").arg(MiniGameKind::allCases().size());
    return {{ModulePage::rewards, "我的奖励", "ticket.fill", "brandGold", "用心愿券换一份礼物，或兑换观看时长。",
             QStringLiteral("%1 张心愿券").arg(inputs.balance), QStringLiteral("%1 张").arg(inputs.balance), false},
            {ModulePage::videos, "视频库", "film.stack", "brandCoral", "看看家长收藏的视频和允许访问的网站。", videos,
             std::nullopt, false},
            {ModulePage::games, "小游戏", "gamecontroller.fill", "brandMint", "棋类对战、益智闯关与字母雨", games, std::nullopt,
             false}};
}

LearningModule connectFamilyModule(const LearningModule::Inputs &inputs)
{
    const qint64 unread = inputs.linkedToFamily ? inputs.unreadMessages : 0;
    const QString status = unread >= 1          ? QStringLiteral("%1 条未读").arg(unread)
                           : inputs.linkedToFamily ? QStringLiteral("已连接家庭")
                                                   : QStringLiteral("可选");
    const std::optional<QString> badge = unread >= 1 ? std::optional(QString::number(unread)) : std::nullopt;
    return {ModulePage::connectFamily, "连接家人", "person.2.fill", "brandCoral", "和家人聊天或一起下棋", status, badge, false};
}

QList<LearningModule> familyModules(const LearningModule::Inputs &inputs)
{
    return {{ModulePage::files, "文件库", "folder.fill", "brandWarm", "查看家长分享的资料", "图片与文档", std::nullopt, false},
            {ModulePage::map, "地图", "map.fill", "brandMint", "搜索地点、查看路线", "百度地图", std::nullopt, false},
            connectFamilyModule(inputs)};
}

} // namespace

QList<LearningModule> LearningModuleList::modules(Group group, const LearningModule::Inputs &inputs)
{
    switch (group) {
    case Group::Study:
        return studyModules(inputs);
    case Group::Play:
        return playModules(inputs);
    case Group::Family:
        return familyModules(inputs);
    }
    return {};
}

QString LearningModuleList::actionText(const LearningModule &module)
{
    switch (module.id) {
    case ModulePage::vocabulary:
        return QStringLiteral("去背单词");
    case ModulePage::reading:
        return module.locked ? QStringLiteral("查看解锁条件") : QStringLiteral("开始练习");
    case ModulePage::assistant:
        return QStringLiteral("开始对话");
    default:
        return QString();
    }
}

LearningModuleList::LearningModuleList(QObject *parent)
    : LearningModuleList(ChildSession::shared(), parent)
{
}

LearningModuleList::LearningModuleList(ChildSession &session, QObject *parent)
    : QAbstractListModel(parent)
    , m_session(session)
    , m_follower(this, {&Trainer::progressChanged, &Trainer::totalsChanged, &Trainer::rulesChanged},
                 [this] { rebuild(); })
{
    connect(&m_session, &ChildSession::profilesChanged, this, &LearningModuleList::rebuild);
}

void LearningModuleList::setViewState(TrainingViewState *viewState)
{
    if (m_follower.setViewState(viewState))
        emit viewStateChanged();
}

void LearningModuleList::setGroup(Group group)
{
    if (group == m_group)
        return;
    m_group = group;
    rebuild();
    emit groupChanged();
}

LearningModule::Inputs LearningModuleList::currentInputs() const
{
    LearningModule::Inputs inputs;
    const Trainer *model = m_follower.model();
    if (model) {
        inputs.progress = model->progress();
        inputs.balance = model->totals().balance;
        inputs.allowedSites = model->rules().allowedSites().size();
    }
    if (const TrainingViewState *window = m_follower.viewState()) {
        if (const auto profile = LearningUnlocks::profile(m_session, QUuid(window->profileIDText()))) {
            inputs.learning = profile->learning;
            inputs.linkedToFamily = profile->isLinked();
        }
    }
    // This build has neither a video library nor a family chat: no videos, no unread messages.
    return inputs;
}

void LearningModuleList::rebuild()
{
    const QList<LearningModule> modules = LearningModuleList::modules(m_group, currentInputs());
    if (modules == m_modules)
        return;
    const bool countChanges = modules.size() != m_modules.size();
    beginResetModel();
    m_modules = modules;
    endResetModel();
    if (countChanges)
        emit countChanged();
}

int LearningModuleList::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_modules.size());
}

QVariant LearningModuleList::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const LearningModule &module = m_modules.at(index.row());
    switch (role) {
    case PageRole:
        return int(module.id);
    case TitleRole:
    case Qt::DisplayRole:
        return module.title;
    case IconRole:
        return module.icon;
    case ColorRole:
        return module.color;
    case SummaryRole:
        return module.summary;
    case StatusRole:
        return module.status;
    case BadgeRole:
        return module.badge.value_or(QString());
    case LockedRole:
        return module.locked;
    case ActionTextRole:
        return actionText(module);
    default:
        return {};
    }
}

QHash<int, QByteArray> LearningModuleList::roleNames() const
{
    return {{PageRole, "page"},       {TitleRole, "title"},   {IconRole, "icon"},
            {ColorRole, "colorName"}, {SummaryRole, "summary"}, {StatusRole, "status"},
            {BadgeRole, "badge"},     {LockedRole, "locked"}, {ActionTextRole, "actionText"}};
}

} // namespace kivora
