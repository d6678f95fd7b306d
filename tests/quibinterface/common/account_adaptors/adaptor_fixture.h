// What the account adaptor tests share: the binding fixture's started
// runtime, scripts that call an adaptor's methods as the screens do, readers
// of the values they get back, and a log of the calls that reach a fake
// service ("StartLogin(3)").
#pragma once

#include <string>
#include <vector>

#include "kiv/script/natives/array/kiv_array.h"
#include "kiv/script/value/kiv_value.h"
#include "quib/core/state/quib_state.h"
#include "quibinterface/common/adaptors/base_online_adaptor.h"
#include "tests/quibinterface/support/binding_fixture.h"

namespace QuibTest {

struct CallLog {
    void Add(const std::string& call) { calls.push_back(call); }
    std::vector<std::string> Take() {
        std::vector<std::string> out;
        out.swap(calls);
        return out;
    }
    std::vector<std::string> calls;
};

inline std::string Text(const char* text) { return text != nullptr ? text : "(null)"; }
inline std::string Flag(bool value) { return value ? "true" : "false"; }

class AccountAdaptorTest : public zqtest::BindingTest {
  protected:
    // Registers the adaptor for `state` entered from below.
    void Register(BaseOnlineAdaptor* adaptor, int32_t state = Quib::QUIB_STATE_FRONT_END) {
        adaptor->UpdateRegistration(state, true);
    }
    void Unregister(BaseOnlineAdaptor* adaptor) {
        if (adaptor->IsRegistered()) adaptor->UpdateRegistration(Quib::QUIB_STATE_NONE, false);
    }
    // The states 0-8 in which the adaptor is registered when each is reached
    // from None, as "1,2,...".
    std::string RegisteredStates(BaseOnlineAdaptor* adaptor) {
        std::string out;
        for (int32_t state = Quib::QUIB_STATE_NONE; state <= Quib::QUIB_STATE_FRONT_END; ++state) {
            adaptor->UpdateRegistration(state, true);
            if (adaptor->IsRegistered()) out += (out.empty() ? "" : ",") + std::to_string(state);
            Unregister(adaptor);
        }
        return out;
    }

    // Runs `variable = adaptor.method(arguments...)`. An argument is an
    // assembler operand ("3", "\"text\"", "true") or "@name", a root variable.
    void Call(const std::string& variable, const std::string& adaptor, const std::string& method,
              const std::vector<std::string>& arguments = {}) {
        std::string script = "push \"" + variable + "\"\n";
        for (auto it = arguments.rbegin(); it != arguments.rend(); ++it) {
            if ((*it)[0] == '@')
                script += "push \"" + it->substr(1) + "\"\ngetvariable\n";
            else if (*it == "undefined")
                script += "pushundefined\n";
            else
                script += "push " + *it + "\n";
        }
        script += "push " + std::to_string(arguments.size()) + ", \"" + adaptor + "\"\ngetvariable\npush \"" + method +
                  "\"\ncallmethod\nsetvariable\n";
        Run(script);
    }
    // A root variable made by a script fragment: Make("a", "\"x\", \"y\", 2\ninitarray").
    void Make(const std::string& variable, const std::string& valueScript) {
        Run("push \"" + variable + "\"\npush " + valueScript + "\nsetvariable\n");
    }

    // A member of a root object variable, described.
    static std::string Member(const char* variable, const char* name) {
        KivValue* object = RootValue(variable);
        return object != nullptr ? Describe(KivValue::LookupMember(object, VyStringC(name))) : "none";
    }
    // The elements of a root array variable (or of an array member when
    // `member` is given), described and joined with ','; "not an array" else.
    static std::string Elements(const char* variable, const char* member = nullptr) {
        KivValue* value = RootValue(variable);
        if (value != nullptr && member != nullptr) value = KivValue::LookupMember(value, VyStringC(member));
        if (value == nullptr || !value->isArray()) return "not an array";
        auto* array = static_cast<KivArray*>(value);
        std::string out;
        for (int32_t i = 0; i < array->GetLength(); ++i) out += (i == 0 ? "" : ",") + Describe(array->GetAt(i));
        return out;
    }
    // A member of element `index` of a root array variable.
    static std::string ElementMember(const char* variable, int32_t index, const char* name) {
        KivValue* value = RootValue(variable);
        if (value == nullptr || !value->isArray()) return "not an array";
        KivValue* element = static_cast<KivArray*>(value)->GetAt(index);
        return element != nullptr ? Describe(KivValue::LookupMember(element, VyStringC(name))) : "none";
    }
};

}  // namespace QuibTest
