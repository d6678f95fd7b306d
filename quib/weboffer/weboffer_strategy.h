// What the game tells the web offers: two profile values for the setup record
// and a chance to change or extend the script-information list.
#pragma once

namespace Quib {

class WebOfferScriptInfoManager;

class WebOfferStrategy {
  public:
    // Both answer -1 unless the game has a value.
    virtual int WebOfferQueryValue1(int value) { return -1; }
    virtual int WebOfferQueryValue2(int value) { return -1; }
    virtual void RegisterScriptInfos(WebOfferScriptInfoManager* manager) {}
    virtual ~WebOfferStrategy() = default;
};

}  // namespace Quib
