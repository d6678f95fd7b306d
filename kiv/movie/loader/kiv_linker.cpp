// Links from target clips to movie files: loading, placing and unloading.
#include "kiv/movie/loader/kiv_linker.h"

#include <new>

#include "kiv/movie/data/kiv_movie_image.h"
#include "kiv/movie/host/kiv_movie_host.h"
#include "kiv/script/core/kiv_assert.h"
#include "kiv/script/core/kiv_threads.h"
#include "kiv/script/value/kiv_value.h"
#include "kiv/script/memory/kiv_runtime_pools.h"
#include "kiv/script/runtime/kiv_saved_input.h"
#include "kiv/script/string/vy_string.h"
#include "kiv/script/value/kiv_value.h"

// Keeps a list of links, each tying one target to one movie file, and carries them out later in
// Update. LoadInto replaces the target's link and lists the file as pending if it is already
// resolved; otherwise the loader calls AddPending once the file's imports resolve. Update drives
// the loader first, then empties targets whose file is marked unloaded, then places the pending
// files and calls mRunActions. Links and the pending list hold their files separately. The loader
// keeps this object as its listener until the destructor clears it, so the loader must outlive the
// linker.
KivLinker::KivLinker(KivLoader& loader, const KivLinkTargetOps& ops, void (*runActions)())
    : mLoader(loader), mOps(ops), mRunActions(runActions) {
    mLoader.SetListener(this);
}

KivLinker::~KivLinker() {
    ReleaseLinks();
    mLoader.SetListener(nullptr);
}

void KivLinker::ReleaseLinks() {
    while (!mLinks.Empty()) {
        Link* link = mLinks.Front();
        // The link leaves the list before it is freed, so whatever the target's release sets off
        // finds no freed link there.
        mLinks.PopFront();
        FreeLink(link);
    }
    mPending.clear();
}

void KivLinker::TraceReferences(KivReferenceVisitor& visitor) {
    for (auto* node = mLinks.Head(); node != nullptr; node = node->next) {
        visitor.Visit(&node->element->target, "KivLinker::Target");
    }
}

// When the pool refuses the memory, no link is made and no reference is taken. When the list
// refuses the entry, FreeLink undoes both the allocation and the AddRef.
void KivLinker::PushLink(KivFile* file, KivValue* target) {
    void* storage = KivGetGeneralPool()->Allocate(sizeof(Link));
    if (storage == nullptr) return;
    auto* link = new (storage) Link{KivFilePtr(file), target, false, mPlacing};
    target->AddRef();
    if (!mLinks.PushFront(link)) FreeLink(link);
}

void KivLinker::FreeLink(Link* link) {
    // Read out first, because the link's memory has gone back to the pool by the time the target
    // is released.
    KivValue* target = link->target;
    link->~Link();
    KivGetGeneralPool()->Deallocate(link, sizeof(Link));
    target->Release();
}

void KivLinker::RemoveTarget(KivValue* target) {
    for (auto* node = mLinks.Head(); node != nullptr; node = node->next) {
        if (node->element->target == target) {
            Link* link = node->element;
            mLinks.Erase(node);
            FreeLink(link);
            return;
        }
    }
}

void KivLinker::Load(const char* movieName, const char* targetPath) {
    KivCheckSimulationThread();
    KivValue* target = mOps.resolveTarget != nullptr ? mOps.resolveTarget(targetPath) : nullptr;
    if (target == nullptr) {
        KivMoviePrintf("target ('%s') for '%s' is undefined; not loading\n", targetPath != nullptr ? targetPath : "",
                       movieName != nullptr ? movieName : "");
        return;
    }
    LoadInto(movieName, target);
}

