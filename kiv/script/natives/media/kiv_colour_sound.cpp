// Color and Sound.
#include "kiv/script/colour/kiv_packed_colour.h"
#include "kiv/script/core/kiv_assert.h"
#include "kiv/script/core/kiv_user_functions.h"
#include "kiv/script/natives/common/kiv_native_args.h"
#include "kiv/script/natives/common/kiv_native_methods.h"
#include "kiv/script/natives/media/kiv_media_hooks.h"
#include "kiv/script/natives/media/kiv_media_objects.h"
#include "kiv/script/value/kiv_ext_object.h"
#include "kiv/script/value/kiv_native_hash.h"

using namespace KivNative;

namespace {

// Empty until KivSetMediaHooks copies a set in. Each hook can be null, so it is tested before use.
KivMediaHooks sHooks = {};

// Writing a channel clamps the integer to 0-255 and keeps the other bytes.
void SetChannel(KivPackedColour& colour, int channel, int32_t value) {
    const uint32_t byte = static_cast<uint32_t>(value < 0 ? 0 : value > 255 ? 255 : value);
    // Channel 0 is the top byte and channel 3 the lowest. Writing 300 to channel 1 of 0x11223344
    // clamps to 255, shifts by 16 and gives 0x11FF3344.
    const uint32_t shift = 8u * static_cast<uint32_t>(3 - channel);
    colour.SetValue((colour.GetValue() & ~(0xFFu << shift)) | (byte << shift));
}

// The script can call these methods on any object, so the type is tested before the cast; null
// means a foreign object.
KivScriptColour* AsColour(KivValue* value) {
    return value != nullptr && value->isScriptColour() ? static_cast<KivScriptColour*>(value) : nullptr;
}

// The transform of the Color's clip, or null without a target.
KivCXForm* TransformOf(KivValue* self, KivValue** target) {
    // The target is written out even when no transform is found, so callers can tell a missing
    // clip from a missing transform. No reference is added for it.
    KivScriptColour* colour = AsColour(self);
    *target = colour != nullptr ? colour->GetTarget() : nullptr;
    if (*target == nullptr || (*target)->isUndefined() || sHooks.colourTransform == nullptr) return nullptr;
    return sHooks.colourTransform(*target);
}

// Called after a write to the transform, so that the layer behind the hook learns of a change made
// directly in its data.
void MarkChanged(KivValue* target) {
    if (sHooks.markColourChanged != nullptr) sHooks.markColourChanged(target);
}

// Paints the clip in one flat colour: the add part takes the colour and the multiply part drops to
// 0, which removes the clip's own. For 0xFF8000 the add channels become 255, 128 and 0. Channel 0
// is left alone in both parts, so the alpha settings survive.
KivValue* SetRGB(KivValue* self, int32_t count) {
    KivValue* target = nullptr;
    KivCXForm* transform = TransformOf(self, &target);
    if (transform == nullptr) return Undefined();
    const int32_t c = ArgInteger(count, 0, 0);
    SetChannel(transform->mAdd, 1, (c >> 16) & 0xFF);
    SetChannel(transform->mAdd, 2, (c >> 8) & 0xFF);
    SetChannel(transform->mAdd, 3, c & 0xFF);
    for (int channel = 1; channel <= 3; ++channel) SetChannel(transform->mMultiply, channel, 0);
    MarkChanged(target);
    return Undefined();
}

// Reads back the add part only, so it returns what setRGB stored. After a setTransform the
// multiply part is not reflected here.
KivValue* GetRGB(KivValue* self, int32_t) {
    KivValue* target = nullptr;
    KivCXForm* transform = TransformOf(self, &target);
    if (transform == nullptr) return Undefined();
    const int32_t r = static_cast<int32_t>(transform->mAdd.GetChannel(1));
    const int32_t g = static_cast<int32_t>(transform->mAdd.GetChannel(2));
    const int32_t b = static_cast<int32_t>(transform->mAdd.GetChannel(3));
    return NewInteger((r << 16) | (g << 8) | b);
}

// Ties a member name to one byte of the transform: multiply chooses between mMultiply and mAdd,
// and channel is the index SetChannel takes. getTransform and setTransform both walk this list,
// which keeps their names in step.
struct ChannelName {
    const char* name;
    bool multiply;
    int channel;
};
constexpr ChannelName kChannels[] = {{"ra", true, 1},  {"rb", false, 1}, {"ga", true, 2},  {"gb", false, 2},
                                     {"ba", true, 3},  {"bb", false, 3}, {"aa", true, 0},  {"ab", false, 0}};

KivValue* GetTransform(KivValue* self, int32_t count) {
    // Takes no arguments; a call with any gives undefined.
    if (count > 0) return Undefined();
    KivValue* target = nullptr;
    KivCXForm* transform = TransformOf(self, &target);
    KIV_ASSERT_AS(AsColour(self) != nullptr, "pTemp");
    KIV_ASSERT_AS(target != nullptr, "pSprite");
    if (transform == nullptr) return Undefined();
    KivObject* result = KivExtObject::CreateNewKivObject();
    if (result == nullptr) return Undefined();
    // The values are the raw bytes 0 to 255, not percentages: an identity transform gives 255 for
    // "ra" and 0 for "rb".
    for (const ChannelName& c : kChannels) {
        const KivPackedColour& colour = c.multiply ? static_cast<const KivPackedColour&>(transform->mMultiply)
                                                   : static_cast<const KivPackedColour&>(transform->mAdd);
        result->Set(VyStringC(c.name), NewInteger(static_cast<int32_t>(colour.GetChannel(c.channel))));
    }
    return result;
}

// Changes only the channels that the argument object names. With a single member rb of 300, the
// add part's channel 1 becomes 255 and the other seven values stay.
KivValue* SetTransform(KivValue* self, int32_t count) {
    if (count == 0) return Undefined();
    KivValue* source = Arg(count, 0);
    KIV_ASSERT_AS(!source->isUndefined(), "!pParam->isUndefined()");
    KivValue* target = nullptr;
    KivCXForm* transform = TransformOf(self, &target);
    KIV_ASSERT_AS(AsColour(self) != nullptr, "pTemp");
    KIV_ASSERT_AS(target != nullptr, "pSprite");
    if (transform == nullptr || source->isUndefined() || !source->isObject()) return Undefined();
    KivNativeHash* members = source->GetNativeHashVirtual();
    bool changed = false;
    for (const ChannelName& c : kChannels) {
        KivValue* member = members->Lookup(VyStringC(c.name));
        // A missing member keeps the current channel; treating it as 0 would wipe values the
        // script did not mention.
        if (member == nullptr) continue;
        KivPackedColour& colour = c.multiply ? static_cast<KivPackedColour&>(transform->mMultiply)
                                             : static_cast<KivPackedColour&>(transform->mAdd);
        SetChannel(colour, c.channel, member->toInteger());
        changed = true;
    }
    // An object with none of the eight names changes nothing, so no change is signalled.
    if (changed) MarkChanged(target);
    return Undefined();
}

constexpr KivNativeMethod kColourMethods[4] = {
    {"setRGB", SetRGB}, {"getRGB", GetRGB}, {"getTransform", GetTransform}, {"setTransform", SetTransform}};
KivNativeFunction* sColourFunctions[4] = {};
KivNativeMethodTable sColourTable(kColourMethods, 4, sColourFunctions);

KivSound* AsSound(KivValue* value) {
    return value != nullptr && value->isSound() ? static_cast<KivSound*>(value) : nullptr;
}

// Looks for the wanted name among the exports of the sound's movie, ignoring case, and attaches
// the data found there. Without a movie or the export hooks it does nothing.
KivValue* AttachSound(KivValue* self, int32_t count) {
    KivSound* sound = AsSound(self);
    if (sound == nullptr || sound->GetMovie() == nullptr || sHooks.exportCount == nullptr ||
        sHooks.exportName == nullptr) {
        return Undefined();
    }
    const VyStringC wanted = ArgText(count, 0);
    void* movie = sound->GetMovie();
    const int32_t exports = sHooks.exportCount(movie);
    for (int32_t i = 0; i < exports; ++i) {
        const char* name = sHooks.exportName(movie, i);
        // Unnamed exports are skipped, so a null name does not reach the comparison.
        if (name == nullptr || !wanted.EqualNoCase(name)) continue;
        void* data = sHooks.exportedSound != nullptr ? sHooks.exportedSound(movie, i) : nullptr;
        // An export without sound data leaves the earlier attachment in place, and the search
        // still ends at this first match.
        if (data != nullptr) sound->Attach(data, name);
        break;
    }
    return Undefined();
}

KivValue* Start(KivValue* self, int32_t) {
    KivSound* sound = AsSound(self);
    // Before a successful attachSound there is nothing to play, and the call does nothing. Script
    // arguments are not passed on.
    if (sound != nullptr && sound->GetAttachedSound() != nullptr && gKivFuncs.pfnStartSound != nullptr) {
        gKivFuncs.pfnStartSound(sound->GetAttachedSound(), sound->GetAttachedName());
    }
    return Undefined();
}

KivValue* Stop(KivValue* self, int32_t) {
    KIV_ASSERT_AS(AsSound(self) == nullptr, "NOT_REACHED");
    return Undefined();
}

constexpr KivNativeMethod kSoundMethods[3] = {{"attachSound", AttachSound}, {"start", Start}, {"stop", Stop}};
KivNativeFunction* sSoundFunctions[3] = {};
KivNativeMethodTable sSoundTable(kSoundMethods, 3, sSoundFunctions);

}  // namespace

