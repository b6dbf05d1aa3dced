// Test-only modules registered beside the built-in ones, to drive the chain:
//   t_src  (import) makes n frames (param n) of 16x16, frame k has Y = k;
//          fail=k fails when asked for frame k.
//   t_sink (export) records each frame it receives.
//   t_rec  (filter) records process and finish calls and passes frames on.
//   t_hold (filter) holds every frame back until finish.
//   t_fail (filter) init=0 fails init (after setting close), at=k fails on
//          its k-th frame, close=0 fails close, fps=k changes the rate.
// Every call is appended to events() as a short line such as "t_rec 3".
#pragma once

#include <string>
#include <vector>

std::vector<std::string>& events();
void register_test_modules();
