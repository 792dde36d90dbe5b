// The texts of the log-on dialogs.
#include "LogOnTexts.h"

#include "DialogIds.h"
#include "DialogSupport.h"

namespace zr32 {

LogOnTextSet ResolveLogOnTexts(const LogOnTexts* texts) {
    static const unsigned kDefaults[9] = {ids::kTextLogOnTitle,     ids::kTextAuthTitle, ids::kTextConnectingUnit,
                                          ids::kTextWaitCallBack,   ids::kTextLoggedOn,  ids::kTextAuthCode,
                                          ids::kTextAccount,        ids::kTextOk,        ids::kTextCancel2};
    LogOnTextSet set;
    for (size_t i = 0; i < set.size(); ++i)
        set[i] = TextOrDefault(texts ? texts->slot[i] : nullptr, sizeof texts->slot[i], kDefaults[i]);
    return set;
}

}  // namespace zr32
