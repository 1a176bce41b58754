// A fresh folder of the system's temporary files for one test, removed with
// all it holds (the shared test helper, under the name these tests use).
#pragma once

#include "testing/scratch_folder.h"

namespace fileio::test {

using Scratch_Folder = kv_test::Scratch_Folder;

} // namespace fileio::test