void KivLinker::LoadInto(const char* movieName, KivValue* target) {
    // RemoveTarget stops at its first match, so it relies on a target having at most one link.
    for (auto* i = mLinks.Head(); i != nullptr; i = i->next) {
        for (auto* j = i->next; j != nullptr; j = j->next) {
            KIV_ASSERT_AS(i->element->target != j->element->target, "(*i)->GetTarget() != (*j)->GetTarget()");
        }
    }
    const bool named = movieName != nullptr && movieName[0] != '\0';
    KivFilePtr file;
    if (named) {
        // The loader reports a file only when it changes to Resolved. One that is already there
        // must be listed here, or its new link would never be placed.
        if (KivFile* resolved = mLoader.FindResolved(movieName)) {
            file.Assign(resolved);
            AddPending(resolved);
        } else {
            file = mLoader.FindOrCreate(movieName);
            // A file marked unloaded goes back to its earlier state; left as it was, the next
            // unload pass would empty the target instead of showing the movie.
            if (file && file->GetState() == KivFile::Unloaded) {
                file->SetState(file->GetPreviousState());
                if (file->GetState() == KivFile::Resolved) AddPending(file.Get());
            }
        }
    }
    KIV_ASSERT_AS(mOps.isZombie == nullptr || !mOps.isZombie(target),
                  "pCIH->GetCIHState() != KivCIH::KivCIHState_Zombie");
    if (mOps.prepareForLoad != nullptr) mOps.prepareForLoad(target);
    // The old link goes even when no new one follows, as with an empty name on a level instance or
    // a file that could not be created.
    RemoveTarget(target);
    if (file) {
        PushLink(file.Get(), target);
    } else if (!named && (mOps.isLevelInst == nullptr || !mOps.isLevelInst(target))) {
        // The empty name unloads the target's movie through a marker file.
        KivFile* marker = KivFile::Create("", nullptr);
        if (marker == nullptr) return;
        KivFilePtr hold(marker);
        marker->SetState(KivFile::Unloaded);
        PushLink(marker, target);
    }
}

void KivLinker::AddPending(KivFile* file) {
    // Runs on each call, even for a file that is already pending; PushPending below is what drops
    // duplicates.
    KivSavedInput::FileResolved(file->GetName().c_str());
    PushPending(file);
}

void KivLinker::PushPending(KivFile* file) {
    for (const KivFilePtr& pending : mPending) {
        if (pending.Get() == file) return;
    }
    mPending.push_back(KivFilePtr(file));
}

// The loader asks this while unloading a movie, and leaves an import loaded when a linked file
// still needs it.
bool KivLinker::IsImportedByLinkedFile(const KivFile* file) {
    for (auto* node = mLinks.Head(); node != nullptr; node = node->next) {
        if (node->element->file && node->element->file->ImportsFile(file)) return true;
    }
    return false;
}

void KivLinker::Relink(KivFile* oldFile, KivFile* newFile) {
    AddPending(newFile);
    for (auto* node = mLinks.Head(); node != nullptr; node = node->next) {
        if (node->element->file.Get() != oldFile) continue;
        KivValue* target = node->element->target;
        // RemoveTarget gives up the link's reference, so this one keeps the target alive until
        // PushLink has taken its own.
        target->AddRef();
        RemoveTarget(target);
        PushLink(newFile, target);
        target->Release();
        // The node being walked was freed by RemoveTarget, so the loop must not go on; one call
        // moves one link.
        return;
    }
}

void KivLinker::Update() {
    KivCheckSimulationThread();
    mLoader.Process();
    // A played-back recording places movies where it had them.
    if (KivSavedInput::WaitingForRecordedLoad()) return;
    // Unload pass: restarts from the front after each unloaded target.
    for (bool again = true; again;) {
        again = false;
        for (auto* node = mLinks.Head(); node != nullptr; node = node->next) {
            Link* link = node->element;
            if (!link->file || link->file->GetState() != KivFile::Unloaded) continue;
            KivValue* target = link->target;
            // Freeing the link drops its reference, and the target must last through
            // unloadToEmpty.
            target->AddRef();
            mLinks.Erase(node);
            FreeLink(link);
            if (mOps.unloadToEmpty != nullptr) mOps.unloadToEmpty(target);
            target->Release();
            again = true;
            break;
        }
    }
    // Place pass. Placing runs a movie's first frame, whose init actions may
    // remove, unload or reload any target and so free links: the list is
    // searched afresh for each placement.
    mPlacing = true;
    // The file pointer is copied because placing may grow or clear mPending, which would leave a
    // reference into it dangling.
    for (uint32_t p = 0; p < mPending.size(); ++p) {
        const KivFilePtr file = mPending[p];
        const uint32_t pendingBefore = mPending.size();
        while (Link* link = NextToPlace(file.Get())) Place(link, file);
        // Any change of size restarts the walk: with p at 2, p wraps to the largest value and the
        // loop's increment makes it 0. Links already placed are skipped by their flag, so files
        // seen before cost only a search.
        if (mPending.size() != pendingBefore) p = static_cast<uint32_t>(-1);  // grew: from the first again
    }
    mPlacing = false;
    if (!mPending.empty()) {
        KivInlineVector<KivFilePtr> done;
        // Emptying mPending first lets the loop below fill it for the next update, while done
        // holds the placed files until mRunActions has returned.
        done.swap(mPending);
        // Links the placed movies made wait for the next update.
        for (auto* node = mLinks.Head(); node != nullptr; node = node->next) {
            Link* link = node->element;
            if (!link->madeWhilePlacing) continue;
            link->madeWhilePlacing = false;
            // A file still loading needs no entry, since the loader will call AddPending for it,
            // and an unloaded one is left to the next unload pass.
            if (link->placed || !link->file || link->file->GetState() != KivFile::Resolved) continue;
            PushPending(link->file.Get());
        }
        if (mRunActions != nullptr) mRunActions();
    }
    KivSavedInput::ClearCheckpoints();
}

