// The saver's scene at a fixed moment of a fixed run: a molecule, a look and a seed, the
// clock stepped by hand, so the same run gives the same frame on every machine. Shared by
// the render tests and the snapshot tool.
#pragma once

#include <cstdint>
#include <memory>

#include "app/form1.h"
#include "platform/headless/headless_platform.h"

namespace gd::test {

struct SaverMoment {
  const char* name;
  const char* molecule;
  int look;  // FixedLook: 15 keeps the default look
  std::uint64_t seed;
  double seconds;  // drawn this long after the start
  bool sprite;     // the travelling picture started (F2) at 3 s
};

// A saver form made and run up to its moment, in a view of the given size.
class SaverAtMoment {
 public:
  SaverAtMoment(const SaverMoment& moment, int width, int height);
  TForm1& Form() { return form_; }

 private:
  HeadlessPlatform platform_;
  SeededRandom random_;
  TForm1 form_;
};

}  // namespace gd::test
