// KivLinker: the links between target movie clips and movie files. A load
// request links its target to the file; once the file is resolved the next
// update places a root movie instance for it into every target linked to it;
// a request with an empty name links the target to an "unloaded" marker file
// and the next update gives the target an empty instance. Simulation thread.
//
// The clip operations come from the handle layer (KivLinkTargetOps); a link
// holds one reference on its target clip.
#pragma once

#include <cstdint>

#include "kiv/movie/containers/kiv_inline_vector.h"
#include "kiv/movie/containers/kiv_slist.h"
#include "kiv/movie/loader/kiv_loader.h"

class KivReferenceVisitor;
class KivValue;
class VyStringC;

struct KivLinkTargetOps {
    // The clip a target path names from level 0, or null.
    KivValue* (*resolveTarget)(const char* path);
    bool (*isZombie)(KivValue* target);
    bool (*isLevelInst)(KivValue* target);
    // Marks the clip defined and reloading, its dirty state cleared.
    void (*prepareForLoad)(KivValue* target);
    // Unloads the clip and binds an empty instance at its depth (swapping
    // a zombie out first).
    void (*unloadToEmpty)(KivValue* target);
    // Binds a root movie instance of the file and processes its first frame.
    void (*placeMovie)(KivValue* target, KivFile* file);
    void (*instanceName)(KivValue* target, VyStringC& out);
};

class KivLinker final : public KivLoadListener {
  public:
    KivLinker(KivLoader& loader, const KivLinkTargetOps& ops, void (*runActions)() = nullptr);
    ~KivLinker();
    KivLinker(const KivLinker&) = delete;
    KivLinker& operator=(const KivLinker&) = delete;

    // `movieName` as given (the caller appends ".swf"); an empty name unloads.
    void Load(const char* movieName, const char* targetPath);
    void LoadInto(const char* movieName, KivValue* target);
    void Update();
    void AddPending(KivFile* file) override;
    bool IsImportedByLinkedFile(const KivFile* file) override;
    void RemoveTarget(KivValue* target);
    // Drops every link and pending file (the target is being emptied).
    void ReleaseLinks();
    // Reports the target clip of every link to the collector.
    void TraceReferences(KivReferenceVisitor& visitor);
    void Relink(KivFile* oldFile, KivFile* newFile);
    // One element per link, newest first, and the total.
    void Dump();
    int32_t GetLinkCount() const;
    uint32_t GetPendingCount() const { return mPending.size(); }

  private:
    struct Link {
        KivFilePtr file;
        KivValue* target;
        bool placed;
        // Made by a movie's actions while the place pass ran: placed at the
        // next update, so a movie that reloads its own target cannot keep
        // one pass going.
        bool madeWhilePlacing;
    };
    void PushLink(KivFile* file, KivValue* target);
    void FreeLink(Link* link);
    // Lists `file` for the next place pass, once.
    void PushPending(KivFile* file);
    // The first link of `file` that the place pass still has to place.
    Link* NextToPlace(const KivFile* file);
    void Place(Link* link, const KivFilePtr& file);

    KivLoader& mLoader;
    KivLinkTargetOps mOps;
    void (*mRunActions)();
    KivSList<Link*> mLinks;
    KivInlineVector<KivFilePtr> mPending;
    bool mPlacing = false;
};
