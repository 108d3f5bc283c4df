/*
 * Defines the process-wide session record, empty until login fills it.
 */
#include "SystemInfo.h"

TSystemInfo SystemInfo;
