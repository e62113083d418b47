// mmCIF files (and small-molecule CIF): the _atom_site loop of the first data block, the
// first model only, one alternate location per atom, the title from _struct.title.
// Coordinates are Cartesian (Cartn_x..z) or, in crystal files, fractional (fract_x..z,
// turned into Cartesian with the _cell lengths and angles). Bonds come from distances.
#include <algorithm>
#include <array>
#include <cmath>
#include <optional>
#include <string>

#include "molecules/structure.h"
#include "molecules/structure_text.h"
#include "platform/stop_flag.h"

namespace gd {
namespace {

using structure_text::Fail;
using structure_text::StartsWith;

// A view into the text given to ReadCif, valid while that text lives, with the line it starts on,
// counted from 0. The quoted flag keeps a value such as '_x' or 'loop_' from being taken for a tag
// or keyword.
struct Token {
  std::string_view text;
  std::size_t line;
  bool quoted;
};

// CIF tokens: blank-separated words, 'quoted' or "quoted" values (the quote ends before a
// blank), ;text fields; (from a line start to the next line starting with ";"), # comments.
class Tokenizer {
 public:
  explicit Tokenizer(std::string_view text) : text_(text) {}

  std::optional<Token> Next() {
    if (++tokens_ % kTokensBetweenStopPolls == 0) ThrowIfStopRequested();
    for (;;) {
      while (pos_ < text_.size() && IsBlank(text_[pos_])) Advance();
      if (pos_ >= text_.size()) return std::nullopt;
      if (text_[pos_] == '#') {
        while (pos_ < text_.size() && text_[pos_] != '\n' && text_[pos_] != '\r') ++pos_;
        // The line end is left in place, so the blank loop passes it through Advance and it is
        // counted.
        continue;
      }
      break;
    }
    const std::size_t line = line_;
    const char c = text_[pos_];
    if (c == ';' && (pos_ == 0 || text_[pos_ - 1] == '\n' || text_[pos_ - 1] == '\r')) {
      const std::size_t start = ++pos_;
      for (;;) {
        if (pos_ >= text_.size()) Fail(line, "a ;text field is not closed");
        if ((text_[pos_] == '\n' || text_[pos_] == '\r') && pos_ + 1 < text_.size() &&
            text_[pos_ + 1] == ';') {
          // The line-end character just before the closing semicolon is left out of the value; it
          // is stepped over with Advance to keep the line count right.
          const std::size_t end = pos_;
          Advance();
          ++pos_;
          return Token{text_.substr(start, end - start), line, true};
        }
        Advance();
      }
    }
    if (c == '\'' || c == '"') {
      const std::size_t start = ++pos_;
      for (; pos_ < text_.size(); ++pos_) {
        if (text_[pos_] == '\n' || text_[pos_] == '\r') Fail(line, "a quoted value is not closed");
        // A quote mark inside a value does not end it: 'O5'' gives O5', since its first inner mark
        // is followed by another mark and not by a blank.
        if (text_[pos_] == c && (pos_ + 1 >= text_.size() || IsBlank(text_[pos_ + 1]))) {
          const std::size_t end = pos_++;
          return Token{text_.substr(start, end - start), line, true};
        }
      }
      Fail(line, "a quoted value is not closed");
    }
    const std::size_t start = pos_;
    while (pos_ < text_.size() && !IsBlank(text_[pos_])) ++pos_;
    return Token{text_.substr(start, pos_ - start), line, false};
  }

 private:
  static bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }
  // Steps over one character and counts lines: in CR LF only the LF counts, a lone CR counts by
  // itself. Must not be called at the end of the text.
  void Advance() {
    if (text_[pos_] == '\n' ||
        (text_[pos_] == '\r' && (pos_ + 1 >= text_.size() || text_[pos_ + 1] != '\n')))
      ++line_;
    ++pos_;
  }

  static constexpr std::size_t kTokensBetweenStopPolls = 4096;

