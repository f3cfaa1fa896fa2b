#include "global_defs.h"

#include "link/prepared_strings.h"
#include "printer_model.h"

namespace zel {

bool oemEdition(const GlobalDefs &defs)
{
    return defs.bModelRQ110 || defs.bModelRQ120 || oemEditionButRQ120(defs);
}

bool oemEditionButRQ120(const GlobalDefs &defs)
{
    return defs.bModelRQ110 || defs.bModelRQ130 || defs.bModelRQ140;
}

std::optional<ModelProfile> initVariables(GlobalDefs &defs, const LocalDateTime &now)
{
    defs.bSignatureLogo = false;
    defs.iClampDelay = 5;
    takeDateAndTime(defs, now);
    defs.sDateShort = shortDateString(now);
    preparedStrings(); // built now, not in the middle of the first job
    defs.iLogoPrintMode = 0;

    // K330 current, so the one model step below makes every run start as K360;
    // the K360 and K370 flags keep their load values.
    defs.bModelK330 = true;
    defs.bModelExtra = false;
    defs.bModelK340 = false;
    defs.bModelK350 = false;
    defs.bModelK310 = false;
    defs.bModelL410 = false;
    defs.bImageDemo = false;
    defs.bModelRQ140 = false;
    defs.bModelRQ130 = false;
    defs.bModelRQ110 = false;
    defs.bModelRQ120 = false;
    return nextPrinterModel(defs);
}

void takeDateAndTime(GlobalDefs &defs, const LocalDateTime &now)
{
    defs.sDate = dateString(now);
    defs.sTime = timeString(now);
}

void initEraseWaitCount(GlobalDefs &defs)
{
    defs.iEraseWaitCount = 5;
}

void setLogoMode0(GlobalDefs &defs)
{
    defs.iLogoPrintMode = 0;
}

} // namespace zel
