/*
 * Turns a refused outside name into a message for the user. The reason is translated first, with
 * the refusal's limit or part filled in where its text takes one, and then joined with the
 * shortened name into one sentence. The overload that takes a bare name runs the check itself and
 * hands a refusal to the other.
 */
#include "core/i18n/refused_name_text.h"

#include "core/foundation/peer_text.h"
#include "core/i18n/translations.h"

namespace qm {
namespace {

constexpr qsizetype kShownNameLength = 80;

QString reasonText(const NameRefusal& refusal) {
    using Reason = NameRefusal::Reason;
    const auto& texts = t().refusedNames;
    switch (refusal.reason) {
    case Reason::controlCharacter: return texts.controlCharacter();
    case Reason::separator: return texts.separator();
    case Reason::absolutePath: return texts.absolutePath();
    case Reason::drivePrefix: return texts.drivePrefix();
    case Reason::emptyPart: return texts.emptyPart();
    case Reason::relativePart: return texts.relativePart();
    case Reason::partTooLong: return texts.partTooLong(refusal.limit);
    case Reason::noFolder: return texts.noFolder();
    case Reason::pathTooLong: return texts.pathTooLong(refusal.limit);
    case Reason::link: return texts.link(peerText(refusal.part, kShownNameLength));
    }
    // The switch has no default, so a compiler can warn about an unhandled reason; such a value
    // gives an empty reason text.
    return {};
}

}  // namespace

QString refusedNameText(const NameRefusal& refusal) {
    return t().refusedNames.refused(peerText(refusal.name, kShownNameLength), reasonText(refusal));
}

std::optional<QString> refusedNameText(const QString& name, OutsideName kind) {
    const std::variant<QStringList, NameRefusal> checked = checkOutsideName(name, kind);
    if (const auto* refusal = std::get_if<NameRefusal>(&checked)) return refusedNameText(*refusal);
    return std::nullopt;
}

}  // namespace qm
