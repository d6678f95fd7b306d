/*
 * Lets a script value play a movie through a control. CreateCustomControl reads the value's
 * members, brings the map's player into line with them, makes a player when one is needed and
 * returns a control. That control holds the value and the map but not the player: Render looks the
 * player up again each frame, so a replaced player is picked up without a new control. Map and
 * players are shared between threads under one mutex. Players are unlinked from the map while it
 * is held and destroyed after it is released, and the stop callback also runs with it free.
 */
#include "kivaux/core/movie/movie_player.h"

#include <cstring>
#include <strings.h>

#include "engine/core/debug/assert.h"
#include "engine/thread/sync/mutex.h"
#include "kiv/script/runtime/kiv_runtime_calls.h"
#include "kiv/script/runtime/kiv_value_factory.h"
#include "kivaux/core/core_impl.h"
#include "kivaux/core/core_memory.h"

namespace Vy::kivaux::runtime {

namespace {

// Path characters that are read and compared; the buffers add one for the terminator, 1025 bytes
// in all.
constexpr size_t kPathLength = 1024;

// Guards the map and every player between the simulation and render thread.
// A player's own calls run under it (they drive the engine's movie library
// and draw through the geometry handed in); the script, the game and the
// destruction of players do not.
Vy::Thread::Mutex& MovieMutex() {
    // Built on first use; the language makes that happen once even if two threads arrive together.
    static Vy::Thread::Mutex mutex;
    return mutex;
}

// "_MoviePath", or false when absent or "undefined".
bool ReadPath(KivValue* value, char* path) {
    if (!KivValueHelper::GetStringMember(value, "_MoviePath", path, kPathLength + 1)) return false;
    return path[0] != '\0' && std::strcmp(path, "undefined") != 0;
}

}  // namespace

// Frees the entries only. The players they point to are not touched, so DestroyPlayers or Remove
// has to deal with them first.
MoviePlayerMap::~MoviePlayerMap() {
    for (MapItem*& head : mBuckets) {
        while (head != nullptr) {
            MapItem* next = head->next;
            CoreFree(head);
            head = next;
        }
    }
}

// Takes no lock, so the caller must have put the map out of reach of the other thread, as the
// factory's destructor does. Each bucket head moves on with the loop and ends null, which leaves
// nothing for the map's destructor to free twice.
void MoviePlayerMap::DestroyPlayers() {
    for (MapItem*& head : mBuckets) {
        while (head != nullptr) {
            MapItem* next = head->next;
            CoreDelete(head->player);
            CoreFree(head);
            head = next;
        }
    }
}

MoviePlayerMap::MapItem* MoviePlayerMap::Item(const KivValue* key) const {
    for (MapItem* i = mBuckets[Bucket(key)]; i != nullptr; i = i->next)
        if (i->key == key) return i;
    return nullptr;
}

IMoviePlayerImpl* MoviePlayerMap::Find(const KivValue* key) const {
    MapItem* item = Item(key);
    return item != nullptr ? item->player : nullptr;
}

int32_t MoviePlayerMap::GetStatus(const KivValue* key) const {
    MapItem* item = Item(key);
    return item != nullptr ? item->status : 0;
}

// An existing entry keeps its stored status and gets the new player; a new entry starts with
// status 2 (playing), so a fresh player that reports 2 counts as no change in SynchroniseStatus.
void MoviePlayerMap::SetPlayer(const KivValue* key, IMoviePlayerImpl* player) {
    if (MapItem* item = Item(key)) {
        item->player = player;
        return;
    }
    auto* item = static_cast<MapItem*>(CoreAlloc(sizeof(MapItem), "MoviePlayerMap::MapItem"));
    if (item == nullptr) return;
    MapItem** link = &mBuckets[Bucket(key)];
    while (*link != nullptr) link = &(*link)->next;
    *item = MapItem{key, player, 2, nullptr};
    *link = item;
}

void MoviePlayerMap::SetStatus(const KivValue* key, int32_t status) {
    if (MapItem* item = Item(key)) item->status = status;
}

// The link walks the pointers that lead to entries, so the bucket's head and an entry in the
// middle of the chain are taken out the same way. Null when the key is not listed.
IMoviePlayerImpl* MoviePlayerMap::Remove(const KivValue* key) {
    for (MapItem** link = &mBuckets[Bucket(key)]; *link != nullptr; link = &(*link)->next) {
        if ((*link)->key == key) {
            MapItem* item = *link;
            IMoviePlayerImpl* player = item->player;
            *link = item->next;
            CoreFree(item);
            return player;
        }
    }
    return nullptr;
}

MoviePlayerFactory::MoviePlayerFactory(IMoviePlayerImplFactory* implFactory, IAssetResolver* resolver)
    : mpMovieImplFactory(implFactory), mpMap(CoreNew<MoviePlayerMap>("MoviePlayerMap")), mpResolver(resolver) {
    QV_ASSERT(mpMovieImplFactory);
}

MoviePlayerFactory::~MoviePlayerFactory() {
    // Players still in the map go with it, before the factory that made them.
    MoviePlayerMap* map = nullptr;
    {
        // With mpMap null, CreateCustomControl and OnValueDestroyed find no map and leave the
        // players alone while they are destroyed below.
        Vy::Thread::ScopedLock lock(MovieMutex());
        map = mpMap;
        mpMap = nullptr;
    }
    if (map != nullptr) map->DestroyPlayers();
    CoreDelete(mpMovieImplFactory);
    CoreDelete(map);
}

// True only on the change to 4, so the callback runs once per ending. Example: stored 2 and player
// 4 stores 4 and returns true; the next call compares 4 with 4 and returns false.
bool MoviePlayerFactory::SynchroniseStatus(KivValue* value, IMoviePlayerImpl* player) {
    const int32_t status = player->GetStatus();
    if (status == mpMap->GetStatus(value)) return false;
    mpMap->SetStatus(value, status);
    return status == 4;
}

// Must be called with the movie mutex free: the script it runs may come back into this factory.
// The function is called on the value itself with no arguments, and its result is dropped.
void MoviePlayerFactory::CallStopCallback(KivValue* value) {
    char callback[256];
    if (KivValueHelper::GetStringMember(value, "_MovieStopCallback", callback, sizeof callback) &&
        callback[0] != '\0') {
        char result[4];
        KivCallObjectFunctionWithValues(callback, result, sizeof result, value, 0);
    }
}

ICustomControl* MoviePlayerFactory::CreateCustomControl(KivValue* value, ICustomControl* previous) {
    QV_ASSERT_MSG(value != nullptr, "KivValue must not be null");
    if (value == nullptr || mpMap == nullptr) return nullptr;
    char state[17] = {};
    KivValueHelper::GetStringMember(value, "_MovieState", state, sizeof state);
    char path[kPathLength + 1] = {};
    const bool hasPath = ReadPath(value, path);

    IMoviePlayerImpl* player = nullptr;
    IMoviePlayerImpl* replaced = nullptr;
    bool stopped = false;
    {
        Vy::Thread::ScopedLock lock(MovieMutex());
        player = mpMap->Find(value);
        if (player != nullptr) {
            stopped = SynchroniseStatus(value, player);
            // A missing path ends the movie and a different one replaces it; either way the old
            // player leaves the map here and is destroyed once the lock is gone.
            if (!hasPath || std::strncmp(path, player->GetPath(), kPathLength) != 0) {
                mpMap->Remove(value);
                replaced = player;
                player = nullptr;
            }
        }
    }
    CoreDelete(replaced);  // out of the map: no other thread reaches it
    if (stopped) {
        // The script may remove, reload or unload the control meanwhile.
        CallStopCallback(value);
        Vy::Thread::ScopedLock lock(MovieMutex());
        // The pointer from before the callback may be dead by now, so it is looked up again. If
        // the script removed the player, this gives null and a new one is made below.
        if (player != nullptr) player = mpMap->Find(value);
    }
    if (hasPath && player == nullptr && mpMovieImplFactory != nullptr) {
        AssetDescriptor descriptor(path, 0, 0);
        // Without a resolver the path goes to the player as it stands.
        const bool resolved = mpResolver == nullptr || mpResolver->Resolve(path, &descriptor);
        QV_ASSERT_MSG(resolved, "Could not find movie in storage - look for %s", path);
        if (resolved) {
            player = mpMovieImplFactory->CreatePlayer(descriptor, path);
            QV_ASSERT(player != nullptr);
        }
        if (player != nullptr) {
            // Started before the render thread can reach it.
            player->Start();
            player->RequestStart();
            if (strcasecmp(state, "Pause") == 0 && player->IsPlaying()) player->Pause();
            if (strcasecmp(state, "Resume") == 0 && player->IsPlaying()) player->UnPause();
            {
                Vy::Thread::ScopedLock lock(MovieMutex());
                // Takes out whatever the map lists by now. Removing before setting also gives the
                // new player an entry with status 2; SetPlayer alone would keep an old 4.
                replaced = mpMap->Remove(value);
                mpMap->SetPlayer(value, player);
            }
            CoreDelete(replaced);
        }
    }
    if (player == nullptr) return nullptr;
    auto* old = dynamic_cast<MoviePlayer*>(previous);
    // The previous control serves on if it belongs to the same value, since it finds even a new
    // player through the map.
    if (old != nullptr && old->GetValue() == value) return old;
    return CoreNew<MoviePlayer>("MoviePlayerFactory::MoviePlayer", value, mpMap);
}

void MoviePlayerFactory::ProcessQueues() {
    if (mpMovieImplFactory != nullptr) mpMovieImplFactory->ProcessUnloadQueue();
}

// Waiting for the mutex lets a Render in progress finish with the player; once unlinked, no later
// Render can find it and it can be destroyed unlocked.
void MoviePlayerFactory::OnValueDestroyed(KivValue* value) {
    IMoviePlayerImpl* player = nullptr;
    {
        Vy::Thread::ScopedLock lock(MovieMutex());
        if (mpMap != nullptr) player = mpMap->Remove(value);
    }
    CoreDelete(player);
}

void MoviePlayer::Render(const BaseRenderParams& params, IGeometry* geometry) {
    // The script's settings and the game's shader first, with the mutex free.
    int32_t times = 1;
    KivValueHelper::GetIntegerMember(mpValue, "_MovieRenderTimes", &times);
    float volume = 1.0f;
    KivValueHelper::GetFloatMember(mpValue, "_MovieVolume", &volume);
    QV_ASSERT(volume >= 0.0f && volume <= 1.0f);
    char shader[1024] = {};
    KivValueHelper::GetStringMember(mpValue, "_MovieShader", shader, sizeof shader);
    CoreImpl* core = GetCoreImpl();
    const int32_t id = shader[0] != '\0' && core != nullptr && core->GetGame() != nullptr
                           ? core->GetGame()->GetShader(shader)
                           : 0;
    // Held through Process, so the player cannot be removed and destroyed while it draws.
    Vy::Thread::ScopedLock lock(MovieMutex());
    IMoviePlayerImpl* player = mpMap->Find(mpValue);
    if (player == nullptr) return;
    player->SetVolume(volume);
    if (id != player->GetShader()) player->SetShader(id);
    player->SetRenderTimes(times);
    // Turns a requested start into playing, so it has to come before Process.
    player->Begin();
    player->Process(params, geometry);
}

}  // namespace Vy::kivaux::runtime