void KivSetMediaHooks(const KivMediaHooks& hooks) { sHooks = hooks; }
const KivMediaHooks& KivGetMediaHooks() { return sHooks; }

KivScriptColour::KivScriptColour(KivValue* target) : KivObject(KivVFT_ScriptColour, 8) {
    // Only a character-instance handle that the hook accepts becomes the target. Otherwise no clip
    // is kept, and the colour methods answer undefined.
    if (target != nullptr && target->isCIH(false) && sHooks.isColourTarget != nullptr && sHooks.isColourTarget(target)) {
        mpTarget = target;
        // This reference is given back in DestroyGCPointers.
        mpTarget->AddRef();
    }
}

KivValue* KivScriptColour::GetMember(const VyStringC& name) {
    // Names match in any case here, so "SETRGB" finds setRGB, and no wrong-case report is made.
    for (int32_t i = 0; i < sColourTable.Count(); ++i) {
        if (name.EqualNoCase(sColourTable.Name(i))) return sColourTable.Function(i);
    }
    return nullptr;
}

void KivScriptColour::DestroyGCPointers() {
    KivValue* target = mpTarget;
    // The member is cleared before the release, so code that runs during the release does not find
    // a pointer to a clip that may be gone.
    mpTarget = nullptr;
    KivRelease(target);
    KivObject::DestroyGCPointers();
}

