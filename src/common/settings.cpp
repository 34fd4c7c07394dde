// SPDX-License-Identifier: MIT
#include "common/settings.h"

// Starts with traces off, unnumbered records and the terse layout.
std::int32_t debug_level = 0;
int number_lines = 0;
int verbose = 0;
