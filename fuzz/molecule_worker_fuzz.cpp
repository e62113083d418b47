// Fuzz target: the user-molecule worker driven by a fuzzed run of operations over a folder
// of fuzzed files of many records: files written, changed, removed or swapped for links
// (into the folder and out of it) between reads and while one is under way; new folders,
// picks, takes, waits and the end of the worker in the middle of a read. Beyond "no crash":
// the list stays whole, every structure handed over is sound, and nothing of the file
// outside the folder ever shows.
#include <fuzzer/FuzzedDataProvider.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "fuzz/fuzz_check.h"
#include "molecules/user_molecules.h"

namespace fs = std::filesystem;
namespace {

constexpr const char* kSecret = "OUTSIDE SECRET";
constexpr const char* kFiles[] = {"a.sdf", "b.mol", "c.xyz", "sub/d.pdb", "sub/e.cif"};
constexpr int kMaxOperations = 48;

// Made once a process, removed at its exit (never freed: the exit handler needs it).
const fs::path& Base() {
  static const fs::path* const base = [] {
    auto* b =
        new fs::path(fs::temp_directory_path() / ("gd-worker-fuzz-" + std::to_string(getpid())));
    fs::create_directories(*b / "outside");
    std::ofstream(*b / "outside" / "secret.sdf", std::ios::binary)
        << kSecret << "\n\n\n  2  1  0  0  0  0  0  0  0  0999 V2000\n"
        << "    0.0000    0.0000    0.0000 C   0  0\n    1.5000    0.0000    0.0000 C   0  0\n"
        << "  1  2  1  0\nM  END\n$$$$\n";
    std::atexit([] {
      std::error_code ec;
      fs::remove_all(Base(), ec);
    });
    return b;
  }();
  return *base;
}

void Write(const fs::path& file, const std::string& text) {
  std::error_code ec;
  fs::create_directories(file.parent_path(), ec);
  fs::remove(file, ec);
  std::ofstream(file, std::ios::binary) << text;
}

// A record repeated, now and then another one among them: a file of many records.
std::string ManyRecords(FuzzedDataProvider& in) {
  std::string record = in.ConsumeRandomLengthString(4000);
  if (record.empty() || record.back() != '\n') record += '\n';
  const std::string other = in.ConsumeRandomLengthString(300);
  const int copies = in.ConsumeIntegralInRange(1, 60);
  const int every = in.ConsumeIntegralInRange(2, 9);
  std::string text;
  for (int i = 0; i < copies; ++i) {
    text += i % every == every - 1 ? other + "\n" : record;
    text += "$$$$\n";
  }
  return text;
}

bool Secret(const std::string& text) {
  return text.find(kSecret) != std::string::npos;
}

void CheckList(const gd::UserMolecules& mols) {
  if (mols.Usable().size() != static_cast<std::size_t>(mols.Count())) std::abort();
  if (mols.Count() > static_cast<int>(gd::kMaxUserMolecules)) std::abort();
  if (mols.FileCount() > mols.Count()) std::abort();
  for (int i = 0; i < mols.Count(); ++i)
    if (Secret(mols[i].name)) std::abort();
  if (mols.ReadyIndex() >= mols.Count()) std::abort();
}

void CheckTaken(const std::optional<gd::Structure>& s) {
  if (!s) return;
  gd::fuzz::Check(*s);
  if (Secret(s->title)) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider in(data, size);
  const fs::path folder = Base() / "folder";
  std::error_code ec;
  fs::remove_all(folder, ec);
  fs::create_directories(folder / "sub");
  Write(folder / kFiles[0], ManyRecords(in));
  auto mols = std::make_unique<gd::UserMolecules>();
  mols->Load(folder);
  for (int op = 0; op < kMaxOperations && in.remaining_bytes() > 0; ++op) {
    const fs::path file = folder / kFiles[in.ConsumeIntegralInRange<int>(0, 4)];
    switch (in.ConsumeIntegralInRange(0, 10)) {
      case 0: Write(file, ManyRecords(in)); break;
      case 1: Write(file, in.ConsumeRandomLengthString(2000)); break;
      case 2: fs::remove(file, ec); break;
      case 3:
        fs::remove(file, ec);
        fs::create_symlink(Base() / "outside" / "secret.sdf", file, ec);
        break;
      case 4:
        fs::remove(file, ec);
        fs::create_symlink(folder / kFiles[0], file, ec);
        break;
      case 5: mols->StartLoad(folder); break;
      case 6: {
        const int count = mols->Count();
        mols->Request(count > 0 ? in.ConsumeIntegralInRange(0, count) : 0);
        break;
      }
      case 7: mols->Update(); break;
      case 8: CheckTaken(mols->Take(mols->ReadyIndex())); break;
      case 9: mols->WaitIdle(); break;
      case 10:
        mols = std::make_unique<gd::UserMolecules>();
        mols->StartLoad(folder);
        break;
    }
    CheckList(*mols);
  }
  mols->WaitIdle();
  CheckList(*mols);
  CheckTaken(mols->Take(mols->ReadyIndex()));
  return 0;
}
