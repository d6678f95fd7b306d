// The steps of a product update.
#pragma once

#include "quib/productupdate/product_update_strategy.h"
