/*
 * Turns the MICR status byte into an optional "MICR Error" box. Status 0 gives no box. Statuses 1
 * and 4 have their own texts, and every other value gets a generic one, each worded for either the
 * read or the read-and-endorse job. That wording choice also sets the icon.
 */
#include "micr_status.h"

namespace zel::slips {
namespace {

struct StatusTexts
{
    const char *read;
    const char *readAndEndorse;
};

StatusTexts textsOf(std::uint8_t status)
{
    // Any byte can be cast to the enum. Values without an enumerator fall through to default,
    // which is also reached for a status of 0 if this is called directly.
    switch (static_cast<MicrStatus>(status)) {
    case MicrStatus::BadRead:
        return {"Bad MICR read.", "Bad MICR Read. "};
    case MicrStatus::NoMicrCharacters:
        return {"Printer does not detect MICR characters.", "Printer Does Not Detect MICR Characters. "};
    default:
        return {"Error reading MICR.", "Unknown MICR read error."};
    }
}

Message micrErrorBox(MicrBoxWording wording, const std::string &text)
{
    // Read-and-endorse boxes get the Critical icon; read boxes get Exclamation.
    const MessageIcon icon =
        wording == MicrBoxWording::ReadAndEndorse ? MessageIcon::Critical : MessageIcon::Exclamation;
    return {text, "MICR Error", icon, MessageButtons::Ok};
}

} // namespace

std::optional<Message> micrStatusMessage(std::uint8_t status, MicrBoxWording wording)
{
    if (status == static_cast<std::uint8_t>(MicrStatus::LineRead))
        return std::nullopt;
    const StatusTexts texts = textsOf(status);
    return micrErrorBox(wording,
                        wording == MicrBoxWording::ReadAndEndorse ? texts.readAndEndorse : texts.read);
}

Message micrNoAnswerMessage(MicrBoxWording wording)
{
    return micrErrorBox(wording,
                        "The printer did not answer the MICR read.\nCheck the printer and its connection.");
}

} // namespace zel::slips