void KivScriptColour::TraverseReferences(KivReferenceVisitor& visitor) {
    KivObject::TraverseReferences(visitor);
    // Reports the reference the constructor took, by the address of the member. It must stay in
    // step with what DestroyGCPointers releases.
    if (mpTarget != nullptr) visitor.Visit(&mpTarget, "CIH");
}

KivSound::KivSound(KivValue* clip) : KivObject(KivVFT_Sound, 8) {
    // The hook's hold on the movie is paired with releaseMovie in DestroyGCPointers. Without a
    // clip or hook the movie is null, and attachSound then returns early.
    void* movie = clip != nullptr && sHooks.holdSpriteMovie != nullptr ? sHooks.holdSpriteMovie(clip) : nullptr;
    KIV_ASSERT_AS(movie != nullptr, "pMovie != NULL");
    mpMovie = movie;
}

void KivSound::DestroyGCPointers() {
    void* movie = mpMovie;
    mpMovie = nullptr;
    // The sound and name came from the movie's exports, so both are dropped before the movie is
    // released. Clearing mpMovie first also keeps a second call from releasing it twice.
    mpSound = nullptr;
    mpName = nullptr;
    if (movie != nullptr && sHooks.releaseMovie != nullptr) sHooks.releaseMovie(movie);
    KivObject::DestroyGCPointers();
}

KivValue* KivSound::GetMember(const VyStringC& name) { return sSoundTable.Lookup(name); }

// Releases both method tables; the hooks stay set.
void KivMediaColourSoundReleaseStatics() {
    sColourTable.Release();
    sSoundTable.Release();
}
