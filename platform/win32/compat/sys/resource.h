// getrlimit on Windows is declared with the other POSIX names.
#pragma once
#include "posix_compat.h"
