#include "quibinterface/common/adaptors/lobby_adaptor_args.h"

#include "kiv/script/core/kiv_user_functions.h"
#include "kiv/script/value/kiv_value.h"
#include "quib/core/base/debug_report.h"
#include "quibinterface/common/adaptors/base_online_adaptor.h"

namespace {

// The argument, or null after reporting it missing to the runtime's hook.
KivValue* PresentParam(int32_t count, int32_t index) {
    KivValue* param = GetParamValue(count, index);
    if (param == nullptr && gKivFuncs.pfnAssertFailed != nullptr)
        gKivFuncs.pfnAssertFailed("pParam != NULL", __FILE__, __LINE__);
    return param;
}

}  // namespace

int32_t ParseInt(int32_t count, int32_t index) {
    const KivValue* param = PresentParam(count, index);
    if (param == nullptr) return 0;
    if (param->isFloat() || param->isInteger()) return param->toInteger();
    QUIB_FAIL("0", "Lobby adaptor argument %d is not a number.", static_cast<int>(index));
    return 0;
}

VyStringC ParseString(int32_t count, int32_t index) {
    VyStringC text;
    const KivValue* param = PresentParam(count, index);
    if (param == nullptr) return text;
    if (param->isString()) {
        param->toString(text);
        return text;
    }
    QUIB_FAIL("0", "Lobby adaptor argument %d is not a string.", static_cast<int>(index));
    return text;
}
