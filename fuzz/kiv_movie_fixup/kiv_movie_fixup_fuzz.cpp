// Movie data arrives from outside: any bytes must go through fix-up, import
// resolution, drawing with the lazy texture load, label look-ups and un-fix
// without reading outside the buffers, and the data must leave as it came.
// Input: a 32-bit little-endian constant-buffer size, the constant buffer,
// then the movie data.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "fuzz/support/kiv_named_file_owner.h"
#include "fuzz/support/kiv_value_runtime_start.h"
#include "kiv/movie/data/kiv_free_textures.h"
#include "kiv/movie/data/kiv_movie_image.h"
#include "kiv/movie/host/kiv_movie_host.h"
#include "kiv/script/gc/kiv_gc.h"
#include "kiv/script/interp/kiv_interpreter.h"

namespace {

uintptr_t gNextHandle = 1;
void* NewHandle() { return reinterpret_cast<void*>(gNextHandle++); }

void Start() {
    static const bool started = [] {
        if (!zqfuzz::StartKivValueRuntime(8)) return false;
        KivUserFunctions f = gKivFuncs;
        f.pfnLoadRenderingUnit = [](void*, int32_t) { return NewHandle(); };
        f.pfnLoadSound = [](void*, int32_t, const char*) { return NewHandle(); };
        f.pfnLoadTexture = [](void*, int32_t) { return NewHandle(); };
        gKivFuncs = f;
        KivCreateFreeTextureQueue();
        return gKivActionInterpreter.Create(KivInterpreterSizes());
    }();
    if (!started) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
    Start();
    if (size < 4 || size > (1u << 16)) return 0;
    uint32_t constantSize;
    std::memcpy(&constantSize, bytes, 4);
    if (constantSize > size - 4) return 0;
    const std::vector<uint8_t> constants(bytes + 4, bytes + 4 + constantSize);
    const std::vector<uint8_t> data(bytes + 4 + constantSize, bytes + size);
    const std::vector<uint8_t> original = data;
    {
        zqfuzz::NamedFileOwner owner;
        KivFilePtr file = owner.FindOrCreate("fuzz.swf");
        file->SetState(KivFile::WaitingForData);
        file->SetData(data.data(), static_cast<uint32_t>(data.size()), constants.data(),
                      static_cast<uint32_t>(constants.size()), nullptr);
        file->SetState(KivFile::WaitingForImports);
        if (KivMovieImage* image = file->GetImage()) {
            image->ResolveImports();
            for (int32_t i = 0; i < image->GetCharacterCount() && i < 64; ++i) {
                KivCharacter* c = image->GetCharacter(i);
                if (c == nullptr) continue;
                if (c->GetType() == KivCharacterType_Shape) {
                    // Held as a render item would hold it; the last release
                    // lets go of the file again.
                    c->SetAnimFile(file.Get());
                    c->AddRef();
                    c->Render(0, 0);
                    c->Release();
                    KivRect bounds{0, 0, 0, 0};
                    c->GetBounds(KivMatrix{}, bounds);
                }
                if (const KivTimeline* timeline = c->GetTimeline()) {
                    timeline->labelToFrame("a");
                    for (int32_t f = 0; f < timeline->GetFrameCount() && f < 16; ++f) {
                        for (int32_t k = 0; k < timeline->GetControlCount(f) && k < 16; ++k) timeline->GetControl(f, k);
                    }
                }
            }
            for (int32_t i = 0; i < image->GetImportCount(); ++i) image->FindImportedExport(i);
        }
        file->SetState(KivFile::Resolved);
    }
    KivFlushFreeTextures();
    if (data != original) std::abort();
    KivGarbageCollect();
    return 0;
}
