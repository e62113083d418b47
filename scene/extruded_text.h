// The mesh builder of extruded text: glyph outlines (em units, platform/outline_font.h)
// laid out along the baseline from the origin, curves flattened, the front cap at z = 0
// facing +z and the back cap at z = -depth facing -z tessellated by GLU (counters such
// as those of "e" and "d" stay open, separate pieces such as the dot of "i" come out as
// their own triangles), and side walls along every contour with normals pointing away
// from the letter. The result is plain data, built once and drawn from a display list.
//
// Not here: kerning, right-to-left text, characters beyond one code unit.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/outline_font.h"
#include "scene/mesh.h"

namespace gd {

// Which characters get a glyph; the others only move the pen by their advance.
enum class TSpaceTextCharRange { stcrDefault, stcrAlphaNum, stcrNumbers };

bool BuildsCharacter(TSpaceTextCharRange range, char character);

// Closed polylines of one glyph after flattening, em units.
using Polyline = std::vector<Vec3>;
std::vector<Polyline> FlattenOutline(const GlyphOutline& glyph, int steps_per_curve);

struct ExtrudedText {
  TriangleMesh mesh;
  float advance = 0;       // the pen's end: the sum of the glyphs' advances
  int missing_glyphs = 0;  // characters the font had no glyph for
};

ExtrudedText BuildExtrudedText(std::string_view text, OutlineFont& font, float depth,
                               TSpaceTextCharRange range);

}  // namespace gd
