// The core's members of the runtime's host callback table. Every report
// goes to the core's silent assertion function; the documented fallback is
// what the runtime sees.
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "engine/filesys/async_op.h"
#include "kiv/movie/clip/kiv_text_field.h"
#include "kiv/script/core/kiv_user_functions.h"
#include "kiv/script/natives/math/kiv_transform_stack.h"
#include "kiv/script/runtime/kiv_value_factory.h"
#include "kiv/script/value/kiv_value.h"
#include "kivaux/core/animation_package.h"
#include "kivaux/core/animation_target.h"
#include "kivaux/core/core_impl.h"
#include "kivaux/core/core_memory.h"
#include "kivaux/core/core_report.h"
#include "kivaux/core/render_interfaces.h"

namespace Vy::kivaux::runtime {

namespace {

// Null stands for two cases, no current target on this thread or a target that has no policy, so a
// caller that must tell them apart, such as AllocateString, tests the target as well.
const AnimationPolicy* CurrentPolicy() {
    AnimationTargetImpl* target = AnimationTargetImpl::GetCurrent();
    return target != nullptr ? target->GetPolicy() : nullptr;
}

// Takes the top of the transform stack at the moment of the call, so it has to run right before
// the draw it serves. The result points at the core's one shared record: the next draw overwrites
// it, and nothing may hold on to it. Null, when there is no core, makes the callers skip the draw.
BaseRenderParams* FillRenderParams(int32_t maskOp, int32_t maskLevel, bool control) {
    CoreImpl* core = GetCoreImpl();
    if (core == nullptr) return nullptr;
    BaseRenderParams& params = core->GetRenderParams();
    params.Set(KivMath::GetStackEntry(), maskOp, maskLevel, control);
    return &params;
}

// A failed allocation is reported but still reaches the runtime as null; nothing is retried here.
void* MemAlloc(size_t size) {
    void* block = CoreAlloc(size, "Core::KivCallbackMemAlloc");
    if (block == nullptr) CoreReport("Bad allocation in Core::KivCallbackMemAlloc");
    return block;
}
// The runtime gives no size on this path, so 0 is passed in its place; MemFreeSize passes on the
// real one.
void MemFree(void* block) { CoreFree(block, 0); }
void MemFreeSize(void* block, size_t size) { CoreFree(block, size); }
// Returns normally, so a failed runtime assertion does not stop execution here.
void AssertFailed(const char*, const char*, int) {}

void SetBackgroundColour(uint32_t colour) {
    if (AnimationTargetImpl* target = AnimationTargetImpl::GetCurrent()) target->SetBackgroundColour(colour);
}

// Prints only when there is a core, its debug print is on and it holds a game; otherwise the text
// is dropped.
void DebugPrint(const char* format, const char* text) {
    CoreImpl* core = GetCoreImpl();
    if (core == nullptr || !core->GetDebugPrint() || core->GetGame() == nullptr) return;
    // The table's print takes one text argument; hand it on as a list.
    struct Forward {
        // A va_list can only be started inside a variadic function, which is why this wrapper
        // exists. The format may consume at most one argument, a C string, since `text` is all
        // that is passed. The list is dead after va_end, so the game has to finish with it before
        // its DebugPrint returns.
        static void Print(IGame* game, const char* f, ...) {
            va_list args;
            va_start(args, f);
            game->DebugPrint(f, args);
            va_end(args);
        }
    };
    Forward::Print(core->GetGame(), format, text);
}

void DebugAddSavedInput(const void* record, int32_t size) {
    const AnimationPolicy* policy = CurrentPolicy();
    if (policy != nullptr && policy->mpSavedInputHandler != nullptr)
        policy->mpSavedInputHandler->AddSavedInput(record, size);
}

void DebugSetScreenGrabPending(const char*) {}

// The package is created for the current target, so a target must be current on this thread when
// the runtime asks for a movie. Without one the request is reported and dropped.
void LoadAnimation(const char* movieName, const KivFilePtr& file) {
    AnimationTargetImpl* target = AnimationTargetImpl::GetCurrent();
    if (target == nullptr) {
        CoreReport("Core::KivCallbackLoadAnimation: NULL AnimationTargetImpl");
        return;
    }
    AnimationPackage::CreateAnimationPackage(movieName, file, target);
}

// `userData` must be the AnimationPackage pointer itself, because the cast from void* checks
// nothing.
void FreeAnimation(void* userData) {
    if (userData == nullptr) {
        CoreReport("CoreImpl::KivCallbackFreeAnimation: NULL userData");
        return;
    }
    // A missing target is only reported. The package is deleted all the same, since returning here
    // would leak it.
    if (AnimationTargetImpl::GetCurrent() == nullptr)
        CoreReport("Core::KivCallbackFreeAnimation: NULL IAnimationTarget");
    CoreDelete(static_cast<AnimationPackage*>(userData));
}

void FreeConstantTable(const void*) {}

// Runs a script's command on the object registered under that name, looking in the current target
// before the core. An unknown name is reported and nothing runs.
void Command(const char* command, const char* argument) {
    IFsCommand* found = Core::LookupCommand(command);
    if (found == nullptr) {
        CoreReport("Core::KivCallbackCommand: bad command name");
        return;
    }
    const char* name = found->GetName();
    // Commands are filed under the name they had when they were added, so one whose GetName
    // answers differently later is noticed here. The mismatch is only reported, and Execute still
    // runs.
    if (name == nullptr || command == nullptr || std::strcmp(name, command) != 0)
        CoreReport("Core::LookupCommand failed to retrieve proper IFsCommand");
    found->Execute(argument);
}

// Nothing is loaded and the argument is ignored; the script gets a string value back at once
// rather than a null pointer.
KivValue* LoadVariables(const char*) { return KivValueFactory::CreateString(""); }
KivValue* LoadVariablesNull() { return KivValueFactory::CreateString(""); }

// The value always arrives as a string: a script that sets 12 hands the variable "12", and any
// conversion is up to the IExternValue. Null text is replaced first, so CreateString is never
// given a null pointer.
void SetExternVariable(const char* name, const char* text) {
    IExternValue* found = Core::LookupExternVariable(name);
    if (found == nullptr) {
        CoreReport("Core::KivCallbackSetExternVariable: Bad variable name.");
        return;
    }
    found->SetValue(KivValueFactory::CreateString(text != nullptr ? text : ""));
}

// An unknown name yields the undefined value instead of null and, unlike in SetExternVariable, is
// not reported.
KivValue* GetExternVariable(const char* name) {
    IExternValue* found = Core::LookupExternVariable(name);
    return found != nullptr ? found->GetValue() : KivValueFactory::GetUndefined();
}

// Returns the text object for a record, either a new one or the one the record already holds. Each
// non-null return takes one reference, which a DeallocateString call gives back.
void* AllocateString(void* recordPointer) {
    auto* record = static_cast<KivTextFieldRecord*>(recordPointer);
    // A record whose change asks for a new object gives its old one up, as
    // the runtime counts on, even when no new one can be made.
    const bool renew = record != nullptr && (record->stateFlags & 0x6) != 0;
    // Either of the two bits in 0x6 asks for a new object: flags 0x5 give 0x5 & 0x6 = 0x4 and
    // renew, while flags 0x1 give 0 and keep the old one.
    if (renew && record->previous != nullptr) {
        static_cast<IString*>(record->previous)->Release();
        // Must be cleared with the release. The early returns below leave the record as it is, and
        // it would otherwise keep a pointer to an object that may be gone.
        record->previous = nullptr;
    }
    const AnimationPolicy* policy = CurrentPolicy();
    // Tested before the policy because CurrentPolicy returns null in both cases; this order lets
    // each get its own report.
    if (AnimationTargetImpl::GetCurrent() == nullptr) {
        CoreReport("NULL IAnimationTarget in Core::KivCallbackAllocateString");
        return nullptr;
    }
    if (policy == nullptr) {
        CoreReport("NULL AnimationPolicy in Core::KivCallbackAllocateString");
        return nullptr;
    }
    if (policy->mpStringFactory == nullptr) {
        CoreReport("NULL StringFactory in Core::KivCallbackAllocateString");
        return nullptr;
    }
    IString* text = static_cast<IString*>(record->previous);
    if (renew) {
        // The font factory is optional. Without one the string factory is called with a null font
        // and has to cope with that.
        IFont* font = policy->mpFontFactory != nullptr ? policy->mpFontFactory->GetFont(record) : nullptr;
        text = policy->mpStringFactory->CreateString(record, font);
    }
    // Null means either that the factory made nothing or that no renewal was asked for and the
    // record held no object.
    if (text == nullptr) {
        CoreReport("Bad string creation in Core::KivCallbackAllocateString");
    } else {
        text->AddRef();
    }
    // Kept in the record so that the next call can reuse this object or release it.
    record->previous = text;
    return text;
}

// Gives back one reference rather than deleting, since the record or another holder may still use
// the object.
void DeallocateString(void* hostText, int32_t) {
    if (hostText != nullptr) static_cast<IString*>(hostText)->Release();
}

void DrawString(void* hostText, int32_t maskOp, int32_t maskLevel) {
    if (hostText == nullptr) {
        CoreReport("Core::KivCallbackDrawString: NULL IString");
        return;
    }
    // The parameters are filled only after the null check and are passed by reference, so Render
    // has to read them before it returns.
    if (BaseRenderParams* params = FillRenderParams(maskOp, maskLevel, false))
        static_cast<IString*>(hostText)->Render(*params);
}

// Sound is not served. LoadSound returns null, so the runtime never receives a sound handle from
// here, and the other entries only report.
void* LoadSound(void*, int32_t, const char*) {
    CoreReport("Core::KivCallbackLoadSound: Not implemented.");
    return nullptr;
}
void FreeSound(void*) { CoreReport("Core::KivCallbackFreeSound: Not implemented."); }
void StartSound(void*, const char*) { CoreReport("Core::KivCallbackStartSound: Not implemented."); }
void StartSoundStream(void*) { CoreReport("Core::KivCallbackStartSoundStream: Not implemented."); }

void* LoadTexture(void* userData, int32_t index) {
    // Only reported at this point; the return comes after the policy and factory checks, so a
    // missing policy or factory is reported as well.
    if (userData == nullptr) CoreReport("Core::KivCallbackLoadTexture: NULL userData");
    const AnimationPolicy* policy = CurrentPolicy();
    if (policy == nullptr) {
        CoreReport("Core::KivCallbackLoadTexture: NULL AnimationPolicy");
        return nullptr;
    }
    if (policy->mpTextureFactory == nullptr) {
        CoreReport("Core::KivCallbackLoadTexture: NULL ITextureFactory");
        return nullptr;
    }
    if (userData == nullptr) return nullptr;
    IAsset* asset = nullptr;
    // The status only leads to a report. What decides is the pointer, which starts as null: a load
    // that leaves it null ends the call, whatever status it returned.
    if (static_cast<AnimationPackage*>(userData)->LoadAsset(index, &asset) < 0)
        CoreReport("Core::KivCallbackLoadTexture: Failed to load texture");
    if (asset == nullptr) {
        CoreReport("Core::KivCallbackLoadTexture: Failed to load asset");
        return nullptr;
    }
    ITexture* texture = policy->mpTextureFactory->CreateTexture(asset);
    if (texture == nullptr) CoreReport("Core::KivCallbackLoadTexture: Bad texture creation");
    // Leaves as void*, so FreeTexture and BindTexture must cast back to exactly ITexture*. Going
    // through a derived type could yield a wrong address.
    return texture;
}

// Textures are not reference counted here: this call destroys the object. A texture factory must
// therefore create its objects in memory that CoreDelete can return.
void FreeTexture(void* texture) {
    if (texture != nullptr) CoreDelete(static_cast<ITexture*>(texture));
}

void BindTexture(void* userData, int32_t id, void* texture) {
    if (userData == nullptr) {
        CoreReport("NULL AnimationPackage in Core::KivCallbackBindTexture");
        return;
    }
    if (texture == nullptr) {
        CoreReport("NULL texture in Core::KivCallbackBindTexture");
        return;
    }
    static_cast<AnimationPackage*>(userData)->BindTexture(id, static_cast<ITexture*>(texture));
}

// Follows the same steps as LoadTexture, including the late return for null `userData`, but goes
// through the geometry factory.
void* LoadRenderingUnit(void* userData, int32_t index) {
    if (userData == nullptr) CoreReport("NULL userData in Core::KivCallbackLoadRenderingUnit");
    const AnimationPolicy* policy = CurrentPolicy();
    if (policy == nullptr) {
        CoreReport("NULL AnimationPolicy in Core::KivCallbackLoadRenderingUnit");
        return nullptr;
    }
    if (policy->mpGeometryFactory == nullptr) {
        CoreReport("KivAux attempting to create a geometry, but no geometry factory was provided.");
        return nullptr;
    }
    if (userData == nullptr) return nullptr;
    auto* package = static_cast<AnimationPackage*>(userData);
    IAsset* asset = nullptr;
    if (package->LoadAsset(index, &asset) < 0)
        CoreReport("Failed to load render unit in Core::KivCallbackLoadRenderingUnit");
    if (asset == nullptr) {
        CoreReport("Failed to load asset in Core::KivCallbackLoadRenderingUnit");
        return nullptr;
    }
    IGeometry* geometry = policy->mpGeometryFactory->CreateGeometry(asset);
    if (geometry == nullptr) {
        CoreReport("Bad geometry creation in Core::KivCallbackLoadRenderingUnit");
        return nullptr;
    }
    // Only a geometry that uses bitmaps needs this link. It receives the package's whole texture
    // table rather than single textures.
    if (geometry->HasBitmaps()) geometry->SetTextureSource(package->GetTextureTable());
    return geometry;
}

// Deletes outright, as FreeTexture does, but null is reported here instead of being accepted
// quietly.
void FreeRenderingUnit(void* geometry) {
    if (geometry == nullptr) {
        CoreReport("Bad geometry in Core::KivCallbackFreeRenderingUnit");
        return;
    }
    CoreDelete(static_cast<IGeometry*>(geometry));
}

// Neither call needs to store anything, because FillRenderParams reads matrix and colour together
// from the transform stack at each draw.
void SetVertexMatrix(const float*) {}
void SetColourTransform(const KivCXForm&) {}

void DrawRenderingUnit(void* geometry, int32_t maskOp, int32_t maskLevel) {
    if (geometry == nullptr) return;
    if (BaseRenderParams* params = FillRenderParams(maskOp, maskLevel, false))
        static_cast<IGeometry*>(geometry)->Render(*params);
}

void CustomControlRender(const char*, const char*, void*, const char*, int32_t, int32_t) {
    CoreReport("Core::KivCallbackCustomControlRender: Not implemented. Use Zid methods instead.");
}

// The runtime passes the control it had for the value and sets bit 0 of the
// flags when there is none to reuse.
void* CreateCustomControlZid(void*, const char*, void* owner, void* previousControl, uint32_t flags) {
    auto* value = static_cast<KivValue*>(owner);
    // Room for 128 characters and the terminating zero; the size is passed along to bound the
    // copy.
    char type[129] = {};
    if (value == nullptr || !KivValueHelper::GetStringMember(value, "_CustomControlType", type, sizeof type)) {
        CoreReport("Core::KivCallbackCreateCustomControlZid: Cannot get custom control type");
        return nullptr;
    }
    // The type string read from the value is the key under which the factory was registered, so
    // the two must match.
    ICustomControlFactory* factory = Core::LookupCustomControlFactory(type);
    if (factory == nullptr) {
        CoreReport("Core::KivCallbackCreateCustomControlZid: NULL ICustomControlFactory");
        return nullptr;
    }
    // Flags 0x1 or 0x3 drop the former control and pass null; flags 0x2 pass it on, and the
    // factory decides whether to reuse it.
    auto* previous = (flags & 1) != 0 ? nullptr : static_cast<ICustomControl*>(previousControl);
    return factory->CreateCustomControl(value, previous);
}

// Controls come from the factories but are destroyed here, so their memory must also suit
// CoreDelete.
void FreeCustomControlZid(void* control) {
    if (control != nullptr) CoreDelete(static_cast<ICustomControl*>(control));
}

void CustomControlUpdate(void* control, void* geometry, float, float) {
    if (control == nullptr || geometry == nullptr) return;
    // Controls are drawn without mask data, so operation and level are 0, and the `true` is what
    // lets Render see through IsControl that a control is drawing.
    if (BaseRenderParams* params = FillRenderParams(0, 0, true))
        static_cast<ICustomControl*>(control)->Render(*params, static_cast<IGeometry*>(geometry));
}

void CIHDestroyed(KivValue* value) {
    if (value == nullptr) return;
    // Values of other kinds are ignored; only a character instance handle is announced to the
    // factories.
    if (value->getVtblIndex() == KivVFT_CharacterInstHandle) {
        if (CoreImpl* core = GetCoreImpl()) core->NotifyCustomControlValueDestroyed(value);
    }
}

bool PointHitTest(float, float, KivValue*) {
    CoreReport("Core::KivCallbackPointHitTest: Not implemented.");
    return false;
}

// The time record is left untouched, so a caller must not read it after this call.
int32_t GetRealTimeClock(KivTimeRecord*, int32_t) {
    CoreReport("Core::KivCallbackGetRealTimeClock: Not implemented.");
    return 1;
}

int32_t GetBytesTotal(KivValue*, int32_t) {
    CoreReport("Core::KivCallbackGetBytesTotal: Not implemented.");
    return 0;
}
int32_t GetBytesLoaded(KivValue*, int32_t) {
    CoreReport("Core::KivCallbackGetBytesLoaded: Not implemented.");
    return 0;
}

// Asks the game each time, so a changed stage size shows up at the next call. With no core or no
// game the height is 0.
float GetStageHeight() {
    CoreImpl* core = GetCoreImpl();
    return core != nullptr && core->GetGame() != nullptr ? core->GetGame()->GetStageHeight() : 0.0f;
}
float GetStageWidth() {
    CoreImpl* core = GetCoreImpl();
    return core != nullptr && core->GetGame() != nullptr ? core->GetGame()->GetStageWidth() : 0.0f;
}

void SavedInputPlaybackStatus(int32_t, const char*) {}

// Walks from target to policy to factory and reports the first missing link. The caller supplies
// the three texts so that the report names the callback that failed.
RenderFlagFactory* RenderFlags(const char* targetMessage, const char* policyMessage, const char* factoryMessage) {
    AnimationTargetImpl* target = AnimationTargetImpl::GetCurrent();
    if (target == nullptr) {
        CoreReport(targetMessage);
        return nullptr;
    }
    if (target->GetPolicy() == nullptr) {
        CoreReport(policyMessage);
        return nullptr;
    }
    if (target->GetPolicy()->mpRenderFlagFactory == nullptr) {
        CoreReport(factoryMessage);
        return nullptr;
    }
    return target->GetPolicy()->mpRenderFlagFactory;
}

// The factory is looked up anew on each call, so a push and its matching pop must happen with the
// same current target, or they reach different factories.
void PushRenderFlags(const char* properties) {
    if (RenderFlagFactory* f = RenderFlags("NULL IAnimationTarget in Core::KivCallbackPushRenderFlags",
                                           "NULL AnimationPolicy in Core::KivCallbackPushRenderFlags",
                                           "NULL RenderFlagFactory in Core::KivCallbackPushRenderFlags"))
        f->Push(properties);
}

void PopRenderFlags(const char* properties) {
    if (RenderFlagFactory* f = RenderFlags("NULL IAnimationTarget in Core::KivCallbackPopRenderFlags",
                                           "NULL AnimationPolicy in Core::KivCallbackPopRenderFlags",
                                           "NULL RenderFlagFactory in Core::KivCallbackPopRenderFlags"))
        f->Pop(properties);
}

// The file hooks write diagnostic dumps through the engine file system.
struct OpenFile {
    // Owned by this record from FileOpen until FileClose closes it.
    qv::core::filesys::Handle* handle;
    // Byte offset for the next write. Writes name their position explicitly, so it has to be
    // tracked here: after writes of 10 and 5 bytes it is 15.
    uint64_t position;
};

// The mode argument is ignored, and every file is opened with the same flags. The calling thread
// blocks until the open has finished; null means it failed.
void* FileOpen(const char* name, const char*) {
    if (name == nullptr) return nullptr;
    qv::core::filesys::AsyncOp op;
    op.Open(name, 7);
    if (op.WaitForCompletion() != qv::core::filesys::AsyncOp::OPSTATUS_COMPLETE) return nullptr;
    auto* file = CoreNew<OpenFile>("Core::KivCallbackFileOpen", OpenFile{op.GetResultHandle(), 0});
    // Without a record nobody could close the handle later, so it is closed here before null is
    // returned.
    if (file == nullptr) {
        qv::core::filesys::AsyncOp close;
        close.Close(op.GetResultHandle());
        close.WaitForCompletion();
    }
    return file;
}

// Returns the bytes actually written, or 0 for bad arguments or a failed operation. It blocks, so
// `data` need only stay valid during the call.
int32_t FileWrite(void* filePointer, const void* data, int32_t size) {
    auto* file = static_cast<OpenFile*>(filePointer);
    if (file == nullptr || data == nullptr || size <= 0) return 0;
    qv::core::filesys::AsyncOp op;
    op.Write(file->handle, data, file->position, static_cast<uint64_t>(size));
    if (op.WaitForCompletion() != qv::core::filesys::AsyncOp::OPSTATUS_COMPLETE) return 0;
    // Advances by the result, not the request: if 100 bytes are asked for and 60 are written, the
    // position moves by 60 and the caller can send the other 40.
    file->position += op.GetResultSize();
    return static_cast<int32_t>(op.GetResultSize());
}

void FileClose(void* filePointer) {
    auto* file = static_cast<OpenFile*>(filePointer);
    if (file == nullptr) return;
    qv::core::filesys::AsyncOp op;
    op.Close(file->handle);
    // The wait comes before the record is freed, and its outcome is ignored: the record goes even
    // if closing failed.
    op.WaitForCompletion();
    CoreDelete(file);
}

// The clock stands still, so any interval the runtime measures with it is 0.
int64_t GetCurrentTime() { return 0; }

}  // namespace

// Has to run before KivInitialize, because the runtime reaches memory and all other services
// through this table; the CoreImpl constructor sees to that. A new callback takes effect only once
// it is assigned here. The nullptr entries are those the core does not serve, and writing them
// clears any earlier pointer.
void FillKivFunctions() {
    KivUserFunctions& f = gKivFuncs;
    f.pfnMemAlloc = MemAlloc;
    f.pfnMemFree = MemFree;
    f.pfnMemFreeSize = MemFreeSize;
    f.pfnAssertFailed = AssertFailed;
    f.pfnSetBackgroundColour = SetBackgroundColour;
    f.pfnDebugPrint = DebugPrint;
    f.pfnDebugAddSavedInput = DebugAddSavedInput;
    f.pfnDebugSetScreenGrabPending = DebugSetScreenGrabPending;
    f.pfnLoadAnimation = LoadAnimation;
    f.pfnFreeAnimation = FreeAnimation;
    f.pfnFreeConstantTable = FreeConstantTable;
    f.pfnAnimationLoaded = nullptr;
    f.pfnCommand = Command;
    f.pfnLoadVariables = LoadVariables;
    f.pfnLoadVariablesNULL = LoadVariablesNull;
    f.pfnSetExternVariable = SetExternVariable;
    f.pfnGetExternVariable = GetExternVariable;
    f.pfnSendVariables = nullptr;
    f.pfnAllocateString = AllocateString;
    f.pfnDeallocateString = DeallocateString;
    f.pfnDrawString = DrawString;
    f.pfnLoadSound = LoadSound;
    f.pfnFreeSound = FreeSound;
    f.pfnStartSound = StartSound;
    f.pfnStartSoundStream = StartSoundStream;
    f.pfnLoadTexture = LoadTexture;
    f.pfnFreeTexture = FreeTexture;
    f.pfnBindTexture = BindTexture;
    f.pfnLoadRenderingUnit = LoadRenderingUnit;
    f.pfnFreeRenderingUnit = FreeRenderingUnit;
    f.pfnSetVertexMatrix = SetVertexMatrix;
    f.pfnSetColourTransform = SetColourTransform;
    f.pfnDrawRenderingUnit = DrawRenderingUnit;
    f.pfnCustomControlRender = CustomControlRender;
    f.pfnCustomControlWantsProperties = nullptr;
    f.pfnCreateCustomControlZid = CreateCustomControlZid;
    f.pfnFreeCustomControlZid = FreeCustomControlZid;
    f.pfnCustomControlUpdate = CustomControlUpdate;
    f.pfnCIHDestroyed = CIHDestroyed;
    f.pfnPointHitTest = PointHitTest;
    f.pfnGetRealTimeClock = GetRealTimeClock;
    f.pfnGetBytesTotal = GetBytesTotal;
    f.pfnGetBytesLoaded = GetBytesLoaded;
    f.pfnUndefinedVariable = nullptr;
    f.pfnGetStageHeight = GetStageHeight;
    f.pfnGetStageWidth = GetStageWidth;
    f.pfnCustomSavedInputHandler = nullptr;
    f.pfnSavedInputPlaybackStatus = SavedInputPlaybackStatus;
    f.pfnZombieSpriteNotify = nullptr;
    f.pfnPushRenderFlags = PushRenderFlags;
    f.pfnPopRenderFlags = PopRenderFlags;
    f.pfnFileOpen = FileOpen;
    f.pfnFileWrite = FileWrite;
    f.pfnFileClose = FileClose;
    f.pfnGetCurrentTime = GetCurrentTime;
}

}  // namespace Vy::kivaux::runtime
