#include "VDSXMainApp/DialogsPlaceholder.h"
