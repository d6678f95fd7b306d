// The career's game parameters and the host's side of the career: the game
// facade that fills the parameters and hands out the strategy that formats
// statbook cells for display. The host registers its career game facade by
// constructing it (the last one constructed is the instance) and keeps it
// alive as long as the career facade exists.
#pragma once

#include <cstdint>

#include "quib/core/gameparams/game_param.h"

namespace Quib {

class CareerGameParameters {
  public:
    static constexpr const char kClassName[] = "CareerGameParameters";
    virtual ~CareerGameParameters() = default;

    // Slots of the manager's statbook cache.
    uint32_t m_uCareerParametersMaxStatbooks = 8;
    // Image names a trophy shows while its image downloads and when it failed.
    const char* m_strCareerParametersTrophyLoadingImage = "";
    const char* m_strCareerParametersTrophyFailureImage = "";
    // Whether the user action popups get "QUIB_VIEW_CAREER" and "QUIB_COMPARE_STATS".
    GameParamBool m_bAddViewCareerToActionPop = 1;
    GameParamBool m_bAddViewCompareToActionPop = 1;

    // One line per field, then the check of every field in order.
    void Print() const;
    void Validate() const;
};

class CareerStrategy {
  public:
    // Writes the display text of a raw cell of the named statbook (at most
    // size - 1 characters, terminated) by its format code.
    virtual void FormatGameResult(const char* statbookName, int32_t formatCode, const char* raw, char* buffer,
                                  uint32_t size) = 0;

  protected:
    ~CareerStrategy() = default;
};

class CareerGameFacade {
  public:
    CareerGameFacade();
    virtual ~CareerGameFacade();
    // The host's instance, or null.
    static CareerGameFacade* GetInstance();

    virtual void FillCareerGameParameters(CareerGameParameters& parameters) = 0;
    virtual CareerStrategy* GetCareerStrategy() = 0;

    CareerGameFacade(const CareerGameFacade&) = delete;
    CareerGameFacade& operator=(const CareerGameFacade&) = delete;
};

}  // namespace Quib
