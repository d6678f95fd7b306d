#include "quib/productupdate/product_update_steps.h"
namespace Quib {
ProductUpdateStage* ProductUpdateStageFactory(ProductUpdateManagerStrategy*, ProductUpdateStage*) { return nullptr; }
}
