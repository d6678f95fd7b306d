// The file list's state machine, delivery and unloading. The file-list
// lock covers the list and the files' states, never a call out: each step
// is found under the lock and told to the host or the listener after it,
// holding the file it is about.
#include "kiv/movie/loader/kiv_loader.h"

#include "kiv/movie/data/kiv_movie_image.h"
#include "kiv/movie/host/kiv_movie_host.h"
#include "kiv/script/core/kiv_assert.h"
#include "kiv/script/core/kiv_threads.h"
#include "kiv/script/gc/kiv_file_list_lock.h"
#include "kiv/script/gc/kiv_gc.h"

const char kKivFileStateNote[] =
    "FileState enums are 0:Invalid, 1:Queued, 2:WaitingForData, 3:WaitingForImports, 4:Resolved, 5:Zombie, "
    "6:Unloaded";

KivLoader::~KivLoader() { UnloadAll(); }

KivFile* KivLoader::FindByName(const char* name) {
    KivFileListScopedLock lock;
    for (auto* node = mFiles.Head(); node != nullptr; node = node->next) {
        if (KivPathEqual(node->element->GetName().c_str(), name)) return node->element;
    }
    return nullptr;
}

KivFile* KivLoader::FindResolved(const char* name) {
    KivFileListScopedLock lock;
    KivFile* file = FindByName(name);
    if (file == nullptr) return nullptr;
    return file->GetState() == KivFile::Resolved || file->GetState() == KivFile::Zombie ? file : nullptr;
}

KivFilePtr KivLoader::FindOrCreate(const char* name) {
    KivCheckSimulationThread();
    KivFileListScopedLock lock;
    if (KivFile* found = FindByName(name)) return KivFilePtr(found);
    KivFile* file = KivFile::Create(name, this);
    if (file == nullptr) return KivFilePtr();
    if (!mFiles.PushFront(file)) {
        file->DetachOwner();
        return KivFilePtr(file);  // outside the list; dies with its last holder
    }
    return KivFilePtr(file);
}

KivFilePtr KivLoader::FindHeld(const char* name) {
    KivFileListScopedLock lock;
    return KivFilePtr(FindByName(name));
}

void KivLoader::SetAnimationData(const KivFilePtr& file, const uint8_t* data, uint32_t dataSize,
                                 const uint8_t* constants, uint32_t constantSize, void* hostHandle) {
    KivCheckSimulationThread();
    if (!file) return;
    if (data == nullptr) {
        // No data: the load ended without a movie.
        file->MarkLoadFailed();
        return;
    }
    const KivFilePtr hold(file);  // the host may drop its reference from inside the fix-up
    {
        KivFileListScopedLock lock;
        KIV_ASSERT_AS(file->GetState() == KivFile::WaitingForData, "f->GetState() == KivFile::WaitingForData");
        // A second delivery would leak the first (a refused one too).
        if (file->GetState() != KivFile::WaitingForData || file->GetData() != nullptr) return;
    }
    // The fix-up asks the host for the movie's shapes and sounds. The data
    // is set before the first call, so a delivery from inside one is refused.
    file->SetData(data, dataSize, constants, constantSize, hostHandle);
    bool movie = false;
    {
        KivFileListScopedLock lock;
        movie = file->GetImage() != nullptr;
        if (movie) file->SetState(KivFile::WaitingForImports);
    }
    // Data that is no movie (garbage, cut short) fails the load as no data
    // does: the file keeps waiting and nothing is placed. Its data goes back
    // when the file is unloaded or destroyed.
    if (!movie) {
        file->MarkLoadFailed();
        KivMoviePrintf("'%s' is not a movie: its load failed\n", file->GetName().c_str());
    }
    if (gKivFuncs.pfnFreeConstantTable != nullptr) gKivFuncs.pfnFreeConstantTable(constants);
}

void KivSetAnimationData(const KivFilePtr& file, const uint8_t* data, uint32_t dataSize, const uint8_t* constants,
                         uint32_t constantSize, void* hostHandle) {
    if (!file || file->GetOwner() == nullptr) return;
    file->GetOwner()->DeliverData(file, data, dataSize, constants, constantSize, hostHandle);
}

bool KivLoader::AllImportsResolved(const KivFile* file) {
    const KivMovieImage* image = file->GetImage();
    if (image == nullptr) return true;
    for (int32_t i = 0; i < image->GetImportCount(); ++i) {
        const char* name = image->GetImportMovieName(i);
        if (name == nullptr || FindResolved(name) == nullptr) return false;
    }
    return true;
}

