// Color, Sound and TextFormat over stand-in clips.
#include <string>
#include <vector>

#include "kiv/script/colour/kiv_packed_colour.h"
#include "kiv/script/natives/media/kiv_media_hooks.h"
#include "kiv/script/natives/media/kiv_media_objects.h"
#include "tests/kiv/script/natives/natives_fixture.h"
#include "tests/support/needs_assertions.h"

namespace {

// A clip with a colour transform, a kind and a movie's export table.
struct ClipState {
    // The answer the isColourTarget hook gives for whatever value it is asked about; false plays
    // the part of a shape or button.
    bool colourTarget = true;
    KivCXForm transform;
    // Counts markColourChanged calls, so a test can tell a write that changed something from one
    // that had nothing to apply.
    int changes = 0;
};
// The hooks are lambdas without captures, so what they read and write has to live at file scope.
// SetUp resets it for each test.
ClipState sClip;
struct Export {
    const char* name;
    // Null marks an export that exists under this name but isn't a sound.
    void* sound;
};
std::vector<Export> sExports;
// Stands for the movie by its address alone; its value is not read.
int sMovie = 0;
int sMovieHolds = 0;  // holds the stand-in movie has given out and not had back
std::string sStarted;

// Builds the table that SetUp installs. holdSpriteMovie and releaseMovie move the same counter in
// opposite directions, and releaseMovie also checks that it gets back the pointer that was handed
// out.
KivMediaHooks Hooks() {
    KivMediaHooks hooks = {};
    hooks.isColourTarget = [](KivValue*) { return sClip.colourTarget; };
    hooks.colourTransform = [](KivValue*) { return &sClip.transform; };
    hooks.markColourChanged = [](KivValue*) { ++sClip.changes; };
    hooks.holdSpriteMovie = [](KivValue*) -> void* {
        ++sMovieHolds;
        return &sMovie;
    };
    hooks.releaseMovie = [](void* movie) {
        EXPECT_EQ(movie, &sMovie);
        --sMovieHolds;
    };
    hooks.exportCount = [](void*) { return static_cast<int32_t>(sExports.size()); };
    hooks.exportName = [](void*, int32_t i) { return sExports[static_cast<size_t>(i)].name; };
    hooks.exportedSound = [](void*, int32_t i) { return sExports[static_cast<size_t>(i)].sound; };
    return hooks;
}

class MediaTest : public NativesTest {
  protected:
    void SetSizes() override {
        KivSetValueTypeSize(KivVFT_ScriptColour, sizeof(KivScriptColour));
        KivSetValueTypeSize(KivVFT_Sound, sizeof(KivSound));
        KivSetValueTypeSize(KivVFT_TextFormat, sizeof(KivTextFormat));
    }
    void SetUp() override {
        NativesTest::SetUp();
        sClip = ClipState();
        // Alpha is the top byte. Multiply starts with alpha 0x80 and full colour, add with alpha
        // 0x10 and no colour, so a write that disturbs either alpha shows up.
        sClip.transform.mMultiply.SetValue(0x80FFFFFFu);
        sClip.transform.mAdd.SetValue(0x10000000u);
        sExports.clear();
        sStarted.clear();
        sMovieHolds = 0;
        KivSetMediaHooks(Hooks());
        // Joins the sound data and the export name into one string. The cast holds because the
        // tests use char arrays as sound data.
        gKivFuncs.pfnStartSound = [](void* data, const char* name) {
            sStarted = std::string(static_cast<const char*>(data)) + "/" + name;
        };
        clip = Hold(new FakeClip("clip"));
    }
    // The order matters: the base TearDown drops the held objects, and destroying a Sound gives
    // its movie back through the hooks. The count can be checked only after that, and the hooks
    // have to stay installed until then.
    void TearDown() override {
        KivMediaNatives::ReleaseStatics();
        NativesTest::TearDown();
        EXPECT_EQ(sMovieHolds, 0) << "every Sound gave its movie back";
        KivSetMediaHooks({});
    }
    // Looks in the object's own hash and so bypasses GetMember. Unlike Read, it doesn't hold the
    // result, which stays valid only as long as the object keeps it.
    KivValue* Own(KivValue* object, const char* name) {
        return object->GetNativeHashVirtual()->Lookup(VyStringC(name));
    }
    // Null means the name has no member at all, which is different from a member whose value is
    // undefined.
    KivValue* Read(KivValue* object, const char* name) {
        KivValue* v = object->GetMember(VyStringC(name));
        return v != nullptr ? Hold(v) : nullptr;
    }
    FakeClip* clip = nullptr;
};

TEST_F(MediaTest, SetRGBThenGetRGBKeepsTheAlphaChannels) {
    KivScriptColour* colour = Hold(new KivScriptColour(clip));
    EXPECT_TRUE(Call(colour, "setRGB", {I(0x123456)})->isUndefined());
    EXPECT_EQ(Call(colour, "getRGB")->toInteger(), 0x123456);
    // setRGB clears the colour multipliers and puts the colour in the add part, so each pixel
    // becomes 0 * c + 0x123456. Both alpha bytes keep their starting values, 0x80 and 0x10.
    EXPECT_EQ(sClip.transform.mMultiply.GetValue(), 0x80000000u);
    EXPECT_EQ(sClip.transform.mAdd.GetValue(), 0x10123456u);
    EXPECT_EQ(sClip.changes, 1);
    EXPECT_NE(colour->GetMember(VyStringC("SETRGB")), nullptr);  // Color names ignore case
}

TEST_F(MediaTest, TransformsReadAndWriteRawChannels) {
    KivScriptColour* colour = Hold(new KivScriptColour(clip));
    KivValue* t = Call(colour, "getTransform");
    // In these names the first letter is the channel and the second the part: a for multiply, b
    // for add. The values are raw bytes, so 0x80 reads as 128, not as a percentage.
    EXPECT_EQ(Own(t, "aa")->toInteger(), 0x80);
    EXPECT_EQ(Own(t, "ra")->toInteger(), 0xFF);
    EXPECT_EQ(Own(t, "ab")->toInteger(), 0x10);
    // getTransform takes no arguments, and a surplus one makes the result undefined instead of
    // being ignored.
    EXPECT_TRUE(Call(colour, "getTransform", {I(1)})->isUndefined());
    KivObject* change = Hold(new KivObject(KivVFT_Object, 8));
    change->Set(VyStringC("rb"), I(300));  // clamps
    change->Set(VyStringC("ga"), I(-4));
    Call(colour, "setTransform", {change});
    // Channel 0 is alpha, 1 red and 2 green. 300 becomes 255 and -4 becomes 0, while the multiply
    // alpha, which the object doesn't mention, keeps its 0x80.
    EXPECT_EQ(sClip.transform.mAdd.GetChannel(1), 255u);
    EXPECT_EQ(sClip.transform.mMultiply.GetChannel(2), 0u);
    EXPECT_EQ(sClip.transform.mMultiply.GetChannel(0), 0x80u);
    // Two channels were written, but the clip is marked changed once per call.
    EXPECT_EQ(sClip.changes, 1);
    Call(colour, "setTransform", {Hold(new KivObject(KivVFT_Object, 8))});  // nothing present
    EXPECT_EQ(sClip.changes, 1);
}

TEST_F(MediaTest, AColorOnAShapeOrButtonHasNoTarget) {
    expectNoReports = false;
    sClip.colourTarget = false;
    KivScriptColour* colour = Hold(new KivScriptColour(clip));
    EXPECT_EQ(colour->GetTarget(), nullptr);
    EXPECT_TRUE(Call(colour, "setRGB", {I(1)})->isUndefined());
    EXPECT_TRUE(Call(colour, "getRGB")->isUndefined());
    EXPECT_TRUE(Call(colour, "getTransform")->isUndefined());
    EXPECT_TRUE(Call(colour, "setTransform", {Hold(new KivObject(KivVFT_Object, 8))})->isUndefined());
    EXPECT_EQ(sClip.changes, 0);
    EXPECT_EQ(Hold(new KivScriptColour(S("text")))->GetTarget(), nullptr);
}

TEST_F(MediaTest, SoundsAttachTheFirstExportOfThatNameWhenItIsASound) {
    expectNoReports = false;
    char boom[] = "boom";
    char bang[] = "bang";
    // The order of the exports is part of the test: BOOM and boom both match the name asked for,
    // and the earlier one has to win.
    sExports = {{"Music", nullptr}, {"BOOM", boom}, {"boom", bang}};
    KivSound* sound = Hold(new KivSound(clip));
    // The hold is taken when the Sound is constructed, before anything is attached.
    EXPECT_EQ(sMovieHolds, 1);
    Call(sound, "start");
    // Starting with nothing attached doesn't reach pfnStartSound.
    EXPECT_EQ(sStarted, "");
    Call(sound, "attachSound", {S("boom")});
    Call(sound, "start");
    // The name handed on is the export's own spelling, BOOM, not the text given to attachSound.
    EXPECT_EQ(sStarted, "boom/BOOM");
    Call(sound, "attachSound", {S("music")});  // found, not a sound: stays attached to boom
    EXPECT_EQ(sound->GetAttachedSound(), boom);
    Call(sound, "stop");
    EXPECT_EQ(zqtest::KivHost::Reported("NOT_REACHED"), zqtest::kDebugChecksCompiled);
    // Method names on a Sound are case-sensitive, although export names are matched without regard
    // to case.
    EXPECT_EQ(sound->GetMember(VyStringC("Start")), nullptr);
}

TEST_F(MediaTest, TextFormatStylesFollowTheirTextRules) {
    KivTextFormat* format = Hold(new KivTextFormat());
    EXPECT_TRUE(Read(format, "bold")->isUndefined());
    format->SetMember(VyStringC("bold"), I(1));  // its text is "1": no change
    EXPECT_TRUE(Read(format, "bold")->isUndefined());
    format->SetMember(VyStringC("bold"), S("true"));
    EXPECT_TRUE(Read(format, "bold")->toBool());
    format->SetMember(VyStringC("bold"), S("false"));
    EXPECT_FALSE(Read(format, "bold")->toBool());
    format->SetMember(VyStringC("underline"), I(1));
    EXPECT_TRUE(Read(format, "underline")->toBool());
    // Writing the same value again turns underline off, so here the number 1 toggles the style,
    // while for bold above it has no effect.
    format->SetMember(VyStringC("underline"), I(1));
    EXPECT_FALSE(Read(format, "underline")->toBool());
    format->SetMember(VyStringC("italic"), S("true"));
    // Text other than "true" isn't ignored: it clears an italic that was set.
    format->SetMember(VyStringC("italic"), S("maybe"));
    EXPECT_FALSE(Read(format, "italic")->toBool());
    EXPECT_TRUE(Read(format, "align")->isUndefined());
    format->SetMember(VyStringC("align"), S("center"));
    EXPECT_EQ(Text(Read(format, "align")), "center");
    // An unknown alignment leaves the old one in place, whereas "none" below takes the property
    // back to undefined.
    format->SetMember(VyStringC("align"), S("sideways"));
    EXPECT_EQ(Text(Read(format, "align")), "center");
    format->SetMember(VyStringC("align"), S("none"));
    EXPECT_TRUE(Read(format, "align")->isUndefined());
    // The top byte is dropped, so 0x7F123456 reads back as 0x123456.
    format->SetMember(VyStringC("color"), I(0x7F123456));
    EXPECT_EQ(Read(format, "color")->toInteger(), 0x123456);
    EXPECT_EQ(format->Record().flags & KivTextFormatRecord::kConstructed, KivTextFormatRecord::kConstructed);
}

TEST_F(MediaTest, TextFormatSizeAbove127IsReportedAndKept) {
    ZQ_NEEDS_ASSERTIONS();
    expectNoReports = false;
    KivTextFormat* format = Hold(new KivTextFormat());
    EXPECT_TRUE(Read(format, "size")->isUndefined());
    // The limit is a debug check and not a clamp: the write succeeds and 200 is stored. Reading it
    // back raises a second report with its own text.
    EXPECT_TRUE(format->SetMember(VyStringC("size"), I(200)));
    EXPECT_TRUE(zqtest::KivHost::Reported("pValue->toFloat() <= 127.0f"));
    EXPECT_FLOAT_EQ(Read(format, "size")->toFloat(), 200.0f);
    EXPECT_TRUE(zqtest::KivHost::Reported("mTextFormat.fSize <= 127.0f"));
}

TEST_F(MediaTest, UnimplementedPropertiesAreReportedOrDropped) {
    ZQ_NEEDS_ASSERTIONS();
    expectNoReports = false;
    KivTextFormat* format = Hold(new KivTextFormat());
    // A null here, and not undefined, is what a script read of an unimplemented property gets.
    EXPECT_EQ(format->GetMember(VyStringC("bullet")), nullptr);
    EXPECT_TRUE(zqtest::KivHost::Reported("TextFormat: bullet is unimplemented property."));
    // SetMember accepts url, but refuses the same name in capitals just as it refuses an unknown
    // one.
    EXPECT_TRUE(format->SetMember(VyStringC("url"), S("x")));
    EXPECT_FALSE(format->SetMember(VyStringC("URL"), S("x")));
    EXPECT_FALSE(format->SetMember(VyStringC("other"), S("x")));
}

TEST_F(MediaTest, TextFormatFromConstructorArguments) {
    // font, size, colour, bold, italic, underline, url, target, align, left, right, indent
    KivValue* args[] = {S("Arial"), I(12), I(0xFF0000), I(1), I(0), I(7), S("u"), S("t"), S("right"), I(3), I(4), I(5)};
    // Pushed from last to first, so that argument 0, the font, ends on top of the stack where
    // CreateFromArguments expects it.
    for (int i = 11; i >= 0; --i) gKivActionInterpreter.stackPush(args[i]);
    KivTextFormat* format = Hold(KivTextFormat::CreateFromArguments(12));
    // CreateFromArguments leaves its arguments on the stack, so the caller takes all 12 off.
    gKivActionInterpreter.stackPop(12);
    EXPECT_EQ(Text(Read(format, "font")), "Arial");
    EXPECT_FLOAT_EQ(Read(format, "size")->toFloat(), 12.0f);
    EXPECT_EQ(Read(format, "color")->toInteger(), 0xFF0000);
    // The constructor reads style numbers by another rule than SetMember: 1 sets bold here, 0
    // clears italic, and the 7 for underline is neither and leaves it undefined.
    EXPECT_TRUE(Read(format, "bold")->toBool());
    EXPECT_FALSE(Read(format, "italic")->toBool());
    EXPECT_TRUE(Read(format, "underline")->isUndefined());
    EXPECT_EQ(Text(Read(format, "align")), "right");
    EXPECT_EQ(Read(format, "leftMargin")->toInteger(), 3);
    EXPECT_EQ(Read(format, "rightMargin")->toInteger(), 4);
    EXPECT_EQ(Read(format, "indent")->toInteger(), 5);
}

}  // namespace
