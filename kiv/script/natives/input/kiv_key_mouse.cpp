// Key and Mouse.
#include <cctype>
#include <cstring>

#include "kiv/script/core/kiv_assert.h"
#include "kiv/script/natives/common/kiv_native_args.h"
#include "kiv/script/natives/common/kiv_native_methods.h"
#include "kiv/script/natives/input/kiv_input_objects.h"
#include "kiv/script/natives/input/kiv_input_state.h"
#include "kiv/script/value/kiv_ext_object.h"
#include "kiv/script/value/kiv_number.h"

using namespace KivNative;
namespace In = KivInputState;

namespace {

// Maps the low codes 0 to 19 to the key codes scripts know, with -1 where there is no such key.
// Code 1 gives 37, the value of Key.LEFT, and code 13 gives 13, Key.ENTER. The table has no bounds
// check of its own, so callers must test for code < 20 first.
constexpr int32_t kSwfKeyCodes[20] = {-1, 37, 39, 36, 35, 45, 46, -1, 8, -1, -1, -1, -1, 13, 38, 40, 33, 34, 9, 27};

struct Constant {
    const char* name;
    int32_t value;
};
constexpr Constant kKeyConstants[] = {
    {"BACKSPACE", 8}, {"CAPSLOCK", 20}, {"CONTROL", 17}, {"DELETEKEY", 46}, {"DOWN", 40}, {"END", 35},
    {"ENTER", 13},    {"ESCAPED", 27},  {"HOME", 36},    {"INSERT", 45},    {"LEFT", 37}, {"PGDN", 34},
    {"PGUP", 33},     {"RIGHT", 39},    {"SHIFT", 16},   {"SPACE", 32},     {"TAB", 9},   {"UP", 38},
};

// The one argument of a listener call, when it is defined.
KivValue* ListenerArgument(int32_t count) {
    // Exactly one argument counts. A call with none or with two yields null here, and the script
    // then gets false.
    KivValue* value = count == 1 ? Arg(count, 0) : nullptr;
    return value != nullptr && !value->isUndefined() ? value : nullptr;
}

// True once the value listens (it did already, or it joined); false when it
// cannot: no listener given, a clip on its way out, or no room left.
KivValue* AddListener(KivListenerHooks::Set set, int32_t count) {
    const KivListenerHooks& hooks = KivGetListenerHooks();
    KivValue* value = ListenerArgument(count);
    if (value == nullptr || hooks.contains == nullptr || hooks.add == nullptr) return NewBoolean(false);
    // Only character-instance handles are asked for their state; other objects can listen without
    // this test. It is also skipped when no handleState hook is set.
    if (value->isCIH(false) && hooks.handleState != nullptr && hooks.handleState(value) != 0) return NewBoolean(false);
    // The contains test comes first, so a value that already listens is not added again and no
    // second reference is taken for it.
    return NewBoolean(hooks.contains(set, value) || hooks.add(set, value));
}

KivValue* RemoveListener(KivListenerHooks::Set set, int32_t count) {
    const KivListenerHooks& hooks = KivGetListenerHooks();
    KivValue* value = ListenerArgument(count);
    // An absent value is turned away here, so the remove hook, which releases a reference, runs
    // only for a value that is in the set.
    if (value == nullptr || hooks.contains == nullptr || hooks.remove == nullptr || !hooks.contains(set, value)) {
        return NewBoolean(false);
    }
    return NewBoolean(hooks.remove(set, value));
}

// Compares the argument with the key of the event being handled; it does not poll the keyboard.
// During an event with code 1 the translated key is 37, so isDown(Key.LEFT) is true and isDown for
// another key is false, even if that key is held.
KivValue* IsDown(KivValue*, int32_t count) {
    const uint32_t word = In::GetInputWord();
    if (In::KindOf(word) != 1) return NewBoolean(false);
    return NewBoolean(KivInputNatives::TranslateKeyCode(In::CodeOf(word)) == ArgInteger(count, 0, 0));
}

KivValue* IsToggled(KivValue*, int32_t) {
    KIV_ASSERT_AS(false, "false");
    return NewBoolean(false);
}

// There is no test of the event kind. Outside an event the word is 0, code 0 goes through the
// table, and the script reads -1.
KivValue* GetCode(KivValue*, int32_t) { return NewInteger(KivInputNatives::TranslateKeyCode(In::CodeOf(In::GetInputWord()))); }

KivValue* GetAscii(KivValue*, int32_t) {
    const uint32_t word = In::GetInputWord();
    const int32_t code = In::CodeOf(word);
    // The table applies only when the controller field is nonzero; otherwise the raw code is
    // returned. The code comes from a 15-bit unsigned shift, so it cannot be a negative index.
    // Letters keep their case here: code 97 gives 97, where getCode gives 65.
    return NewInteger(In::ControllerOf(word) != 0 && code < 20 ? kSwfKeyCodes[code] : code);
}

KivValue* GetController(KivValue*, int32_t) {
    // The stored field is two higher than the number scripts see: field 2 is controller 0 and
    // field 5 is controller 3. With no event the field is 0 and the answer is -2.
    return NewInteger(static_cast<int32_t>(In::ControllerOf(In::GetInputWord())) - 2);
}

KivValue* KeyAddListener(KivValue*, int32_t count) { return AddListener(KivListenerHooks::kKeyListeners, count); }
KivValue* KeyRemoveListener(KivValue*, int32_t count) { return RemoveListener(KivListenerHooks::kKeyListeners, count); }
KivValue* MouseAddListener(KivValue*, int32_t count) { return AddListener(KivListenerHooks::kMouseListeners, count); }
KivValue* MouseRemoveListener(KivValue*, int32_t count) {
    return RemoveListener(KivListenerHooks::kMouseListeners, count);
}

void SetFloatMember(KivObject* object, const char* name, float value) {
    object->Set(VyStringC(name), NewFloat(value));
}

// Builds a fresh object for each call, so a script that keeps one holds a snapshot and not a live
// view of the table. With no event it reads the left stick of field 0.
KivValue* GetAnalogStickInfo(KivValue*, int32_t) {
    const uint32_t word = In::GetInputWord();
    int32_t stick = In::kLeftStick;
    uint32_t field = 0;
    if (word != 0) {
        KIV_ASSERT_AS(In::IsAnalog(word), "INPUT_IS_ANALOG(&gKivActionInterpreter.input)");
        stick = In::CodeOf(word);
        field = In::ControllerOf(word);
    }
    KivObject* info = KivExtObject::CreateNewKivObject();
    if (info == nullptr) return Undefined();
    info->Set(VyStringC("controller"), NewInteger(static_cast<int32_t>(field) - 2));
    const In::Axes* axes = In::StickAxes(stick, field);
    KIV_ASSERT_MSG(axes != nullptr, "invalid stick id extracted out of input");
    // The field is at most 255, so a null result can only come from a code that is neither stick.
    // The object is then returned with its controller number but without axis members.
    if (axes != nullptr) {
        SetFloatMember(info, "fXAxisValue", axes->x);
        SetFloatMember(info, "fYAxisValue", axes->y);
    }
    return info;
}

KivValue* GetAnalogTriggerInfo(KivValue*, int32_t) {
    const uint32_t word = In::GetInputWord();
    // Without an event this reads field 2, which is reported as controller 0.
    const uint32_t field = word == 0 ? 2 : In::ControllerOf(word);
    KivObject* info = KivExtObject::CreateNewKivObject();
    if (info == nullptr) return Undefined();
    info->Set(VyStringC("controller"), NewInteger(static_cast<int32_t>(field) - 2));
    const In::Triggers* triggers = In::TriggerValues(field);
    // No null test is needed: the field is either 2 or an 8-bit value, and TriggerValues answers
    // null only above 255.
    SetFloatMember(info, "fLeftTrigger", triggers->left);
    SetFloatMember(info, "fRightTrigger", triggers->right);
    return info;
}

// The last enumerator sizes both the method table and the function array, so a new method needs an
// entry here and in kKeyMethods.
enum KeyMethod {
    kIsDown, kIsToggled, kGetCode, kGetAscii, kGetController, kAddListener, kRemoveListener, kGetAnalogStickInfo,
    kGetAnalogTriggerInfo, kKeyCount
};
constexpr KivNativeMethod kKeyMethods[kKeyCount] = {
    {"isDown", IsDown},
    {"isToggled", IsToggled},
    {"getCode", GetCode},
    {"getAscii", GetAscii},
    {"getController", GetController},
    {"addListener", KeyAddListener},
    {"removeListener", KeyRemoveListener},
    {"getAnalogStickInfo", GetAnalogStickInfo},
    {"getAnalogTriggerInfo", GetAnalogTriggerInfo},
};
KivNativeFunction* sKeyFunctions[kKeyCount] = {};
KivNativeMethodTable sKeyTable(kKeyMethods, kKeyCount, sKeyFunctions);

constexpr KivNativeMethod kMouseMethods[2] = {{"addListener", MouseAddListener}, {"removeListener", MouseRemoveListener}};
KivNativeFunction* sMouseFunctions[2] = {};
KivNativeMethodTable sMouseTable(kMouseMethods, 2, sMouseFunctions);

}  // namespace

// Constants are tried before methods and must match in case.
KivValue* KivKey::GetMember(const VyStringC& name) {
    for (const Constant& constant : kKeyConstants) {
        if (name.Equal(constant.name)) return NewInteger(constant.value);
    }
    return sKeyTable.Lookup(name);
}

KivValue* KivMouse::GetMember(const VyStringC& name) { return sMouseTable.Lookup(name); }

namespace KivInputNatives {

// Codes 32 to 126 are upper-cased, so 97 becomes 65 and 50 stays 50; the range test also keeps the
// argument valid for toupper. Codes 0 to 19 go through the table. The rest, such as 25 or the
// trigger code 308, pass through unchanged.
int32_t TranslateKeyCode(int32_t code) {
    if (code >= 32 && code <= 126) return std::toupper(code);
    if (code >= 0 && code < 20) return kSwfKeyCodes[code];
    return code;
}

}  // namespace KivInputNatives

void KivKeyMouseReleaseStatics() {
    sKeyTable.Release();
    sMouseTable.Release();
}
