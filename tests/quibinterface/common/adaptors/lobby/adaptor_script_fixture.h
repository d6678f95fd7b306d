// What the lobby adaptor tests add to the binding fixture: a script call of
// an adaptor method by the adaptor's global name, descriptions of the array
// and object results, and a count of the SDK's reports by expression.
#pragma once

#include <string>
#include <vector>

#include "kiv/script/natives/array/kiv_array.h"
#include "tests/quibinterface/support/binding_fixture.h"

namespace bindtest {

class AdaptorScriptTest : public zqtest::BindingTest {
  protected:
    // Runs `result = <adaptor>.<method>(arguments...)` on the root and
    // answers the result; arguments are assembler operands ("1", "\"a\"").
    KivValue* Call(const std::string& adaptor, const std::string& method, const std::vector<std::string>& arguments = {}) {
        std::string push;
        for (size_t i = arguments.size(); i-- > 0;) push += (push.empty() ? "" : ", ") + arguments[i];
        std::string source = "push \"result\"\n";
        if (!push.empty()) source += "push " + push + "\n";
        source += "push " + std::to_string(arguments.size()) + ", \"" + adaptor + "\"\n";
        source += "getvariable\npush \"" + method + "\"\ncallmethod\nsetvariable\n";
        Run(source);
        return RootValue("result");
    }
    // Describe, with arrays as "[a, b]".
    static std::string Show(KivValue* v) {
        if (v != nullptr && !v->isUndefined() && v->isArray()) {
            auto* array = static_cast<KivArray*>(v);
            std::string text = "[";
            for (int32_t i = 0; i < array->GetLength(); ++i) text += (i ? ", " : "") + Show(array->GetAt(i));
            return text + "]";
        }
        return Describe(v);
    }
    // A member of an object result, described.
    static std::string Member(KivValue* object, const char* name) {
        return object != nullptr ? Describe(KivValue::LookupMember(object, VyStringC(name))) : "none";
    }
    int Reports(const std::string& expression) const {
        int n = 0;
        for (const auto& r : game.debug.reports) n += r.expression == expression ? 1 : 0;
        return n;
    }
};

}  // namespace bindtest
