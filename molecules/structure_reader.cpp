// Which reader a text needs, from its first lines; and reading with bonds inferred where
// the file lists none.
#include <string>

#include "molecules/bond_inference.h"
#include "molecules/structure.h"
#include "molecules/structure_text.h"

namespace gd {
namespace {

using structure_text::StartsWith;
using structure_text::Trim;

// Bounds the search in IsCif and IsPdb, so that a large file of another kind is not read through
// just to be turned down.
constexpr std::size_t kLinesLookedAt = 2000;

bool IsMol(std::string_view text);

// A block's header, or (in files cut from a larger one) a loop or a tag first; a MOL file's
// title may look like either.
bool IsCif(std::string_view text) {
  structure_text::LineCursor cursor(text);
  for (std::size_t i = 0; i < kLinesLookedAt; ++i) {
    const auto line = cursor.Next();
    if (!line) return false;
    const std::string_view t = Trim(*line);
    if (t.empty() || t[0] == '#') continue;
    if (StartsWith(t, "data_")) return true;
    // The first line that is neither blank nor a "#" comment decides. A MOL file titled "_test"
    // also starts with an underscore, but the counts on its fourth line make IsMol true and keep
    // it from being taken for mmCIF.
    return (StartsWith(t, "loop_") || t[0] == '_') && !IsMol(text);
  }
  return false;
}

bool IsXyz(std::string_view text) {
  structure_text::LineCursor cursor(text);
  const auto count = cursor.Next();
  // The count must stand alone on the line: "3" passes, "3 2" does not.
  if (!count || !structure_text::ParseInteger(*count)) return false;
  cursor.Next();
  const auto atom = cursor.Next();
  if (!atom) return false;
  std::string_view w[4];
  // The third line is the first atom, such as "C 0.0 0.0 0.0". Words stops at four, so further
  // columns do no harm.
  return structure_text::Words(*atom, w, 4) == 4 && structure_text::ParseReal(w[1]) &&
         structure_text::ParseReal(w[2]) && structure_text::ParseReal(w[3]);
}

bool IsMol(std::string_view text) {
  structure_text::LineCursor cursor(text);
  for (int i = 0; i < 3; ++i)
    if (!cursor.Next()) return false;
  const auto counts = cursor.Next();
  if (!counts) return false;
  if (counts->find("V2000") != std::string_view::npos ||
      counts->find("V3000") != std::string_view::npos)
    return true;
  // Counts typed by hand may lack the version stamp, so two leading integers such as "3 2" are
  // enough.
  std::string_view w[2];
  return structure_text::Words(*counts, w, 2) == 2 && structure_text::ParseInteger(w[0]) &&
         structure_text::ParseInteger(w[1]);
}

bool IsPdb(std::string_view text) {
  // Names are padded to the six columns of a PDB record name, so "ATOM  " does not match a line
  // that starts with "ATOMS".
  static constexpr std::string_view kRecords[] = {"ATOM  ", "HETATM", "HEADER", "CRYST1",
                                                  "MODEL ", "COMPND", "REMARK", "TITLE "};
  structure_text::LineCursor cursor(text);
  for (std::size_t i = 0; i < kLinesLookedAt; ++i) {
    const auto line = cursor.Next();
    if (!line) return false;
    for (const std::string_view r : kRecords)
      if (StartsWith(*line, r)) return true;
  }
  return false;
}

void InferWhereNone(Structure& s) {
  if (s.bonds.empty() && s.atoms.size() > 1) InferBonds(s.atoms, s.bonds);
}

}  // namespace

// The order matters. An XYZ file that gives atomic numbers may have "8 0 0 0" as its fourth line,
// which IsMol would take for counts, so IsXyz is asked first. IsPdb accepts a match on any of many
// lines and comes last.
StructureFormat DetectFormat(std::string_view text) {
  if (IsCif(text)) return StructureFormat::kCif;
  if (IsXyz(text)) return StructureFormat::kXyz;
  if (IsMol(text)) return StructureFormat::kMol;
  if (IsPdb(text)) return StructureFormat::kPdb;
  return StructureFormat::kUnknown;
}

const char* FormatName(StructureFormat format) {
  // With no default label, compilers can warn when a new format is added without a name here.
  switch (format) {
    case StructureFormat::kMol: return "MOL/SDF";
    case StructureFormat::kPdb: return "PDB";
    case StructureFormat::kCif: return "mmCIF";
    case StructureFormat::kXyz: return "XYZ";
    case StructureFormat::kUnknown: break;
  }
  return "unknown";
}

void ReadStructures(std::string_view text, const StructureSink& sink, Problems* problems) {
  // Text formats hold no NUL byte; junk and binary files do, early on.
  const std::size_t nul = text.substr(0, 4096).find('\0');
  // Only the first 4096 bytes are searched, so the cost does not grow with the file; a shorter
  // text is searched whole.
  if (nul != std::string_view::npos)
    structure_text::FailAtByte(nul, "binary data, not a molecule file");
  switch (DetectFormat(text)) {
    case StructureFormat::kMol:
      ReadMolRecords(
          text,
          [&](Structure&& s) {
            // Bonds are inferred record by record before the caller's sink sees the structure, and
            // the sink's answer is passed back so that it can still stop the reading.
            InferWhereNone(s);
            return sink(std::move(s));
          },
          problems);
      return;
    case StructureFormat::kPdb: sink(ReadPdb(text)); return;
    case StructureFormat::kCif: {
      Structure s = ReadCif(text);
      InferWhereNone(s);
      sink(std::move(s));
      return;
    }
    case StructureFormat::kXyz: {
      Structure s = ReadXyz(text);
      InferWhereNone(s);
      sink(std::move(s));
      return;
    }
    case StructureFormat::kUnknown: break;
  }
  structure_text::Fail(0, "not a molecule file (MOL/SDF, PDB, mmCIF or XYZ)");
}

// Passes no problem list, so the first bad record throws and the structures read before it are
// lost to the caller.
std::vector<Structure> ReadStructures(std::string_view text) {
  std::vector<Structure> all;
  ReadStructures(
      text,
      [&](Structure&& s) {
        all.push_back(std::move(s));
        return true;
      },
      nullptr);
  return all;
}

}  // namespace gd
