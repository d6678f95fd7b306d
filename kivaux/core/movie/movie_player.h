// Movie players as custom controls: the clip's script value names a movie
// file ("_MoviePath") and its playback ("_MovieState", "_MovieVolume",
// "_MovieRenderTimes", "_MovieShader", "_MovieStopCallback"). The factory
// keeps one player per value in a map; the control finds its player there
// each frame. The players themselves come from an implementation factory.
#pragma once

#include <cstdint>

#include "kivaux/core/host_interfaces.h"
#include "kivaux/core/task_async_load.h"

namespace Vy::kivaux::runtime {

// One playing movie (the pipeline over the movie library).
class IMoviePlayerImpl {
  public:
    virtual ~IMoviePlayerImpl() = default;
    virtual void Start() = 0;
    virtual bool IsPlaying() const = 0;
    virtual void RequestStart() = 0;
    virtual void Begin() = 0;
    virtual void Process(const BaseRenderParams& params, IGeometry* geometry) = 0;
    virtual void Pause() = 0;
    virtual void UnPause() = 0;
    virtual void SetVolume(float volume) = 0;
    virtual void SetRenderTimes(int32_t count) = 0;
    virtual void SetShader(int32_t id) = 0;
    virtual int32_t GetShader() const = 0;
    virtual const char* GetPath() const = 0;
    // 2 playing, 4 finished.
    virtual int32_t GetStatus() const = 0;
};

class IMoviePlayerImplFactory {
  public:
    virtual ~IMoviePlayerImplFactory() = default;
    virtual IMoviePlayerImpl* CreatePlayer(const AssetDescriptor& descriptor, const char* path) = 0;
    virtual void ProcessUnloadQueue() = 0;
};

// Script value to player, 1024 buckets by the value's address.
class MoviePlayerMap {
  public:
    MoviePlayerMap() = default;
    virtual ~MoviePlayerMap();
    MoviePlayerMap(const MoviePlayerMap&) = delete;
    MoviePlayerMap& operator=(const MoviePlayerMap&) = delete;

    virtual IMoviePlayerImpl* Find(const KivValue* key) const;
    virtual IMoviePlayerImpl* GetPlayer(const KivValue* key) const { return Find(key); }
    virtual int32_t GetStatus(const KivValue* key) const;
    virtual void SetPlayer(const KivValue* key, IMoviePlayerImpl* player);
    virtual void SetStatus(const KivValue* key, int32_t status);
    // Unlinks the entry; the player is the caller's.
    virtual IMoviePlayerImpl* Remove(const KivValue* key);
    // Destroys every player still listed and empties the map.
    void DestroyPlayers();

  private:
    struct MapItem {
        const KivValue* key;
        IMoviePlayerImpl* player;
        int32_t status;
        MapItem* next;
    };
    static uint32_t Bucket(const KivValue* key) { return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(key)) & 1023; }
    MapItem* Item(const KivValue* key) const;
    MapItem* mBuckets[1024] = {};
};

class MoviePlayer final : public ICustomControl {
  public:
    MoviePlayer(KivValue* value, MoviePlayerMap* map) : mpValue(value), mpMap(map) {}
    const char* GetTypeName() const override { return "MoviePlayer"; }
    void Render(const BaseRenderParams& params, IGeometry* geometry) override;
    KivValue* GetValue() const { return mpValue; }

  private:
    KivValue* mpValue;
    MoviePlayerMap* mpMap;
};

class MoviePlayerFactory final : public ICustomControlFactory {
  public:
    // Takes the implementation factory over; the resolver may be null.
    MoviePlayerFactory(IMoviePlayerImplFactory* implFactory, IAssetResolver* resolver);
    ~MoviePlayerFactory() override;
    const char* GetTypeName() const override { return "MoviePlayerFactory"; }

    ICustomControl* CreateCustomControl(KivValue* value, ICustomControl* previous) override;
    void ProcessQueues() override;
    void OnValueDestroyed(KivValue* value) override;
    MoviePlayerMap* GetMap() const { return mpMap; }

  private:
    // Under the movie mutex: stores the player's status; whether it has
    // just stopped (the script's stop callback is then due).
    bool SynchroniseStatus(KivValue* value, IMoviePlayerImpl* player);
    static void CallStopCallback(KivValue* value);

    IMoviePlayerImplFactory* mpMovieImplFactory;
    MoviePlayerMap* mpMap;
    IAssetResolver* mpResolver;
};

}  // namespace Vy::kivaux::runtime
