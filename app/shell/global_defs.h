// The program's shared state for the whole run, and the start-up steps that
// fill it.
//
// Members start as the program has them at load: 0, false or empty, except
// the comm mode (serial only) and the connection settings (the settings
// store's defaults). initVariables and the main window's start-up give them
// their start values.
// The prepared command strings live in link/prepared_strings.h.
#pragma once

#include "date_time_strings.h"
#include "link/bytes.h"
#include "link/connection_settings.h"
#include "printer_model.h"

#include <cstdint>
#include <optional>
#include <string>

namespace zel {

struct GlobalDefs
{
    // Link settings and comm mode. Start-up sets the comm mode to serial only
    // before anything reads it, so that is also its value here.
    CommMode iCommMode = CommMode::SerialOnly;
    ConnectionSettings connection; // lBaudRate ... lTcpPort, with the settings store's defaults
    bool bSerialPage = false;      // the settings dialog shows the serial page, else the Ethernet page

    // Current printer model: exactly one flag is set from the end of start-up on.
    bool bModelK360 = false;
    bool bModelK370 = false;
    bool bModelK340 = false;
    bool bModelK350 = false;
    bool bModelK310 = false;
    bool bModelL410 = false;
    bool bModelK330 = false;
    std::string sModelName;

    // Edition switches: nothing in this build sets them; the branches that
    // test them stay dormant unless a build or a test sets one.
    bool bUkEdition = false;
    bool bImageDemo = false;
    bool bModelExtra = false;
    bool bModelRQ110 = false;
    bool bModelRQ120 = false;
    bool bModelRQ130 = false;
    bool bModelRQ140 = false;

    // State that jobs hand to each other.
    std::int16_t iClampDelay = 0;     // tenths of a second: 1, 5, 10 or 20
    Bytes sMicrLine;                  // the last MICR line read, as the printer sent it
    bool bSignatureLogo = false;      // print logo 32 on the merchant copy of the two-part receipt
    std::int16_t iLogoPrintMode = 0;  // parameter m of the stored-logo print
    std::int16_t iEraseWaitCount = 0; // 15-second waits for the flash erase answer
    std::int32_t lDemoRunning = 0;    // 1 while the self-running demo repeats
    std::string sLogoFile;            // full path of the logo bitmap
    Bytes sFirmwareVersion;           // four characters of the firmware version answer
    std::string sDate;                // mm-dd-yyyy
    std::string sTime;                // hh:mm:ss
    std::string sDateShort;           // mm/dd/yy
    std::string sCommErrMsg;          // link-failure box text while it is composed
    std::string sMsg1;                // pieces of a composed box text
    std::string sMsg2;
    std::string sMsg3;
};

// Any of the OEM partner flags RQ110 to RQ140 is set.
bool oemEdition(const GlobalDefs &defs);
// RQ110, RQ130 or RQ140 is set: the partner flags that bring in the partner's
// own name, address and contact lines where RQ120 alone keeps the maker's.
bool oemEditionButRQ120(const GlobalDefs &defs);

// Start-up's first step after the comm mode: clamp delay, date and time,
// prepared strings, logo print mode, model flags, and one step of the model
// cycle so the run starts as K360. Returns that step's profile for the main
// window to show (caption, picture, tabs).
std::optional<ModelProfile> initVariables(GlobalDefs &defs, const LocalDateTime &now);

// Takes the date and time again, as the receipts that print them do.
void takeDateAndTime(GlobalDefs &defs, const LocalDateTime &now);

void initEraseWaitCount(GlobalDefs &defs);
void setLogoMode0(GlobalDefs &defs);

} // namespace zel
