// Under libFuzzer the leak check runs after every input that grew the heap; it must skip
// the same foreign leaks as the ctest driver does.
#include "SanitizerSuppressions.h"
