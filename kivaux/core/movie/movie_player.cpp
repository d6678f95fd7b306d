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

constexpr size_t kPathLength = 1024;

// Guards the map and every player between the simulation and render thread.
Vy::Thread::Mutex& MovieMutex() {
    static Vy::Thread::Mutex mutex;
    return mutex;
}

// "_MoviePath", or false when absent or "undefined".
bool ReadPath(KivValue* value, char* path) {
    if (!KivValueHelper::GetStringMember(value, "_MoviePath", path, kPathLength + 1)) return false;
    return path[0] != '\0' && std::strcmp(path, "undefined") != 0;
}

}  // namespace

MoviePlayerMap::~MoviePlayerMap() {
    for (MapItem*& head : mBuckets) {
        while (head != nullptr) {
            MapItem* next = head->next;
            CoreFree(head);
            head = next;
        }
    }
}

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
    Vy::Thread::ScopedLock lock(MovieMutex());
    if (mpMap != nullptr) mpMap->DestroyPlayers();
    CoreDelete(mpMovieImplFactory);
    CoreDelete(mpMap);
}

void MoviePlayerFactory::SynchroniseStatus(KivValue* value, IMoviePlayerImpl* player) {
    const int32_t status = player->GetStatus();
    if (status == mpMap->GetStatus(value)) return;
    if (status == 4) {
        char callback[256];
        if (KivValueHelper::GetStringMember(value, "_MovieStopCallback", callback, sizeof callback) &&
            callback[0] != '\0') {
            char result[4];
            KivCallObjectFunctionWithValues(callback, result, sizeof result, value, 0);
        }
    }
    mpMap->SetStatus(value, status);
}

ICustomControl* MoviePlayerFactory::CreateCustomControl(KivValue* value, ICustomControl* previous) {
    QV_ASSERT_MSG(value != nullptr, "KivValue must not be null");
    if (value == nullptr || mpMap == nullptr) return nullptr;
    char state[17] = {};
    KivValueHelper::GetStringMember(value, "_MovieState", state, sizeof state);
    char path[kPathLength + 1] = {};
    const bool hasPath = ReadPath(value, path);

    IMoviePlayerImpl* player = nullptr;
    {
        Vy::Thread::ScopedLock lock(MovieMutex());
        player = mpMap->Find(value);
        if (player != nullptr) {
            SynchroniseStatus(value, player);
            if (!hasPath || std::strncmp(path, player->GetPath(), kPathLength) != 0) {
                mpMap->Remove(value);
                CoreDelete(player);
                player = nullptr;
            }
        }
    }
    if (hasPath && player == nullptr && mpMovieImplFactory != nullptr) {
        AssetDescriptor descriptor(path, 0, 0);
        const bool resolved = mpResolver == nullptr || mpResolver->Resolve(path, &descriptor);
        QV_ASSERT_MSG(resolved, "Could not find movie in storage - look for %s", path);
        if (resolved) {
            player = mpMovieImplFactory->CreatePlayer(descriptor, path);
            QV_ASSERT(player != nullptr);
        }
        if (player != nullptr) {
            Vy::Thread::ScopedLock lock(MovieMutex());
            mpMap->SetPlayer(value, player);
            player->Start();
            player->RequestStart();
            if (strcasecmp(state, "Pause") == 0 && player->IsPlaying()) player->Pause();
            if (strcasecmp(state, "Resume") == 0 && player->IsPlaying()) player->UnPause();
        }
    }
    if (player == nullptr) return nullptr;
    auto* old = dynamic_cast<MoviePlayer*>(previous);
    if (old != nullptr && old->GetValue() == value) return old;
    return CoreNew<MoviePlayer>("MoviePlayerFactory::MoviePlayer", value, mpMap);
}

void MoviePlayerFactory::ProcessQueues() {
    if (mpMovieImplFactory != nullptr) mpMovieImplFactory->ProcessUnloadQueue();
}

void MoviePlayerFactory::OnValueDestroyed(KivValue* value) {
    Vy::Thread::ScopedLock lock(MovieMutex());
    if (mpMap != nullptr) CoreDelete(mpMap->Remove(value));
}

void MoviePlayer::Render(const BaseRenderParams& params, IGeometry* geometry) {
    Vy::Thread::ScopedLock lock(MovieMutex());
    IMoviePlayerImpl* player = mpMap->Find(mpValue);
    if (player == nullptr) return;
    int32_t times = 1;
    KivValueHelper::GetIntegerMember(mpValue, "_MovieRenderTimes", &times);
    float volume = 1.0f;
    KivValueHelper::GetFloatMember(mpValue, "_MovieVolume", &volume);
    QV_ASSERT(volume >= 0.0f && volume <= 1.0f);
    char shader[1024] = {};
    KivValueHelper::GetStringMember(mpValue, "_MovieShader", shader, sizeof shader);
    player->SetVolume(volume);
    CoreImpl* core = GetCoreImpl();
    const int32_t id = shader[0] != '\0' && core != nullptr && core->GetGame() != nullptr
                           ? core->GetGame()->GetShader(shader)
                           : 0;
    if (id != player->GetShader()) player->SetShader(id);
    player->SetRenderTimes(times);
    player->Begin();
    player->Process(params, geometry);
}

}  // namespace Vy::kivaux::runtime
