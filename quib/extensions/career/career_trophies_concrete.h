// CareerTrophiesConcrete: a player's trophies. It asks the lobby for them
// ('trpy'), keeps up to 64 records as the network library writes them, and
// fetches each trophy's image through the resource manager: the record's
// image name is the resource to fetch, then becomes the loading image and
// at last the downloaded resource's name with ".swf" (or the failure
// image). The one observer hears of each image name change. One request at
// a time; up to four image downloads are remembered for cancelling.
// Game's thread only.
#pragma once

#include <cstdint>

#include "pellnet/trophyapi.h"
#include "quib/content/resource/resource_manager.h"
#include "quib/core/base/base.h"
#include "quib/core/base/ref_ptr.h"
#include "quib/core/observer/observable.h"
#include "quib/core/operation/operation.h"
#include "quib/extensions/career/career_callbacks.h"

namespace Quib {

class CareerTrophiesRequest;

class CareerTrophiesObserver {
  public:
    virtual void TrophyImageArrived(uint32_t trophy) = 0;
    virtual ~CareerTrophiesObserver() = default;
};

class CareerTrophiesConcrete final : public Base, private ResourceObserver {
  public:
    static constexpr uint32_t kMaxTrophies = 64;
    static constexpr uint32_t kPendingImages = 4;
    static constexpr uint32_t kPersonaSize = 32;

    CareerTrophiesConcrete();
    ~CareerTrophiesConcrete() override;

    // Meaningful after a successful reply.
    uint32_t GetNumTrophies() const { return m_uNumTrophies; }
    int32_t GetTrophyIdent(uint32_t index) const { return Record(index).iIdent; }
    const char* GetTrophyName(uint32_t index) const { return Record(index).strName; }
    const char* GetTrophyDescription(uint32_t index) const { return Record(index).strDescription; }
    const char* GetTrophyImage(uint32_t index) const { return Record(index).strImage; }
    int32_t GetTrophyWhen(uint32_t index) const { return Record(index).iWhen; }
    int32_t GetTrophyLevel(uint32_t index) const { return Record(index).iLevel; }
    void Cancel();
    // An empty persona asks for the local user's trophies.
    Operation* LoadTrophies(const char* persona, CareerTrophiesCallback* callback);

    void AddObserver(CareerTrophiesObserver* observer) { m_Observers.AddObserver(observer); }
    void RemoveObserver(CareerTrophiesObserver* observer) { m_Observers.RemoveObserver(observer); }

    // The request's outcome (its completion).
    void TrophiesArrived(const char* reply);
    void TrophiesFailed(int32_t code);
    uint32_t GetPendingImageCount() const;

  private:
    struct PendingImage {
        int32_t iTrophy;
        RefPtr<Operation> pRequest;
    };

    const LobbyTrophyT& Record(uint32_t index) const { return m_aTrophies[index < kMaxTrophies ? index : 0]; }
    void ResourceProgress(void*, const char*, uint32_t, uint32_t) override {}
    void ResourceAvailable(void* userData, const char* url, Resource* resource) override;
    void ResourceFailed(void* userData, const char* url, int32_t failure) override;
    void ImageDone(uint32_t trophy, const char* image, const char* suffix);

    ObserverList<CareerTrophiesObserver> m_Observers;
    char m_strPersona[kPersonaSize] = {};
    RefPtr<Operation> m_pRequest;
    CareerTrophiesRequest* m_pRequestStrategy = nullptr;  // kept alive by m_pRequest
    PendingImage m_aPending[kPendingImages] = {};
    CareerTrophiesCallback* m_pCallback = nullptr;
    uint32_t m_uNumTrophies = 0;
    LobbyTrophyT m_aTrophies[kMaxTrophies] = {};
};

}  // namespace Quib
