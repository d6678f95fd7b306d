// Sorting an array: by the elements' texts (byte order), by a script
// compare function, or by a field's text (sortOn).
//
// The sort works on a snapshot of the slots that holds its own references,
// and writes the order back at the end: a compare function that changes or
// empties the array while it runs cannot make the sort read freed storage.
// The merge sort never steps outside its buffers whatever the compare
// function answers (an inconsistent order is simply some order).
#pragma once

class KivArray;
class KivValue;
class VyStringC;

void KivSortArrayByText(KivArray& array);
// `function` is called with two elements (the first as argument 0) and the
// object stored with it as `this`; toInteger of its result orders them.
void KivSortArrayWithFunction(KivArray& array, KivValue* function);
void KivSortArrayOnField(KivArray& array, const VyStringC& field);