KivLoader::Step KivLoader::NextStep(const KivFile* after) {
    KivFileListScopedLock lock;
    auto* node = mFiles.Head();
    for (auto* at = node; after != nullptr && at != nullptr; at = at->next) {
        if (at->element == after) {
            node = at->next;
            break;
        }
    }
    while (node != nullptr) {
        KivFile* file = node->element;
        switch (file->GetState()) {
            case KivFile::Queued:
                file->SetState(KivFile::WaitingForData);
                return {KivFilePtr(file), true};
            case KivFile::WaitingForImports:
                if (AllImportsResolved(file)) {
                    file->SetState(KivFile::Resolved);
                    if (file->GetImage() != nullptr) file->GetImage()->ResolveImports();
                    return {KivFilePtr(file), false};
                }
                break;
            case KivFile::WaitingForData:
            case KivFile::Resolved:
            case KivFile::Zombie:
            case KivFile::Unloaded:
                break;
            default: {
                KIV_ASSERT_AS(false, "false && \"Invalid File in the file List!!!\"");
                auto* next = node->next;
                file->DetachOwner();
                mFiles.Erase(node);
                node = next;
                continue;
            }
        }
        node = node->next;
    }
    return {};
}

void KivLoader::Process() {
    KivCheckSimulationThread();
    bool resolvedSome = true;
    while (resolvedSome) {
        resolvedSome = false;
        // The walk goes on after the file last resolved; after a request it
        // starts again at the front, since the host may deliver at once and
        // queue more files (or drop some) meanwhile.
        KivFilePtr after;
        while (Step step = NextStep(after.Get())) {
            if (step.request) {
                if (gKivFuncs.pfnLoadAnimation != nullptr) {
                    gKivFuncs.pfnLoadAnimation(step.file->GetName().c_str(), step.file);
                }
                after.Reset();
            } else {
                resolvedSome = true;
                if (mListener != nullptr) mListener->AddPending(step.file.Get());
                after = step.file;
            }
        }
    }
}

void KivLoader::Unload(const char* name) {
    const KivFilePtr file = FindHeld(name);
    // Movies may import each other: one already on its way out ends it.
    if (!file || file->IsUnloading()) return;
    file->SetUnloading(true);
    switch (file->GetState()) {
        case KivFile::WaitingForData:
            file->GiveDataBack();
            break;
        case KivFile::WaitingForImports:
        case KivFile::Resolved:
        case KivFile::Zombie: {
            const KivMovieImage* image = file->GetImage();
            for (int32_t i = 0; image != nullptr && i < image->GetImportCount(); ++i) {
                const KivFilePtr imported = FindHeld(image->GetImportMovieName(i));
                if (!imported || imported == file) continue;
                if (mListener != nullptr && mListener->IsImportedByLinkedFile(imported.Get())) continue;
                Unload(imported->GetName().c_str());
            }
            break;
        }
        default:
            break;
    }
    file->SetUnloading(false);
}

void KivLoader::UnloadAll() {
    for (;;) {
        KivFilePtr front;
        {
            KivFileListScopedLock lock;
            if (mFiles.Empty()) return;
            front.Assign(mFiles.Front());
        }
        Unload(front->GetName().c_str());
        KivFileListScopedLock lock;
        if (mFiles.Empty() || mFiles.Front() != front.Get()) continue;
        // The file lives on while referenced, no longer listed here. A movie
        // that never resolved is shown nowhere: its imports go, so movies
        // that import each other do not keep each other alive.
        front->DetachOwner();
        mFiles.PopFront();
        if (front->GetState() == KivFile::WaitingForImports && front->GetImage() != nullptr) {
            front->GetImage()->ReleaseUnresolvedImports();
        }
    }
}

void KivLoader::RemoveFile(KivFile* file) {
    KivFileListScopedLock lock;
    for (auto* node = mFiles.Head(); node != nullptr; node = node->next) {
        if (node->element == file) {
            mFiles.Erase(node);
            return;
        }
    }
    KIV_ASSERT_AS(file->GetMainCharacter() == nullptr,
                  "(pFile->GetMainCharacter() == NULL) && \"Trying to remove an item from the file list that isn't "
                  "there!!!\"");
}

int32_t KivLoader::GetFiles(KivFilePtr* files, int32_t capacity) {
    KivFileListScopedLock lock;
    int32_t j = 0;
    for (auto* node = mFiles.Head(); node != nullptr; node = node->next) {
        KIV_ASSERT_AS(j < capacity, "j < nMaxSize");
        if (j >= capacity) break;
        files[j++].Assign(node->element);
    }
    return j;
}
