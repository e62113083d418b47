/*
 * Runs molecule jobs on a thread of its own and hands results back through a single slot, where a
 * result not yet taken is replaced by the next. RunMoleculeJob does the work, scanning a folder or
 * reading a file; Work calls it with the mutex released, so Post and TakeResult need not wait for
 * a slow read. The job, the result and the working and quit flags are guarded by that mutex, and
 * one condition variable serves both the worker and those waiting for it.
 */
#include "molecules/molecule_worker.h"

#include "molecules/bond_inference.h"
#include "molecules/structure.h"
#include "platform/stop_flag.h"
#include "platform/stopwatch.h"

namespace gd {
namespace fs = std::filesystem;
namespace {

std::string TitleOr(const std::string& title, const fs::path& file) {
  return DisplayName(title.empty() ? FileTitle(file) : title);
}

void ReadFile(const MoleculeJob& job, const MoleculeFileReader& read, MoleculeResult& out) {
  const UserMolecule& m = job.molecule;
  const std::string bytes = read(job.root, m.file);
  const auto keep_first = [&](Structure&& s) {
    if (!out.structure) out.structure = std::move(s);
    return false;
  };
  if (m.mol_record) {
    // A record is read again from where it started; a file changed since then is not
    // taken for the one its records were found in.
    if (bytes.size() != m.text_size || m.offset > bytes.size() ||
        (m.offset > 0 && bytes[m.offset - 1] != '\n'))
      throw StructureError("the file has changed since its records were found");
    ReadMolRecords(bytes, keep_first, nullptr, true, m.offset, m.first_line);
  } else if (DetectFormat(bytes) == StructureFormat::kMol) {
    // First read of an SD file: every record becomes a molecule; the first is shown.
    ReadMolRecords(
        bytes,
        [&](Structure&& s) {
          // Made before s is moved from below, since it copies the title and position out of it.
          // Records after the first keep just these, not their atoms.
          UserMolecule record{
              m.file, TitleOr(s.title, m.file), true, true, s.offset, s.first_line, bytes.size()};
          out.records.push_back(std::move(record));
          if (!out.structure) out.structure = std::move(s);
          return out.records.size() < kMaxUserMolecules;
        },
        &out.problems);
  } else {
    ReadStructures(bytes, keep_first, nullptr);
    if (out.structure)
      out.records.push_back(
          {m.file, TitleOr(out.structure->title, m.file), true, false, 0, 0, bytes.size()});
  }
  if (!out.structure) throw StructureError("no molecule in the file");
  if (out.structure->bonds.empty() && out.structure->atoms.size() > 1)
    InferBonds(out.structure->atoms, out.structure->bonds);
}

}  // namespace

MoleculeResult RunMoleculeJob(const MoleculeJob& job, const MoleculeFileReader& read) {
  MoleculeResult out;
  out.kind = job.kind;
  out.index = job.index;
  if (job.kind == MoleculeJob::Kind::kScan) {
    std::error_code ec;
    out.missing_root = !job.must_exist && !fs::exists(job.root, ec);
    if (!out.missing_root) out.scan = FindMoleculeFiles(job.root);
    return out;
  }
  const Stopwatch watch;
  try {
    ReadFile(job, read, out);
    out.time = watch.Text();
  } catch (const StructureError& e) {
    // What was gathered before the failure is dropped, so the error comes with neither a structure
    // nor records.
    out.structure.reset();
    out.records.clear();
    out.error = e.what();
  }
  return out;
}

MoleculeWorker::MoleculeWorker(MoleculeFileReader read)
    : read_(std::move(read)), thread_([this] { Work(); }) {}

MoleculeWorker::~MoleculeWorker() {
  {
    // Set under the mutex, so the worker can't miss quit_ between testing its condition and going
    // to sleep.
    const std::lock_guard lock(mutex_);
    quit_ = true;
    cancel_ = true;
  }
  wake_.notify_all();
  thread_.join();
}

void MoleculeWorker::Post(MoleculeJob&& job) {
  {
    const std::lock_guard lock(mutex_);
    job_ = std::make_unique<MoleculeJob>(std::move(job));
  }
  wake_.notify_all();
}

void MoleculeWorker::Cancel() {
  std::unique_lock lock(mutex_);
  cancel_ = true;
  job_.reset();
  // Waiting releases the mutex, which the worker needs to finish. cancel_ stays set until working_
  // is false, so the job under way can't miss it, and Work drops a result finished meanwhile.
  wake_.wait(lock, [this] { return !working_; });
  cancel_ = false;
  result_.reset();
  result_waiting_ = false;
}

std::unique_ptr<MoleculeResult> MoleculeWorker::TakeResult() {
  if (!result_waiting_.load(std::memory_order_acquire)) return nullptr;
  const std::lock_guard lock(mutex_);
  result_waiting_ = false;
  return std::move(result_);
}

void MoleculeWorker::WaitIdle() {
  std::unique_lock lock(mutex_);
  wake_.wait(lock, [this] { return !working_ && job_ == nullptr; });
}

bool MoleculeWorker::Idle() {
  const std::lock_guard lock(mutex_);
  return !working_ && job_ == nullptr && !result_waiting_;
}

void MoleculeWorker::Work() {
  const ScopedThreadStop own_stop(cancel_);
  std::unique_lock lock(mutex_);
  for (;;) {
    wake_.wait(lock, [this] { return quit_ || job_ != nullptr; });
    if (quit_) return;
    const std::unique_ptr<MoleculeJob> job = std::move(job_);
    working_ = true;
    lock.unlock();
    std::unique_ptr<MoleculeResult> result;
    // An exception leaving the thread's function would end the process. A stopped job leaves
    // result null and so publishes nothing.
    try {
      result = std::make_unique<MoleculeResult>(RunMoleculeJob(*job, read_));
    } catch (const StopRequested&) {
    } catch (const std::exception& e) {
      // No memory for a file's records, say: that file fails, the saver goes on.
      result = std::make_unique<MoleculeResult>();
      result->kind = job->kind;
      result->index = job->index;
      result->error = e.what();
    }
    // working_ and the result change under one hold of the mutex, so Idle can't see the job done
    // but its result not yet there.
    lock.lock();
    working_ = false;
    if (result && !cancel_) {
      result_ = std::move(result);
      result_waiting_ = true;
    }
    wake_.notify_all();
  }
}

}  // namespace gd