  std::string_view text_;
  std::size_t pos_ = 0;
  std::size_t line_ = 0;
  std::size_t tokens_ = 0;
};

bool IsKeyword(const Token& t) {
  if (t.quoted) return false;
  return t.text == "loop_" || StartsWith(t.text, "data_") || StartsWith(t.text, "save_") ||
         t.text == "global_" || t.text == "stop_";
}
bool IsTag(const Token& t) {
  return !t.quoted && StartsWith(t.text, "_");
}
bool IsNull(std::string_view v) {
  return v == "." || v == "?";
}

// "5.4307(2)": the value without its standard uncertainty.
double Number(const Token& t) {
  std::string_view v = t.text;
  if (const std::size_t p = v.find('('); p != std::string_view::npos) v = v.substr(0, p);
  return structure_text::Coordinate(v, t.line);
}

// The element in a type symbol or label: "Fe3+", "O2-", "C12A", "CA".
std::string ElementFromLabel(std::string_view text) {
  // Leading digits are skipped, then up to two letters taken. The pair is tried before the single
  // letter, so "Fe3+" gives Fe rather than F, while "C12A" has one letter before the digits and
  // gives C.
  std::size_t i = 0;
  while (i < text.size() && text[i] >= '0' && text[i] <= '9') ++i;
  std::size_t j = i;
  while (j < text.size() && j < i + 2 &&
         ((text[j] >= 'A' && text[j] <= 'Z') || (text[j] >= 'a' && text[j] <= 'z')))
    ++j;
  if (j - i == 2) {
    if (std::string e = ElementSymbol(text.substr(i, 2)); !e.empty()) return e;
  }
  if (j > i) return ElementSymbol(text.substr(i, 1));
  return "";
}

struct Columns {
  int type = -1, label = -1, atom_id = -1, x = -1, y = -1, z = -1, fx = -1, fy = -1, fz = -1,
      model = -1, alt = -1, seq = -1, asym = -1;
};

void Assign(Columns& c, std::string_view tag, int index) {
  constexpr std::size_t kPrefix = std::string_view("_atom_site.").size();
  if (tag.size() <= kPrefix || !(StartsWith(tag, "_atom_site.") || StartsWith(tag, "_atom_site_")))
    return;
  const std::string_view field = tag.substr(kPrefix);
  struct Name {
    const char* name;
    int Columns::*column;
  };
  static constexpr Name kNames[] = {
      {"type_symbol", &Columns::type},
      {"label", &Columns::label},
      {"label_atom_id", &Columns::atom_id},
      {"Cartn_x", &Columns::x},
      {"Cartn_y", &Columns::y},
      {"Cartn_z", &Columns::z},
      {"fract_x", &Columns::fx},
      {"fract_y", &Columns::fy},
      {"fract_z", &Columns::fz},
      {"pdbx_PDB_model_num", &Columns::model},
      {"label_alt_id", &Columns::alt},
      {"label_seq_id", &Columns::seq},
      {"label_asym_id", &Columns::asym},
  };
  for (const Name& n : kNames)
    if (field == n.name) c.*n.column = index;
}

// Fractional to Cartesian with the cell; a, b, c in ångström, angles in degrees.
struct Cell {
  // Lengths of 0 mean not read yet; angles the file leaves out stay right angles.
  double a = 0, b = 0, c = 0, alpha = 90, beta = 90, gamma = 90;
  bool Complete() const { return a > 0 && b > 0 && c > 0; }
};

}  // namespace