KivLinker::Link* KivLinker::NextToPlace(const KivFile* file) {
    for (auto* node = mLinks.Head(); node != nullptr; node = node->next) {
        Link* link = node->element;
        if (link->file.Get() == file && !link->placed && !link->madeWhilePlacing) return link;
    }
    return nullptr;
}

void KivLinker::Place(Link* link, const KivFilePtr& file) {
    // Set before placeMovie runs, so that NextToPlace cannot return this link again and keep
    // Update's loop going.
    link->placed = true;
    // The link may be gone once the movie's first frame ran; its target
    // stays held until the placement is reported.
    KivValue* target = link->target;
    target->AddRef();
    if (mOps.placeMovie != nullptr) mOps.placeMovie(target, file.Get());
    if (gKivFuncs.pfnAnimationLoaded != nullptr) {
        VyStringC name;
        if (mOps.instanceName != nullptr) mOps.instanceName(target, name);
        gKivFuncs.pfnAnimationLoaded(file->GetName().c_str(), name.c_str());
    }
    if (KivIsSavedInputRecording()) KivSavedInput::RecordCheckpoint(file->GetName().c_str());
    target->Release();
}

int32_t KivLinker::GetLinkCount() const {
    int32_t n = 0;
    for (auto* node = mLinks.Head(); node != nullptr; node = node->next) ++n;
    return n;
}

void KivLinker::Dump() {
    int32_t total = 0;
    for (auto* node = mLinks.Head(); node != nullptr; node = node->next, ++total) {
        const Link* link = node->element;
        KivFile* file = link->file.Get();
        // Imports and exports are read only from a resolved file; for any other state both counts
        // print as 0.
        const KivMovieImage* image =
            file != nullptr && file->GetState() == KivFile::Resolved ? file->GetImage() : nullptr;
        const int32_t imports = image != nullptr ? image->GetImportCount() : 0;
        const int32_t exports = image != nullptr ? image->GetExportCount() : 0;
        VyStringC target;
        if (mOps.instanceName != nullptr) mOps.instanceName(link->target, target);
        // The last argument closes the tag at once when there is nothing to nest. With 2 imports
        // and 0 exports it is a space, so two child lines and a closing tag follow.
        KivMoviePrintf("<SWFFile name=\"%s\" state=\"%d\" target=\"%s\" imports=\"%d\" exports=\"%d\" %c>\n",
                       file != nullptr ? file->GetName().c_str() : "", file != nullptr ? file->GetState() : 0,
                       target.c_str(), imports, exports, imports == 0 && exports == 0 ? '/' : ' ');
        for (int32_t i = 0; i < imports; ++i) {
            const char* name = image->GetImportMovieName(i);
            KivMoviePrintf("\t<imports name=\"%s\"/>\n", name != nullptr ? name : "");
        }
        for (int32_t i = 0; i < exports; ++i) {
            const char* name = image->GetExportName(i);
            KivMoviePrintf("\t<exports name=\"%s\"/>\n", name != nullptr ? name : "");
        }
        if (imports != 0 || exports != 0) KivMoviePrintf("</SWFFile>\n");
    }
    KivMoviePrintf("<total SWF_files=\"%d\"/>\n", total);
}
