// The sort for permutors reached through their virtual functions.
#include "quib/core/container/merge_sorter.h"

namespace Quib {

void MergeSorter::Sort(Permutor* permutor, uint32_t count) { SortWith(permutor, count); }

}  // namespace Quib
