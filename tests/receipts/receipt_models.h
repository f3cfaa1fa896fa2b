// The seven printer models as the receipt tests set them on GlobalDefs.
#pragma once

#include "shell/global_defs.h"

#include <string>

namespace zel::testing {

struct ModelCase
{
    const char *name;
    bool GlobalDefs::*flag;
    bool thermal; // K340, K350, K360, K370; the others are thermal/impact
};

inline constexpr ModelCase allModels[] = {
    {"K360", &GlobalDefs::bModelK360, true},  {"K370", &GlobalDefs::bModelK370, true},
    {"K340", &GlobalDefs::bModelK340, true},  {"K350", &GlobalDefs::bModelK350, true},
    {"K310", &GlobalDefs::bModelK310, false}, {"L410", &GlobalDefs::bModelL410, false},
    {"K330", &GlobalDefs::bModelK330, false},
};

inline GlobalDefs defsFor(const ModelCase &model)
{
    GlobalDefs defs;
    defs.*model.flag = true;
    defs.sModelName = model.name;
    return defs;
}

} // namespace zel::testing
