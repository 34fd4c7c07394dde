// SPDX-License-Identifier: MIT
// usage_text.h - the text a command-line error prints on standard error.
#pragma once

extern const char usage_text[];