// Runs through the tokens with one token of lookahead: each branch leaves t at the first token it
// has not used. Fail must not return, as the lines after it rely on what was checked.
Structure ReadCif(std::string_view text) {
  Structure s;
  Tokenizer tokens(text);
  Cell cell;
  std::vector<Token> row;
  // Entry i belongs to s.atoms[i]. This holds because a single _atom_site loop is used, and its
  // atoms are either all Cartesian or all fractional.
  std::vector<std::array<double, 3>> fractional;
  bool atoms_read = false, in_block = false;
  std::optional<Token> t = tokens.Next();
  while (t) {
    if (!t->quoted && StartsWith(t->text, "data_")) {
      if (in_block) break;  // only the first block
      in_block = true;
      t = tokens.Next();
    } else if (IsTag(*t)) {
      const std::string_view tag = t->text;
      const std::optional<Token> value = tokens.Next();
      if (!value || IsTag(*value) || IsKeyword(*value))
        Fail(t->line, std::string(tag) + " has no value");
      if (tag == "_struct.title" && !IsNull(value->text))
        s.title = structure_text::CleanTitle(value->text.substr(0, 4096));
      // Small-molecule files write _cell_length_a, mmCIF writes _cell.length_a; both fill the same
      // field. A null value leaves the default.
      const std::pair<const char*, double Cell::*> kCell[] = {
          {"_cell_length_a", &Cell::a},      {"_cell_length_b", &Cell::b},
          {"_cell_length_c", &Cell::c},      {"_cell_angle_alpha", &Cell::alpha},
          {"_cell_angle_beta", &Cell::beta}, {"_cell_angle_gamma", &Cell::gamma},
          {"_cell.length_a", &Cell::a},      {"_cell.length_b", &Cell::b},
          {"_cell.length_c", &Cell::c},      {"_cell.angle_alpha", &Cell::alpha},
          {"_cell.angle_beta", &Cell::beta}, {"_cell.angle_gamma", &Cell::gamma}};
      for (const auto& [name, field] : kCell)
        if (tag == name && !IsNull(value->text)) cell.*field = Number(*value);
      t = tokens.Next();
    } else if (!t->quoted && t->text == "loop_") {
      std::vector<std::string_view> tags;
      const std::size_t loop_line = t->line;
      while ((t = tokens.Next()) && IsTag(*t)) tags.push_back(t->text);
      if (tags.empty()) Fail(loop_line, "a loop_ without tags");
      const bool atom_site =
          StartsWith(tags[0], "_atom_site.") || StartsWith(tags[0], "_atom_site_");
      Columns c;
      for (std::size_t i = 0; i < tags.size(); ++i)
        if (atom_site && !StartsWith(tags[i], "_atom_site_aniso"))
          Assign(c, tags[i], static_cast<int>(i));
      const bool cartesian = c.x >= 0 && c.y >= 0 && c.z >= 0;
      const bool use =
          atom_site && !atoms_read && (cartesian || (c.fx >= 0 && c.fy >= 0 && c.fz >= 0));
      std::string first_model, last_alternate;
      std::string scratch;
      // Rows of loops that are not used are read as well, which brings t to what follows the loop
      // and checks that the last row is complete.
      while (t && !IsTag(*t) && !IsKeyword(*t)) {
        row.clear();
        for (std::size_t i = 0; i < tags.size(); ++i) {
          if (!t || IsTag(*t) || IsKeyword(*t))
            Fail(row.empty() ? loop_line : row.back().line,
                 "a row of the loop has fewer values than its " + std::to_string(tags.size()) +
                     " tags");
          row.push_back(*t);
          t = tokens.Next();
        }
        if (!use) continue;
        // A missing column reads as ".", the same as a null value, so the null checks below need
        // no case of their own for it.
        const auto field = [&](int column) {
          return column >= 0 ? row[static_cast<std::size_t>(column)].text : std::string_view(".");
        };
        if (c.model >= 0) {
          if (first_model.empty()) first_model = field(c.model);
          if (field(c.model) != first_model) continue;
        }
        // Of alternates in succeeding rows the first is kept: CA with alt ids A and B in residue
        // 10 of chain A both give the key CA|10|A, and the second is skipped. Atoms without an
        // alternate id do not touch the key.
        if (!IsNull(field(c.alt))) {
          const std::string key = std::string(field(c.atom_id)) + '|' + std::string(field(c.seq)) +
                                  '|' + std::string(field(c.asym));
          if (key == last_alternate) continue;
          last_alternate = key;
        }
        if (s.atoms.size() >= kMaxAtoms)
          Fail(row[0].line,
               "more than " + std::to_string(kMaxAtoms) + " atoms, more than this saver reads");
        // The type symbol goes first because an atom name can mislead: CA is the alpha carbon in a
        // protein, but read as a label it gives calcium.
        std::string element = ElementFromLabel(field(c.type));
        if (element.empty())
          element = ElementFromLabel(field(c.atom_id >= 0 ? c.atom_id : c.label));
        if (element.empty()) element = std::string(field(c.type));
        if (cartesian) {
          s.atoms.push_back(structure_text::MakeAtom(
              static_cast<float>(Number(row[static_cast<std::size_t>(c.x)])),
              static_cast<float>(Number(row[static_cast<std::size_t>(c.y)])),
              static_cast<float>(Number(row[static_cast<std::size_t>(c.z)])), element));
        } else {
          // The cell may come after the loop, so the fractions wait here and the atom is held at
          // the origin until the end.
          fractional.push_back({Number(row[static_cast<std::size_t>(c.fx)]),
                                Number(row[static_cast<std::size_t>(c.fy)]),
                                Number(row[static_cast<std::size_t>(c.fz)])});
          s.atoms.push_back(structure_text::MakeAtom(0, 0, 0, element));
        }
      }
      if (use) atoms_read = true;
    } else {
      t = tokens.Next();  // values outside loops we do not need, save_ frames
    }
  }
  if (s.atoms.empty()) Fail(0, "no atoms: the text has no _atom_site loop with coordinates");
  if (!fractional.empty()) {
    if (!cell.Complete()) Fail(0, "fractional coordinates without the cell's lengths");
    constexpr double kDegree = 3.14159265358979323846 / 180;
    const double ca = std::cos(cell.alpha * kDegree), cb = std::cos(cell.beta * kDegree);
    const double cg = std::cos(cell.gamma * kDegree), sg = std::sin(cell.gamma * kDegree);
    // Near 0 or 180 degrees a and b lie on one line, and the division by sg below would blow up.
    if (std::fabs(sg) < 1e-6) Fail(0, "the cell's gamma angle makes no cell");
    // Puts a along X and b in the XY plane; cb, cy and cz are the direction of c. With right
    // angles they are 0, 0 and 1, so X is a*u, Y is b*v and Z is c*w. With gamma 120 and b 10, v =
    // 1 adds -5 to X and 8.66 to Y.
    const double cy = (ca - cb * cg) / sg;
    // The clamp keeps rounding, or three angles that cannot meet, from giving the root of a
    // negative number and NaN coordinates.
    const double cz = std::sqrt(std::max(0.0, 1 - cb * cb - cy * cy));
    for (std::size_t i = 0; i < fractional.size(); ++i) {
      const auto& [u, v, w] = fractional[i];
      s.atoms[i].X = static_cast<float>(cell.a * u + cell.b * cg * v + cell.c * cb * w);
      s.atoms[i].Y = static_cast<float>(cell.b * sg * v + cell.c * cy * w);
      s.atoms[i].Z = static_cast<float>(cell.c * cz * w);
    }
  }
  return s;
}

}  // namespace gd
