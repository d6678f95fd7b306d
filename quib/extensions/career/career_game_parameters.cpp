/*
 * Prints and checks the career parameters, and keeps the pointer through which the host's career
 * facade is found.
 */
#include "quib/extensions/career/career_game_parameters.h"

#include "quib/extensions/common/extension_game_params.h"

namespace Quib {
namespace {
// Not owned; null until the host constructs its facade.
CareerGameFacade* sInstance = nullptr;
}  // namespace

void CareerGameParameters::Print() const {
    PrintGameParamHeading(kClassName);
    QUIB_PRINT_GAME_PARAM(m_uCareerParametersMaxStatbooks);
    QUIB_PRINT_GAME_PARAM(m_strCareerParametersTrophyLoadingImage);
    QUIB_PRINT_GAME_PARAM(m_strCareerParametersTrophyFailureImage);
    QUIB_PRINT_GAME_PARAM(m_bAddViewCareerToActionPop);
    QUIB_PRINT_GAME_PARAM(m_bAddViewCompareToActionPop);
}

// Const like Print, so a value that fails its check stays as the host set it.
void CareerGameParameters::Validate() const {
    QUIB_VALIDATE_GAME_PARAM(kClassName, m_uCareerParametersMaxStatbooks);
    QUIB_VALIDATE_GAME_PARAM(kClassName, m_strCareerParametersTrophyLoadingImage);
    QUIB_VALIDATE_GAME_PARAM(kClassName, m_strCareerParametersTrophyFailureImage);
    QUIB_VALIDATE_GAME_PARAM(kClassName, m_bAddViewCareerToActionPop);
    QUIB_VALIDATE_GAME_PARAM(kClassName, m_bAddViewCompareToActionPop);
}

CareerGameFacade::CareerGameFacade() { sInstance = this; }

CareerGameFacade::~CareerGameFacade() {
    // Only the registered facade clears the pointer: if A and then B were constructed, destroying
    // A leaves B in place.
    if (sInstance == this) sInstance = nullptr;
}

CareerGameFacade* CareerGameFacade::GetInstance() { return sInstance; }

}  // namespace Quib
