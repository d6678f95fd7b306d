// The core's text, texture and custom-control callbacks with the current
// target's policy: what the runtime asks for reaches the policy's factories.
#include "kiv/movie/clip/kiv_text_field.h"
#include "kiv/script/core/kiv_user_functions.h"
#include "kiv/script/runtime/kiv_value_factory.h"
#include "kiv/script/string/vy_string.h"
#include "kiv/script/value/kiv_ext_object.h"
#include "kiv/script/value/kiv_native_hash.h"
#include "kivaux/core/animation_package.h"
#include "kivaux/core/animation_target.h"
#include "kivaux/core/base_render_params.h"
#include "kivaux/core/core_memory.h"
#include "tests/kivaux/support/kivaux_fixture.h"

namespace {

using namespace Vy::kivaux::runtime;
using zqtest::CoreReports;

// The count starts at zero, so `refs` after creation is the number of references the core itself
// has taken. Release frees through CoreDelete to match the CoreNew in the factory below. Such a
// string must therefore live on the core heap, and nothing may read it once the count reaches
// zero.
class CountedString final : public IString {
  public:
    void Render(const BaseRenderParams& params) override {
        ++renders;
        lastMaskLevel = params.GetMaskLevel();
    }
    void AddRef() override { ++refs; }
    void Release() override {
        if (--refs == 0) CoreDelete(this);
    }
    int refs = 0;
    int renders = 0;
    int32_t lastMaskLevel = -1;
};

// Keeps counts and the last arguments but no ownership: a string made here lives until its
// references are given back.
class Strings final : public StringFactory {
  public:
    IString* CreateString(void* record, IFont* font) override {
        ++made;
        lastFont = font;
        lastRecord = record;
        return CoreNew<CountedString>("CountedString");
    }
    int made = 0;
    IFont* lastFont = nullptr;
    void* lastRecord = nullptr;
};

// The font is a plain member, so its address stays fixed and the test can compare it with what
// reached CreateString.
class OneFont final : public IFontFactory {
  public:
    IFont* GetFont(const void*) override { return &font; }
    class Plain final : public IFont {
    } font;
};

class Control final : public ICustomControl {
  public:
    // Only the params are looked at, the geometry is ignored; a test can therefore pass a geometry
    // pointer that leads nowhere.
    void Render(const BaseRenderParams& params, IGeometry*) override { control = params.IsControl(); }
    bool control = false;
};

class Controls final : public ICustomControlFactory {
  public:
    ICustomControl* CreateCustomControl(KivValue*, ICustomControl* previous) override {
        lastPrevious = previous;
        return CoreNew<Control>("Control");
    }
    void ProcessQueues() override {}
    void OnValueDestroyed(KivValue*) override {}
    ICustomControl* lastPrevious = nullptr;
};

using HostObjectsTest = zqtest::KivAuxTest;

// Follows the reference count through the state bits. 0x4 makes a string with count 1, 0x1 returns
// the same one with count 2, and 0x2 makes another and drops the record's reference, so the first
// is back at 1.
TEST_F(HostObjectsTest, TextFieldsGetANewTextObjectOnlyWhenTheirRecordChanged) {
    Strings strings;
    OneFont fonts;
    AnimationPolicy policy;
    policy.mpStringFactory = &strings;
    policy.mpFontFactory = &fonts;
    IAnimationTarget* target = core->CreateAnimationTarget(&policy);

    KivTextFieldRecord record{};
    record.stateFlags = 0x4;  // a change that needs a layout
    auto* first = static_cast<CountedString*>(gKivFuncs.pfnAllocateString(&record));
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(strings.lastFont, &fonts.font);
    EXPECT_EQ(record.previous, first);
    EXPECT_EQ(first->refs, 1);

    record.stateFlags = 0x1;  // laid out, nothing changed: the same object, one more reference
    EXPECT_EQ(gKivFuncs.pfnAllocateString(&record), first);
    EXPECT_EQ(first->refs, 2);
    EXPECT_EQ(strings.made, 1);

    gKivFuncs.pfnDrawString(first, 0, 3);
    EXPECT_EQ(first->renders, 1);
    EXPECT_EQ(first->lastMaskLevel, 3);

    record.stateFlags = 0x2;
    auto* second = static_cast<CountedString*>(gKivFuncs.pfnAllocateString(&record));
    EXPECT_NE(second, first);  // the record's old object lost one reference
    EXPECT_EQ(first->refs, 1);
    // Each string has one reference left here, so these calls destroy them; neither pointer may be
    // read afterwards.
    gKivFuncs.pfnDeallocateString(first, 0);
    gKivFuncs.pfnDeallocateString(second, 0);
    CoreDelete(target);
}

// A record that asks for a new object gives its old one up even when none
// can be made: the runtime, told so by the bits it sent, drops nothing.
TEST_F(HostObjectsTest, ARecordThatAsksForANewObjectWhenNoneCanBeMadeStillLetsTheOldOneGo) {
    // No font factory is set in this test, and a string is still expected.
    Strings strings;
    AnimationPolicy policy;
    policy.mpStringFactory = &strings;
    IAnimationTarget* target = core->CreateAnimationTarget(&policy);
    KivTextFieldRecord record{};
    record.stateFlags = 0x4;
    auto* first = static_cast<CountedString*>(gKivFuncs.pfnAllocateString(&record));
    ASSERT_NE(first, nullptr);
    // Without this extra reference the string would be destroyed when the record lets go of it,
    // and the later look at `refs` would read freed memory. The count goes 1, 2, then back to 1.
    first->AddRef();  // the test's own, to watch the count
    ASSERT_EQ(first->refs, 2);

    // The factory is taken away after the target was made, so this works only while the core reads
    // the caller's policy object at each request and not a copy of it.
    policy.mpStringFactory = nullptr;
    record.stateFlags = 0x2;
    EXPECT_EQ(gKivFuncs.pfnAllocateString(&record), nullptr);
    EXPECT_TRUE(CoreReports::Has("NULL StringFactory in Core::KivCallbackAllocateString"));
    EXPECT_EQ(first->refs, 1) << "the record's object was let go";
    EXPECT_EQ(record.previous, nullptr);
    first->Release();
    CoreDelete(target);
}

TEST_F(HostObjectsTest, CustomControlsAreMadeByTheFactoryTheirTypeNames) {
    Controls controls;
    IAnimationTarget* target = core->CreateAnimationTarget(nullptr);
    target->AddControlFactory("Crest", &controls);
    KivValue* value = KivExtObject::CreateNewKivObject();
    // Holds the value for the whole test, across several callbacks; the Release near the end gives
    // it back.
    value->AddRef();
    // With no type member on the value yet there is no name to look a factory up by, which is
    // reported differently from a name that no factory is registered for.
    EXPECT_EQ(gKivFuncs.pfnCreateCustomControlZid(nullptr, nullptr, value, nullptr, 1), nullptr);
    EXPECT_TRUE(CoreReports::Has("Core::KivCallbackCreateCustomControlZid: Cannot get custom control type"));

    // The text must equal the name passed to AddControlFactory above.
    value->GetNativeHashVirtual()->Set(VyStringC("_CustomControlType"), KivValueFactory::CreateString("Crest"));
    // Lives on the stack, which is fine because Controls only notes the pointer; neither it nor
    // the test may free it.
    Control previous;
    void* made = gKivFuncs.pfnCreateCustomControlZid(nullptr, nullptr, value, &previous, 0);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(controls.lastPrevious, &previous);
    // Control copies IsControl() from the params, so the check below shows both that the update
    // reached Render and that the params were marked as a control's.
    gKivFuncs.pfnCustomControlUpdate(made, reinterpret_cast<void*>(1), 0, 0);
    EXPECT_TRUE(static_cast<Control*>(made)->control);
    gKivFuncs.pfnFreeCustomControlZid(made);

    // Set replaces the earlier type, so the lookup now has a name but finds no factory under it.
    value->GetNativeHashVirtual()->Set(VyStringC("_CustomControlType"), KivValueFactory::CreateString("Other"));
    EXPECT_EQ(gKivFuncs.pfnCreateCustomControlZid(nullptr, nullptr, value, nullptr, 1), nullptr);
    EXPECT_TRUE(CoreReports::Has("Core::KivCallbackCreateCustomControlZid: NULL ICustomControlFactory"));
    value->Release();
    CoreDelete(target);
}

}  // namespace
