// The user's locale, asked without changing the process's: it keeps the C locale for its
// own parsing.
#pragma once

namespace gd {

// The decimal separator of the user's LC_NUMERIC, or '.' when it is not one character.
char UserDecimalSeparator();

}  // namespace gd
