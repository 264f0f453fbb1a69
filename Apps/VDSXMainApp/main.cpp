/*
 * Hands both arguments to stationMain and exits with its result.
 */
#include "VDSXMainApp/StationMain.h"

int main(int argc, char **argv) { return stationMain(argc, argv); }
