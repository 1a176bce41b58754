// How many threads the converters' parallel steps use.
#pragma once

namespace parallel {

// The cores this process may run on (its affinity mask), at least 1.
int cores_of_this_process();

// The number of threads that format text: the cores this process may run
// on, at most four.
int formatting_threads();
// The number of threads of for_each_piece: the cores this process may run
// on, at most eight.
int compute_threads();
// Test hook: formatting_threads() and compute_threads() return n from now on
// (0: the cores again).
void set_formatting_threads_for_tests(int n);

} // namespace parallel
