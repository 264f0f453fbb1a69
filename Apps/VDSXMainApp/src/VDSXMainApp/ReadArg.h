#pragma once

// Looks one option up in the program's arguments and converts the arguments after it, as a
// scanf format would. The format is the option word (from its first '-' to the next blank)
// and then conversions, each '%' and a letter, each taking the next argument after the
// option and the next destination:
//
//   %c  int8_t*   decimal, cut to 8 bits        %d  double*  decimal number
//   %i  int*      decimal                       %s  char**   the argument text itself
//   %l  int*      decimal                       %x  int*     hexadecimal
//
// Text that is no number gives 0 (or the number its leading characters form); integers
// beyond 32 bits are clamped. Only the first occurrence of the option counts; an argument
// that merely begins with the option word does not match.
//
// Returns 0 when the format is unusable (no '-', or an option word over 255 characters) or
// when the option is the last argument but a conversion asks for a value after it (that
// destination is left as it was); 1 when the option does not occur; 2 when it occurs and its
// conversions are done. An unknown letter ends the conversions with a message on standard
// error and still returns 2.
int ReadArg(int argc, char **argv, const char *szFormat, ...);
