.pragma library

// The texts of the typing practice and result pages, built from the model's values.

// A key as the instruction and the guide's caption write it: "空格" for the space bar, a
// character upper-cased (";" stays ";"), a special key's word as printed ("Enter").
function keyLabel(key) {
    if (key === " ")
        return "空格"
    return key.length === 1 ? key.toUpperCase() : key
}

// A key as the chips and the guide's badge show it: "␣" for the space bar.
function chipLabel(key) {
    return key === " " ? "␣" : key.toUpperCase()
}

// The time left of a round of `roundSeconds` with `elapsed` seconds of active time, as
// "m:ss", rounded up to whole seconds and never below 0:00.
function countdown(elapsed, roundSeconds) {
    var remaining = Math.max(0, Math.ceil(roundSeconds - elapsed))
    var seconds = remaining % 60
    return Math.floor(remaining / 60) + ":" + (seconds < 10 ? "0" : "") + seconds
}

function levelTitle(level, lessonName) {
    return "L" + level + " · " + lessonName
}

function readySentence(lessonName, targetSpeed) {
    return "接下来练习" + lessonName + "。准确率达到 95%，每分钟打对 " + targetSpeed + " 个字符，就算达标一轮。"
}

// The ready page's start button for a round of `roundSeconds` ("开始 3 分钟练习").
function startText(roundSeconds) {
    return "开始 " + Math.round(roundSeconds / 60) + " 分钟练习"
}

function pausedNote(eligibilityMessage) {
    return eligibilityMessage + "，本轮可以继续练习。"
}

function headline(passed) {
    return passed ? "这一轮达标了！" : "练习完成"
}

function ticketLine(roundTickets, typingTickets) {
    return "本轮获得 " + roundTickets + " 张心愿券 · 打字累计 " + typingTickets + " 张"
}

// Why an ineligible round does not count; a round refused without a message averaged more
// keystrokes a minute than a child can type.
function reasonLine(eligibilityMessage) {
    return eligibilityMessage !== "" ? eligibilityMessage : "本轮输入速度超过有效范围"
}

// How far the child is from the next level: `streak` passed rounds in a row on `level` of
// a course whose `finalLevel` is cleared, like every level, by `clearingStreak` in a row.
function levelLine(level, unlockedLevel, clearedFinalLesson, streak, finalLevel, clearingStreak) {
    if (level < unlockedLevel)
        return "下一级已解锁"
    if (level === finalLevel && clearedFinalLesson)
        return "五级课程全部通关！"
    return "已连续达标 " + streak + " 轮，还差 " + (clearingStreak - streak) + " 轮" + (level === finalLevel ? "通关" : "解锁下一级") + "。"
}

// `fraction` as a percentage with one fraction digit in `locale` (96.7%).
function percent(fraction, locale) {
    return (fraction * 100).toLocaleString(locale, "f", 1) + locale.percent
}

// `value` with one fraction digit in `locale` (32.3).
function decimal(value, locale) {
    return value.toLocaleString(locale, "f", 1)
}
