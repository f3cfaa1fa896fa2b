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
    switch (static_cast<MicrStatus>(status)) {
    case MicrStatus::BadRead:
        return {"Bad MICR read.", "Bad MICR Read. "};
    case MicrStatus::NoMicrCharacters:
        return {"Printer does not detect MICR characters.", "Printer Does Not Detect MICR Characters. "};
    default:
        return {"Error reading MICR.", "Unknown MICR read error."};
    }
}

} // namespace

std::optional<Message> micrStatusMessage(std::uint8_t status, MicrBoxWording wording)
{
    if (status == static_cast<std::uint8_t>(MicrStatus::LineRead))
        return std::nullopt;
    const StatusTexts texts = textsOf(status);
    if (wording == MicrBoxWording::ReadAndEndorse)
        return Message{texts.readAndEndorse, "MICR Error", MessageIcon::Critical, MessageButtons::Ok};
    return Message{texts.read, "MICR Error", MessageIcon::Exclamation, MessageButtons::Ok};
}

} // namespace zel::slips
