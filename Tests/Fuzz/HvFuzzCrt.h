// The one Windows C-runtime function the portable modules call that Linux
// lacks; HvFuzzPlatform.cpp defines it.
#pragma once

extern "C" int _fpclass(double value);
