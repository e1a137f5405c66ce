/*
 * Keeps the list of parent phones and its version. registerPhone looks up the phone's current
 * entry, makes all its checks and only then writes one contact, while retire moves whole accounts
 * out of the active list. Both edit in memory only; fromJson and toJson carry the result to and
 * from storage form.
 */
#include "KivoraCore/Chat/ChatDirectory.h"

#include "KivoraCore/Foundation/GraphemeText.h"
#include "KivoraCore/Foundation/JsonObjectReader.h"
#include "KivoraCore/Foundation/JsonObjectWriter.h"
#include "KivoraCore/Foundation/KivoraError.h"


#include <algorithm>

namespace kivora {

namespace {

// Whether `replacing` may become this phone's entry (see registerPhone).
bool mayTakeOver(const ChatDirectory &directory, const ChatContact &replacing, const QString &account,
                 const std::optional<ChatContact> &current)
{
    // A phone that already has an entry may name only that entry, matched by id alone, so it
    // cannot end up with two.
    if (current)
        return current->id == replacing.id;
    // An unregistered phone must present the entry exactly as it stands now; a copy from before a
    // rename or another takeover no longer equals it and is refused.
    return replacing.account == account && directory.contacts.contains(replacing);
}

} // namespace

ChatDirectory ChatDirectory::fromJson(const QJsonValue &value)
{
    const Json::ObjectReader json(value);
    return {json.required<qint64>("version"), json.required<QList<ChatContact>>("contacts"),
            json.required<QList<ChatContact>>("retired")};
}

QJsonValue ChatDirectory::toJson() const
{
    return Json::ObjectWriter().set("version", version).set("contacts", contacts).set("retired", retired).object();
}

std::optional<ChatContact> ChatDirectory::contact(const QUuid &phone, const QString &account) const
{
    for (const ChatContact &entry : contacts) {
        if (entry.phone == phone && entry.account == account)
            return entry;
    }
    return std::nullopt;
}

QList<ChatContact> ChatDirectory::contactsOf(const QString &account) const
{
    QList<ChatContact> owned;
    std::copy_if(contacts.cbegin(), contacts.cend(), std::back_inserter(owned),
                 [&account](const ChatContact &entry) { return entry.account == account; });
    return owned;
}

void ChatDirectory::registerPhone(const QUuid &phone, const QString &account, const QString &name,
                                  const std::optional<ChatContact> &replacing,
                                  const std::optional<ChatContact> &expected)
{
    const QString trimmed = name.trimmed();
    // Measured after trimming: " 妈妈 " counts as 2, and a name of blanks counts as 0 and is
    // refused.
    const qsizetype length = GraphemeText::count(trimmed);
    if (length < 1 || length > 32)
        throw PairingFailure(QStringLiteral("请填写 1 至 32 字的称呼。"));
    const std::optional<ChatContact> current = contact(phone, account);
    // An expected entry also fails when the phone has none now; without one, this check is
    // skipped.
    if (expected && current != expected)
        throw PairingFailure(QStringLiteral("这部手机的称呼或归属已更新，请重新打开消息。"));
    if (replacing && !mayTakeOver(*this, *replacing, account, current))
        throw PairingFailure(QStringLiteral("收件手机已更改，请刷新后再选择。"));
    // A takeover keeps the old entry's id, so messages that name this contact still find it.
    const QUuid id = replacing ? replacing->id : current ? current->id : QUuid::createUuid();
    // The entry's own id is left out, so a phone can register again under its present name.
    // Retired names do not block anyone.
    const bool taken = std::any_of(contacts.cbegin(), contacts.cend(), [&](const ChatContact &entry) {
        return entry.id != id && entry.name == trimmed;
    });
    if (taken)
        throw PairingFailure(QStringLiteral("这个称呼已使用，请换一个便于孩子区分的称呼。"));
    // A phone without an entry gets a new binding even in a takeover, which sets it apart from the
    // phone that held the entry before.
    const ChatContact entry{id, trimmed, account, phone, current ? current->binding : QUuid::createUuid()};
    const auto place = std::find_if(contacts.begin(), contacts.end(),
                                    [&id](const ChatContact &existing) { return existing.id == id; });
    // Overwriting in place keeps the contact's position, and in a takeover it removes the previous
    // phone's entry.
    if (place != contacts.end())
        *place = entry;
    else
        contacts.append(entry);
    ++version;
}

void ChatDirectory::retire(const QSet<QString> &keeping)
{
    QList<ChatContact> staying;
    qsizetype moved = 0;
    // With contacts A, B, C and only B's account missing from keeping, staying becomes A, C, B
    // joins the end of retired, and version 4 becomes 5.
    for (const ChatContact &entry : std::as_const(contacts)) {
        if (keeping.contains(entry.account)) {
            staying.append(entry);
        } else {
            retired.append(entry);
            ++moved;
        }
    }
    // Returning here keeps the version unchanged when nobody left.
    if (moved == 0)
        return;
    contacts = staying;
    ++version;
}

} // namespace kivora
